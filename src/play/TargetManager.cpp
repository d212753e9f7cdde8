#include "play/TargetManager.h"

#include <string>

#include "platform/base/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "play/HolderManager.h"

namespace Quorvane {

QV_REGISTER_COMPONENT(TargetManager);

using Engine::Log;

TargetManager* TargetManager::Initialize(const Target& t, const HolderManager& h) {
    const auto templ = t.Template();
    if (!templ) {
        Log::Error("Target " + t.Key().value_or(t.AskedKey()) + " doesn't have a prefab");
        return nullptr;
    }
    Engine::GameObject* go =
        Engine::EngineCore::Current().Instantiate(*templ, h.transform().position(), Engine::Quaternion{1, 0, 0, 0},
                                                  nullptr, "target \"" + t.TemplateName() + "\"");
    if (!go) return nullptr;  // the engine has logged why
    return go->AddComponent<TargetManager>();
}

void TargetManager::Start() {
    for (auto* box : gameObject().GetComponents<Engine::BoxCollider>())
        if (box->isTrigger()) return;

    // The trigger takes the size of what is drawn: the object's own renderer, or, for a model made
    // of parts, everything drawn under it.
    Engine::Bounds drawn;
    if (auto* own = GetComponent<Engine::MeshRenderer>()) {
        drawn = own->bounds();
    } else {
        auto parts = gameObject().GetComponentsInChildren<Engine::MeshRenderer>();
        if (parts.empty()) {
            Log::Warning("Target \"" + gameObject().name() + "\" has nothing drawn to size its trigger volume");
            return;
        }
        drawn = parts.front()->bounds();
        for (auto* r : parts) {
            drawn.Encapsulate(r->bounds().min());
            drawn.Encapsulate(r->bounds().max());
        }
    }
    auto* box = gameObject().AddComponent<Engine::BoxCollider>();
    box->center({0, 0, 0});
    box->size(drawn.size());
    box->isTrigger(true);
}

Engine::Rigidbody* TargetManager::Body() {
    if (!mBodyLookedUp) {
        mBodyLookedUp = true;
        mRigidbody = Engine::Ref<Engine::Rigidbody>(GetComponent<Engine::Rigidbody>());
        if (!mRigidbody) Log::Warning("Target \"" + gameObject().name() + "\" has no physics body");
    }
    return mRigidbody.get();
}

void TargetManager::FixedUpdate() {
    // Keeps a standing target settled on a bobbing holder; it stays on after the fall as well.
    if (auto* body = Body()) body->AddForce(kPushDown, Engine::ForceMode::Force);
}

void TargetManager::OnTriggerExit(Engine::Collider& other) {
    if (downed || other.gameObject().layer() != kHolderLayer) return;
    downed = true;
    if (onDown) onDown();
}

}  // namespace Quorvane
