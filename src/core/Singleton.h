#pragma once
// Base of the services that must exist exactly once and outlive scene changes. Instance() adopts
// a T already placed in a loaded scene, or makes one on a new object named after T's full class
// name ("Quorvane.SoundManager") that survives scene loads. Once a T has been destroyed, Instance()
// yields none for the rest of the engine's life: a service never comes back half-initialised
// during shutdown.
#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

#include "core/EngineLife.h"
#include "platform/base/Log.h"
#include "platform/base/Object.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"

namespace Quorvane {

template <typename T>
class Singleton : public Engine::Behaviour {
public:
    // The one T, or none after it has been destroyed (or when no engine runs).
    static T* Instance() {
        StartAfreshInNewEngine();
        if (isDestroy) return nullptr;
        std::lock_guard<std::recursive_mutex> guard(_lock);
        if (!Engine::EngineCore::HasCurrent()) {
            Engine::Log::Error(FullName() + " is not available: no engine is running");
            return nullptr;
        }
        if (!_instance) _instance = Engine::Ref<T>(Engine::FindObjectOfType<T>());
        if (!_instance) {
            Engine::GameObject* go = Engine::GameObject::Create(FullName());
            _instance = Engine::Ref<T>(go->AddComponent<T>());
            Engine::SceneManager::DontDestroyOnLoad(go);
        }
        return _instance.get();
    }

    // The full class name with dots: namespace, a dot, the class name.
    static std::string FullName() {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> demangled(
            abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
        std::string raw = status == 0 && demangled ? demangled.get() : typeid(T).name();
        // Built by appending: replace() in place trips a false -Wrestrict in g++ 12.
        std::string name;
        name.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == ':' && i + 1 < raw.size() && raw[i + 1] == ':') {
                name += '.';
                ++i;
            } else {
                name += raw[i];
            }
        }
        return name;
    }

    // Any T going away ends the service for good.
    void OnDestroy() final { isDestroy = true; }

protected:
    static inline bool isDestroy = false;
    static inline Engine::Ref<T> _instance;
    static inline std::recursive_mutex _lock;  // re-entrant, so a T may ask for itself while being made

private:
    static void StartAfreshInNewEngine() {
        std::lock_guard<std::recursive_mutex> guard(_lock);
        if (sLife == EngineLife::Current()) return;
        sLife = EngineLife::Current();
        isDestroy = false;
        _instance.reset();
    }
    static inline std::uint64_t sLife = 0;
};

}  // namespace Quorvane
