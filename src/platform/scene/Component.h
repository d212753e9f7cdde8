#pragma once
// Components and behaviours: the engine calls a behaviour's moments in a fixed order.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/base/Object.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Routine.h"

namespace Quorvane::Engine {

class Archive;
class Collider;

class Component : public Object {
public:
    GameObject& gameObject() const { return *mGameObject; }
    Transform& transform() const { return mGameObject->transform(); }

    // Reads (scene load) or writes (dump) the public fields; each component type lists its own.
    virtual void Serialize(Archive&) {}
    // For the dump: whether this component places its object on the screen rather than in the
    // world (an interface element), and then the middle of what it places, in pixels from the
    // bottom left (none while it is not laid out).
    virtual bool PlacesOnScreen() const { return false; }
    virtual std::optional<Vector2> ScreenPoint() const { return std::nullopt; }

    template <typename T>
    T* GetComponent() const {
        return mGameObject->GetComponent<T>();
    }

    // A behaviour whose trigger handlers may do something: the physics world picks these out of
    // every object in every report, too often for a dynamic_cast.
    bool hearsTriggers() const { return mHearsTriggers; }

protected:
    // Set for every behaviour; engine behaviours that keep the empty trigger handlers clear it.
    bool mHearsTriggers = false;

private:
    friend class GameObject;
    friend class EngineCore;
    GameObject* mGameObject = nullptr;
};

class Behaviour : public Component {
public:
    Behaviour() { mHearsTriggers = true; }
    ~Behaviour() override;

    bool enabled() const { return mEnabled; }
    void enabled(bool on);
    bool isActiveAndEnabled() const;

    // Moments, in the order the engine calls them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnGUI() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Delayed routines. A routine runs at once up to its first wait and dies with this behaviour.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();
    // Calls fn after `seconds` of game time, as a routine of this behaviour.
    RoutineHandle Invoke(std::function<void()> fn, float seconds);

    // Calls a method bound by name in scene data; false when this type has no such method.
    bool CallMethod(const std::string& method);

private:
    friend class EngineCore;
    bool mEnabled = true;
    bool mAwoken = false;
    bool mStarted = false;
    bool mOnEnableCalled = false;
    bool mStartQueued = false;
};

}  // namespace Quorvane::Engine
