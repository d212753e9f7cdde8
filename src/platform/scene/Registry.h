#pragma once
// Component types by name, so scenes and templates can make them, and the methods that scene
// data may bind to buttons. Each type registers itself in its own source file:
//
//   QV_REGISTER_COMPONENT(IntroManager, QV_METHOD(IntroManager, StartGame), QV_METHOD(IntroManager, ShowCredits))
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace Quorvane::Engine {

class Component;
class Behaviour;

class Registry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    using Method = std::function<void(Behaviour&)>;

    static void Register(const std::string& name, std::type_index type, Factory factory,
                         std::vector<std::pair<std::string, Method>> methods);
    static std::unique_ptr<Component> Create(const std::string& name);
    static bool Has(const std::string& name);
    // Registered name of a component's dynamic type, or its C++ type name when unregistered.
    static std::string NameOf(const Component& c);
    // A bound method of the component's dynamic type (or a registered base), or none.
    static const Method* FindMethod(const Component& c, const std::string& method);
    static std::vector<std::string> Names();
};

template <typename T>
struct Registrar {
    Registrar(const char* name, std::vector<std::pair<std::string, Registry::Method>> methods = {}) {
        Registry::Register(
            name, typeid(T), [] { return std::make_unique<T>(); }, std::move(methods));
    }
};

#define QV_METHOD(Type, Name)                                     \
    std::pair<std::string, ::Quorvane::Engine::Registry::Method>( \
        #Name, [](::Quorvane::Engine::Behaviour& b) { static_cast<Type&>(b).Name(); })
#define QV_CONCAT_(a, b) a##b
#define QV_CONCAT(a, b) QV_CONCAT_(a, b)
#define QV_REGISTER_COMPONENT(Type, ...) \
    static ::Quorvane::Engine::Registrar<Type> QV_CONCAT(qvRegistrar_, __LINE__)(#Type, {__VA_ARGS__})

}  // namespace Quorvane::Engine
