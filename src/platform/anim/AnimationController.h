#pragma once
// An animation controller: named parameters (triggers, bools, integers), states that each play a
// small keyframed clip, and transitions between states on parameter conditions or at the end of
// a clip. Controllers are data, loaded from JSON ("Animations/holder") or given inline in a scene;
// docs/animation.md describes the format. An Animator component runs one on its object.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Math.h"

namespace Quorvane::Engine {

enum class AnimationParameterType { Trigger, Bool, Int };

struct AnimationParameter {
    std::string name;
    AnimationParameterType type = AnimationParameterType::Trigger;
    int defaultValue = 0;  // bools: 0 or 1
};

// What a track drives. Position, rotation and scale are the local transform; colour, emission and
// alpha go to the object's graphic (a UI element that takes them, or its mesh renderer's own
// material); a custom property goes to whichever component on the object takes that name.
enum class AnimationProperty { Position, Rotation, Scale, Color, Emission, Alpha, Active, Custom };

enum class AnimationEase { Linear, Smooth, In, Out, Back, Step };

struct AnimationKey {
    float time = 0;
    Vector4 value{0, 0, 0, 0};
    AnimationEase ease = AnimationEase::Linear;  // of the stretch that ends at this key
};

struct AnimationTrack {
    AnimationProperty property = AnimationProperty::Position;
    std::string name;                // the property's name as written ("color", or a custom one)
    std::string path;                // a child of the animated object ("Model/Top"); empty: the object itself
    int components = 1;              // numbers given per key; a colour of three leaves alpha alone
    std::vector<AnimationKey> keys;  // in time order
    // The value at `time` seconds into the clip; rotations are Euler degrees, so spins of a full
    // turn or more interpolate as turns.
    Vector4 Evaluate(float time) const;
};

struct AnimationEvent {
    float time = 0;
    std::string method;  // called by name on the behaviours of the animated object
};

struct AnimationCondition {
    enum class Op { If, IfNot, Equals, NotEquals, Greater, Less };
    int parameter = -1;  // index into the controller's parameters
    Op op = Op::If;
    int value = 0;
};

struct AnimationTransition {
    int to = -1;  // state index
    std::vector<AnimationCondition> conditions;
    float exitTime = -1;   // in passes of the clip (1: its end); negative: at any moment
    float blend = 0;       // seconds over which the new state fades in from the pose it found
    bool canSelf = false;  // an any-state transition may restart the state it would enter
};

struct AnimationState {
    std::string name;
    bool loop = false;
    bool relative = true;  // positions are offsets, rotations and scales multiply, from the rest pose
    float duration = 0;    // the clip's length: given, or the last key or event time
    float speed = 1;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;  // in time order
    std::vector<AnimationTransition> transitions;
};

float ApplyEase(AnimationEase ease, float u);

class AnimationController {
public:
    // A controller file by path without extension ("Animations/holder"), parsed once and shared.
    // None when the file is missing; none with an error line when it is not a controller.
    static std::shared_ptr<const AnimationController> Load(const std::string& path);
    // Builds a controller from JSON. Anything it cannot use is logged (naming `source`) and left
    // out; none only when `data` is not an object at all.
    static std::shared_ptr<const AnimationController> Parse(const nlohmann::json& data, const std::string& source);

    const std::string& name() const { return mName; }
    const std::vector<AnimationParameter>& parameters() const { return mParameters; }
    const std::vector<AnimationState>& states() const { return mStates; }
    const std::vector<AnimationTransition>& anyState() const { return mAnyState; }
    int defaultState() const { return mDefault; }  // -1 when there are no states
    int FindState(const std::string& name) const;
    int FindParameter(const std::string& name) const;

private:
    static std::shared_ptr<const AnimationController> Build(const nlohmann::json& data, const std::string& source,
                                                            const std::string& name);
    std::string mName;
    std::vector<AnimationParameter> mParameters;
    std::vector<AnimationState> mStates;
    std::vector<AnimationTransition> mAnyState;
    int mDefault = -1;
};

}  // namespace Quorvane::Engine
