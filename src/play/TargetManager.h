#pragma once
// The behaviour of a target standing on a holder: it makes sure the target has a trigger volume,
// keeps the target on its holder until something hits it, and reports once when the target has
// left the holder's colliders.
//
// A levitating holder bobs, spins and sways. Left to friction alone, a target on it creeps off in
// a minute or two with nothing thrown, so once the target has settled it rides with its holder:
// each physics step its velocity is set to keep it where it stands on its holder, without gravity.
// The first touch of anything but its holder (a fruit, a raining apple, another target) on its
// trigger volume, or a knock that moves it far off the motion it was given, sets it free to fall
// as a body does.
#include <functional>

#include "data/Target.h"
#include "platform/base/Object.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

namespace Quorvane::Engine {
class BoxCollider;
}

namespace Quorvane {

class HolderManager;

class TargetManager : public Engine::Behaviour {
public:
    static constexpr int kHolderLayer = 6;                     // the holders' colliders
    static constexpr Engine::Vector3 kPushDown{0, -0.01f, 0};  // continuous force, each physics step
    static constexpr float kSettleSeconds = 0.5f;              // after which a standing target rides its holder
    // Moving this much faster than it was sent, it has been knocked (a blow the trigger did not see,
    // or a push from code); the holder's own contact nudges it by half as much at the most.
    static constexpr float kKnockSpeed = 2.0f;  // m/s
    static constexpr float kKnockSpin = 12.0f;  // rad/s

    // A copy of the target's template, unrotated at the holder's position and not parented to the
    // holder, with a new TargetManager on it; none when the target has no template.
    static TargetManager* Initialize(const Target& t, const HolderManager& h);

    bool downed = false;
    std::function<void()> onDown;  // a single handler, set by assignment

    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Engine::Collider& other) override;
    void OnTriggerExit(Engine::Collider& other) override;

    // Whether the target rides its holder (it has settled and nothing has touched it yet).
    bool riding() const { return mState == State::Riding; }

private:
    enum class State { Settling, Riding, Free };
    // A trigger volume the size of what is drawn; none (logged) when nothing is.
    Engine::BoxCollider* MakeTrigger();
    Engine::Rigidbody* Body();
    void Ride(Engine::Rigidbody& body);
    void SetFree(Engine::Rigidbody* body);

    Engine::Ref<Engine::Rigidbody> mRigidbody;
    bool mBodyLookedUp = false;
    Engine::Ref<Engine::GameObject> mHolder;
    State mState = State::Settling;
    float mSettled = 0;                      // seconds on the holder so far
    Engine::Vector3 mRestPosition{0, 0, 0};  // in the holder's frame, without its scale
    Engine::Quaternion mRestRotation{1, 0, 0, 0};
    Engine::Vector3 mSentVelocity{0, 0, 0}, mSentSpin{0, 0, 0};
};

}  // namespace Quorvane
