/*
 * Finds objects by name, works out their effective active state and attaches components. Attach
 * takes ownership of a component and registers behaviours with the current engine, waking them at
 * once if the object is active and not loading. SetActive involves the engine only when the
 * effective state changes.
 */
#include "platform/scene/GameObject.h"

#include "platform/base/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

GameObject::GameObject(const std::string& name, Scene* scene) : mName(name), mScene(scene), mTransform(*this) {}

GameObject* GameObject::Create(const std::string& name) { return EngineCore::Current().CreateObject(name); }

GameObject* GameObject::Find(const std::string& name) {
    GameObject* found = nullptr;
    EngineCore::Current().ForEachObject([&](GameObject& go) {
        // The walk goes on after a match, so `found` is tested first to keep the earliest one.
        if (!found && go.name() == name && go.activeInHierarchy() && !go.IsDestroyRequested()) found = &go;
    });
    return found;
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &mTransform; t; t = t->parent())
        if (!t->gameObject().mActiveSelf) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (active == mActiveSelf) return;
    // Compared before and after the change: under an inactive parent only the own flag flips, and
    // the engine is not called.
    bool wasActive = activeInHierarchy();
    mActiveSelf = active;
    bool isActive = activeInHierarchy();
    if (wasActive != isActive && EngineCore::HasCurrent()) EngineCore::Current().SetActiveRecursive(*this, isActive);
}

void GameObject::SetLayerRecursively(int l) {
    layer(l);
    for (auto* c : mTransform.children()) c->gameObject().SetLayerRecursively(l);
}

bool GameObject::IsLive(const Component* c) { return c->IsAlive(); }

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // Owner and list entry are set before the engine wakes the behaviour, so its callbacks can
    // already reach the object.
    raw->mGameObject = this;
    mComponents.push_back(std::move(c));
    if (auto* b = dynamic_cast<Behaviour*>(raw); b && EngineCore::HasCurrent()) {
        auto& e = EngineCore::Current();
        e.RegisterBehaviour(b);
        if (activeInHierarchy() && !mLoading) e.CallAwakeEnable(*b);
    }
}

Component* GameObject::AddComponentByName(const std::string& typeName) {
    auto c = Registry::Create(typeName);
    if (!c) {
        Log::Error("Unknown component type \"" + typeName + "\" on object \"" + mName + "\"");
        return nullptr;
    }
    Component* raw = c.get();
    Attach(std::move(c));
    return raw;
}

}  // namespace Quorvane::Engine
