/*
 * Runs a fruit's physics, trigger contacts and magic effects from engine callbacks and from calls
 * by its thrower. Enabling it sets up a trigger volume, through which the contact handlers learn
 * of holders and effect objects. Three flags link the calls: Crazy sets iscrazy, which Throw and
 * OnTriggerEnter read; magic marks the contact effect as spent; onholder, kept by the stay and
 * exit handlers, turns on the push in FixedUpdate. Crazy has to come before Throw for the trail
 * and the banana's burst to happen.
 */
#include "play/Throwable.h"

#include <atomic>

#include "data/Sound.h"
#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "play/MagicManager.h"
#include "play/TriggerLayers.h"
#include "services/SoundManager.h"

namespace Quorvane {

using Engine::Log;
using Engine::Vector3;

QV_REGISTER_COMPONENT(Throwable);

namespace {
// A fruit resting on a holder is pressed down gently, so it settles instead of hovering on the rim.
const Vector3 kHolderPush{0, -0.01f, 0};
constexpr const char* kBouncingMaterial = "Materials/jumping";
// Incremented before use, so the first fruit gets 1 and 0 stays the id of a fruit that has not
// woken yet.
std::atomic<int> gNextId{0};
}  // namespace

// While the kept reference is empty each call searches again, so a body added later is still
// found. The result can be null, and the callers here check it.
Engine::Rigidbody* Throwable::Rigidbody() {
    if (!mRigidbody) mRigidbody = Engine::Ref<Engine::Rigidbody>(GetComponent<Engine::Rigidbody>());
    return mRigidbody.get();
}

void Throwable::Awake() {
    mId = ++gNextId;
    // A fruit hangs where it was made until it is thrown or dropped.
    if (auto* body = Rigidbody())
        body->useGravity(false);
    else
        Log::Warning("Throwable " + gameObject().name() + " has no Rigidbody; it cannot fly");
}

// The flag is set before the attempt, so enabling the fruit again neither adds a second box nor
// repeats the search after a missing renderer.
void Throwable::OnEnable() {
    if (mTriggerSetUp) return;
    mTriggerSetUp = true;
    SetUpTrigger();
}

// A solid box does not count as the trigger: a separate box is added and the solid one stays as it
// is.
void Throwable::SetUpTrigger() {
    auto* trigger = GetComponent<Engine::BoxCollider>();
    if (!trigger || !trigger->isTrigger()) {
        const Engine::MeshRenderer* renderer = GetComponent<Engine::MeshRenderer>();
        if (!renderer) renderer = gameObject().GetComponentInChildren<Engine::MeshRenderer>();
        if (!renderer) {
            Log::Warning("Throwable " + gameObject().name() +
                         " has no renderer to size its trigger volume; it cannot be touched");
            return;
        }
        // Sized from the model as it stands, so it covers the whole fruit the player sees.
        const Vector3 size = renderer->bounds().size();
        trigger = gameObject().AddComponent<Engine::BoxCollider>();
        trigger->center({0, 0, 0});
        trigger->size(size);
        trigger->isTrigger(true);
    }
    // It meets only what the handlers here and the targets' read, not the fruits heaped around it.
    TriggerLayers::Apply();
    trigger->collisionLayer(TriggerLayers::kFruit);
}

void Throwable::FixedUpdate() {
    if (!onholder) return;
    // Asleep, it has settled: a push would only wake it and whatever lies against it.
    if (auto* body = Rigidbody(); body && !body->IsSleeping()) body->AddForce(kHolderPush, Engine::ForceMode::Force);
}

// The first contact of a crazy fruit with either layer sets magic, whatever the fruit, and later
// contacts return at once. A contact made before Crazy leaves magic false and so does not use the
// effect up.
void Throwable::OnTriggerEnter(Engine::Collider& other) {
    if (magic || !iscrazy) return;
    const int layer = other.gameObject().layer();
    if (layer != kEffectLayer && layer != kHolderLayer) return;
    Trail(false);
    if (mFruit && mFruit->Is("apple")) MagicManager::AppleRain(*this);
    magic = true;
}

// Leaving one holder clears onholder even if another is still touched; the next stay contact with
// that other one sets it again.
void Throwable::OnTriggerStay(Engine::Collider& other) {
    if (!onholder && other.gameObject().layer() == kHolderLayer) onholder = true;
}

void Throwable::OnTriggerExit(Engine::Collider& other) {
    if (onholder && other.gameObject().layer() == kHolderLayer) onholder = false;
}

void Throwable::Throw(const Vector3& mDirection, float mThrust) {
    if (mFruit) SoundManager::Play(mFruit->ThrowSound(), 1.f);
    if (iscrazy) {
        Trail(true);
        // With Thrower's default speeds the thrust runs from 2.5 to 10, so the value passed here
        // runs from about 0.23 to 0.91.
        if (mFruit && mFruit->Is("banana")) MagicManager::ExplosiveBanana(*this, mThrust / 11.f);
    }
    gameObject().layer(kFlyingLayer);
    Glow(false);
    const float x = Engine::Random::Range(0.f, 360.f);
    const float y = Engine::Random::Range(0.f, 360.f);
    const float z = Engine::Random::Range(0.f, 360.f);
    if (auto* body = Rigidbody()) {
        body->AddForce(mDirection * mThrust, Engine::ForceMode::Impulse);
        body->AddTorque({x, y, z}, Engine::ForceMode::Impulse);
        body->useGravity(true);
    } else {
        Log::Warning("Throwable " + gameObject().name() + " has no Rigidbody; the throw goes nowhere");
    }
    // Thrower::Recharge switched the solid colliders off while the fruit waited; left off, it
    // would have no solid contacts in flight.
    TurnColliders(true);
}

void Throwable::Drop() {
    Log::Info("Drop");
    if (auto* body = Rigidbody()) body->useGravity(true);
    TurnColliders(true);
}

// Bouncing may give up with a warning, but the orange becomes crazy all the same. The glow lasts
// until Throw switches it off.
void Throwable::Crazy() {
    Glow(true);
    SoundManager::Play(Sound::Get("magic"), 1.f);
    if (mFruit && mFruit->Is("orange")) Bouncing();
    iscrazy = true;
}

// Either failure leaves the collider's present material in place.
void Throwable::Bouncing() {
    std::shared_ptr<Engine::PhysicsMaterial> material = Engine::PhysicsMaterial::Load(kBouncingMaterial);
    if (!material) {
        Log::Warning(std::string("Could not load material ") + kBouncingMaterial);
        return;
    }
    auto* mesh = GetComponent<Engine::MeshCollider>();
    if (!mesh) {
        Log::Warning("Throwable " + gameObject().name() + " has no MeshCollider to take the bouncing material");
        return;
    }
    mesh->material(std::move(material));
}

void Throwable::TurnColliders(bool on) {
    for (Engine::Collider* c : gameObject().GetComponents<Engine::Collider>())
        if (!c->isTrigger()) c->enabled(on);
}

void Throwable::Trail(bool on) {
    if (auto* trail = gameObject().GetComponentInChildren<Engine::TrailRenderer>(true)) trail->emitting = on;
}

void Throwable::Glow(bool on) {
    if (auto* animator = gameObject().GetComponentInChildren<Engine::Animator>(true)) animator->SetBool("glow", on);
}

}  // namespace Quorvane
