/*
 * Spawns a target on its holder and drives it through a one-way state: Settling, then Riding, then
 * Free, or straight from Settling to Free when something touches it early. FixedUpdate times the
 * settling, records the rest pose and sends the riding velocities; the trigger callbacks free the
 * target and report its fall. The velocities last sent are kept between steps, because the next
 * step compares the body's motion with them to detect a knock.
 */
#include "play/TargetManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "play/HolderManager.h"
#include "play/TriggerLayers.h"

namespace Quorvane {

QV_REGISTER_COMPONENT(TargetManager);

using Engine::Log;

// Returns null when there is no template or the copy fails, so callers must check before setting
// onDown.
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
    auto* target = go->AddComponent<TargetManager>();
    // The cast only satisfies the reference type; the holder is read for its transform and not
    // changed through it.
    target->mHolder = Engine::Ref<Engine::GameObject>(&const_cast<HolderManager&>(h).gameObject());
    return target;
}

void TargetManager::Start() {
    Engine::BoxCollider* trigger = nullptr;
    // The first trigger box already on the object wins; solid boxes are passed over, and a volume
    // is made only when no trigger is found.
    for (auto* box : gameObject().GetComponents<Engine::BoxCollider>())
        if (box->isTrigger()) {
            trigger = box;
            break;
        }
    if (!trigger) trigger = MakeTrigger();
    if (!trigger) return;
    // Any touch sets the target free, a fruit's trigger volume too, which meets few layers besides.
    TriggerLayers::Apply();
    trigger->collisionLayer(TriggerLayers::kTarget);
}

Engine::BoxCollider* TargetManager::MakeTrigger() {
    // The trigger takes the size of what is drawn: the object's own renderer, or, for a model made
    // of parts, everything drawn under it.
    Engine::Bounds drawn;
    if (auto* own = GetComponent<Engine::MeshRenderer>()) {
        drawn = own->bounds();
    } else {
        auto parts = gameObject().GetComponentsInChildren<Engine::MeshRenderer>();
        if (parts.empty()) {
            Log::Warning("Target \"" + gameObject().name() + "\" has nothing drawn to size its trigger volume");
            return nullptr;
        }
        // Starts from a real part's box, so the result does not depend on what a default Bounds
        // holds. Adding both corners of each part then covers that part whole.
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
    return box;
}

Engine::Rigidbody* TargetManager::Body() {
    // The flag is separate from the reference so that a target without a body is looked up and
    // warned about once, not at each physics step.
    if (!mBodyLookedUp) {
        mBodyLookedUp = true;
        mRigidbody = Engine::Ref<Engine::Rigidbody>(GetComponent<Engine::Rigidbody>());
        if (!mRigidbody) Log::Warning("Target \"" + gameObject().name() + "\" has no physics body");
    }
    return mRigidbody.get();
}

void TargetManager::FixedUpdate() {
    Engine::Rigidbody* body = Body();
    if (!body) return;
    if (mState == State::Riding) {
        // Compares the motion now with what Ride sent a step ago. Sent 0.5 m/s upward and now also
        // moving 3 m/s sideways, the body is off by 3 m/s, above the limit of 2, and is set free.
        const bool knocked = glm::length(body->velocity() - mSentVelocity) > kKnockSpeed ||
                             glm::length(body->angularVelocity() - mSentSpin) > kKnockSpin;
        if (!knocked && mHolder && !downed) {
            Ride(*body);
            return;
        }
        SetFree(body);
    }
    // Keeps a standing target settled on its holder while it comes to rest; it stays on after the
    // fall until the target sleeps, which it would only wake, with the fruits lying against it.
    if (!body->IsSleeping()) body->AddForce(kPushDown, Engine::ForceMode::Force);
    if (mState == State::Settling && mHolder && !downed) {
        mSettled += Engine::Time::fixedDeltaTime();
        if (mSettled >= kSettleSeconds) {
            const Engine::Transform& holder = mHolder->transform();
            const Engine::Quaternion inverse = glm::inverse(holder.rotation());
            // Undoing the holder's rotation makes the pose independent of how the holder is turned
            // at this moment. An offset of (0, 0.5, 0.2) stored here becomes (0.2, 0.5, 0) in the
            // world once the holder has turned 90 degrees about the up axis.
            mRestPosition = inverse * (transform().position() - holder.position());
            mRestRotation = inverse * transform().rotation();
            mState = State::Riding;
            // Gravity would add a fall to each velocity sent. Ride runs in this same step so that
            // the next knock test has sent values to compare with, not the initial zeros.
            body->useGravity(false);
            Ride(*body);
        }
    }
}

void TargetManager::Ride(Engine::Rigidbody& body) {
    const Engine::Transform& holder = mHolder->transform();
    const float dt = Engine::Time::fixedDeltaTime();
    const Engine::Vector3 wanted = holder.position() + holder.rotation() * mRestPosition;
    Engine::Quaternion turn = (holder.rotation() * mRestRotation) * glm::inverse(transform().rotation());
    // A quaternion and its negative are the same rotation. Without the flip a turn of 350 degrees
    // would be sent as such, instead of 10 degrees the other way.
    if (turn.w < 0) turn = -turn;  // the short way round
    const float angle = 2.f * std::acos(std::clamp(turn.w, -1.f, 1.f));
    // This is the sine of half the angle, the length of the quaternion's vector part. Near zero
    // there is no axis to recover, so any unit axis serves, as the angle is then almost nothing.
    const float s = std::sqrt(std::max(0.f, 1.f - turn.w * turn.w));
    const Engine::Vector3 axis = s > 1e-6f ? Engine::Vector3(turn.x, turn.y, turn.z) / s : Engine::Vector3(0, 1, 0);
    // The whole gap is to be closed in one step: 0.01 m behind at a step of 0.02 s gives 0.5 m/s.
    mSentVelocity = (wanted - transform().position()) / dt;
    mSentSpin = axis * (angle / dt);
    body.velocity(mSentVelocity);
    body.angularVelocity(mSentSpin);
}

void TargetManager::SetFree(Engine::Rigidbody* body) {
    if (mState == State::Free) return;
    mState = State::Free;
    if (body) {
        // Ride relies on gravity being off, so it must come back here, and a sleeping body must be
        // woken to feel it.
        body->useGravity(true);
        body->WakeUp();
    }
}

void TargetManager::OnTriggerEnter(Engine::Collider& other) {
    // Anything but its holder touching it: a throw, a raining apple, a neighbour falling.
    if (other.gameObject().layer() != kHolderLayer && &other.gameObject() != &gameObject()) SetFree(Body());
}

void TargetManager::OnTriggerExit(Engine::Collider& other) {
    if (downed || other.gameObject().layer() != kHolderLayer) return;
    // Set before the handler runs, so a further exit cannot report twice; it also makes the next
    // FixedUpdate release a target still riding.
    downed = true;
    if (onDown) onDown();
}

}  // namespace Quorvane
