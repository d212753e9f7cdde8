#pragma once
// A named object in a scene: a layer, an active flag, a transform and components.
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/base/Object.h"
#include "platform/scene/Transform.h"

namespace Quorvane::Engine {

class Component;
class Scene;

class GameObject : public Object {
public:
    // Creates a new root object in the active scene.
    static GameObject* Create(const std::string& name = "GameObject");
    // The first active object with this name in the loaded scenes, or none.
    static GameObject* Find(const std::string& name);

    const std::string& name() const { return mName; }
    void name(const std::string& n) { mName = n; }
    int layer() const { return mLayer; }
    void layer(int l) { mLayer = l & 31; }
    void SetLayerRecursively(int l);

    Transform& transform() { return mTransform; }
    const Transform& transform() const { return mTransform; }

    bool activeSelf() const { return mActiveSelf; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    Scene* scene() const { return mScene; }

    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponentByName(const std::string& typeName);  // none for an unknown type

    template <typename T>
    T* GetComponent() const {
        for (auto& c : mComponents)
            if (auto* t = dynamic_cast<T*>(c.get()); t && IsLive(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : mComponents)
            if (auto* t = dynamic_cast<T*>(c.get()); t && IsLive(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its children depth first. Inactive children are skipped unless asked.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) {
        auto all = GetComponentsInChildren<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        CollectInChildren<T>(*this, includeInactive, out);
        return out;
    }
    template <typename T>
    T* GetComponentInParent() {
        for (Transform* t = &mTransform; t; t = t->parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return mComponents; }

    bool IsDestroyRequested() const { return mDestroyRequested; }

private:
    friend class EngineCore;
    friend class SceneBuilder;
    friend class Transform;
    GameObject(const std::string& name, Scene* scene);
    void Attach(std::unique_ptr<Component> c);
    static bool IsLive(const Component* c);

    template <typename T>
    static void CollectInChildren(GameObject& go, bool includeInactive, std::vector<T*>& out) {
        if (!includeInactive && !go.activeInHierarchy()) return;
        for (auto* c : go.GetComponents<T>()) out.push_back(c);
        for (auto* child : go.mTransform.children()) CollectInChildren<T>(child->gameObject(), includeInactive, out);
    }

    std::string mName;
    int mLayer = 0;
    bool mActiveSelf = true;
    bool mDestroyRequested = false;
    bool mLoading = false;  // fields still being read: behaviours wake once the whole batch exists
    Scene* mScene;
    Transform mTransform;
    std::vector<std::unique_ptr<Component>> mComponents;
};

}  // namespace Quorvane::Engine
