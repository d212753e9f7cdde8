#pragma once
// Runs an animation controller on its object: keeps the parameter values that game code sets,
// plays the current state's clip in LateUpdate (in scaled game time, so a time scale of 0 holds
// every animation), follows transitions, and calls clip events by name on the object's
// behaviours. Format and rules: docs/animation.md.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/anim/AnimationController.h"
#include "platform/base/Math.h"
#include "platform/scene/Animatable.h"
#include "platform/scene/Component.h"

namespace Quorvane::Engine {

class Animator : public Behaviour {
public:
    // Scene fields: "controller" (a path such as "Animations/holder"), or the controller inline:
    // "parameters", "states", "anyState", "defaultState"; and "speed", "unscaledTime", "animatePhysics".
    void Serialize(Archive& a) override;

    const std::shared_ptr<const AnimationController>& controller() const { return mController; }
    // Starts the controller in its default state; parameter values already set are kept.
    void controller(std::shared_ptr<const AnimationController> c);

    float speed = 1;
    bool unscaledTime = false;  // run on while the game's time scale is 0 (menus over a paused game)
    // Step with the physics instead of once a frame, for objects that carry bodies: a long frame would
    // otherwise move them in one jump into whatever rests on them.
    bool animatePhysics = false;

    // Parameters. A name the controller does not declare is logged once and kept all the same.
    // A trigger stays set until a transition that needs it fires (and uses it up) or ResetTrigger.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const;
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;
    bool HasParameter(const std::string& name) const;

    // The state being played ("" without a controller), and seconds since it started.
    const std::string& currentState() const;
    bool IsInState(const std::string& name) const { return currentState() == name; }
    float stateTime() const { return mTime; }
    // Passes of the current clip so far (1: its end); a looping clip keeps counting.
    float normalizedTime() const;
    // Goes to a state at its start, as a transition without conditions would.
    void Play(const std::string& state, float blend = 0);
    // Takes the object's present pose as the rest pose and starts again from the default state.
    void Rebind();

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void FixedUpdate() override;

private:
    struct Param {
        AnimationParameterType type;
        int value = 0;  // trigger: set or not; bool: 0 or 1
    };
    struct Rest {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };

    Param* Lookup(const std::string& name, AnimationParameterType type);
    const Param* Find(const std::string& name, AnimationParameterType type) const;
    void WarnOnce(const std::string& key, const std::string& text) const;
    void DeclareParameters();
    const AnimationState* State() const;
    void Enter(int state, float time, float blend);
    void Advance(float dt);
    void FireEvents(float from, float to);
    bool Fire(const AnimationEvent& e, unsigned entries);
    bool FireAt(const AnimationEvent& e, float clipTime, unsigned entries);
    bool TryTransitions();
    bool Holds(const AnimationTransition& t) const;
    float ClipTime() const;
    void ApplyPose();
    void ApplyPose(float clipTime);
    GameObject* Target(size_t track);
    const Rest& RestOf(GameObject& go);
    bool Read(const AnimationTrack& t, GameObject& go, Vector4& out) const;
    void Write(const AnimationTrack& t, GameObject& go, const Vector4& value, float weight, const Vector4& from);
    bool WriteGraphic(const AnimationTrack& t, GameObject& go, Vector4 value);

    std::shared_ptr<const AnimationController> mController;
    std::string mControllerPath;
    std::shared_ptr<const nlohmann::json> mInline;  // an inline controller as given in scene data
    std::map<std::string, Param> mParams;
    int mState = -1;
    float mTime = 0;
    float mEventCursor = 0;  // events are fired through this clip time (unwrapped)
    unsigned mEntries = 0;   // counts state entries, so an event handler's jump is noticed
    float mBlend = 0, mBlendElapsed = 0;
    std::vector<Vector4> mBlendFrom;  // per track of the current state
    std::vector<bool> mHasBlendFrom;
    std::vector<Ref<GameObject>> mTargets;                // per track of the current state
    std::vector<std::pair<Ref<GameObject>, Rest>> mRest;  // per animated object, taken when first animated
    bool mRunning = false;                                // enabled in an active object: the pose is applied
    mutable std::set<std::string> mWarned;
};

}  // namespace Quorvane::Engine
