#pragma once
// The behaviour on every fruit object: the fruit waiting charged in front of the player, the fruit
// in flight, and the extra fruits the magic effects make. It owns the fruit's physics (weightless
// while it waits, an impulse and a spin when thrown, a plain fall when dropped) and its crazy
// state: a crazy fruit glows while it waits and leaves a trail in flight, a crazy orange bounces,
// a crazy banana bursts after the throw, and a crazy apple calls down an apple rain at its first
// contact with a holder or with an object on layer 3.
#include <optional>

#include "data/Fruit.h"
#include "platform/base/Math.h"
#include "platform/base/Object.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"

namespace Quorvane {

class Throwable : public Engine::Behaviour {
public:
    // Layers with a role for fruits.
    static constexpr int kFlyingLayer = 0;
    static constexpr int kEffectLayer = 3;  // objects here set off a crazy fruit's contact effect
    static constexpr int kHolderLayer = 6;
    static constexpr int kChargedLayer = 7;  // what the throw input's touch test looks at

    // Which fruit this is; set by the thrower when it charges the fruit. Fruits made by the magic
    // effects have none.
    const std::optional<Fruit>& fruit() const { return mFruit; }
    void fruit(std::optional<Fruit> f) { mFruit = std::move(f); }

    // The physics body on the same object, found on first use and kept.
    Engine::Rigidbody* Rigidbody();

    // Launches the fruit along the direction with the given thrust (an impulse) and a random spin.
    void Throw(const Engine::Vector3& mDirection, float mThrust);
    // Lets the fruit fall where it is, its colliders on.
    void Drop();
    // Turns the fruit crazy: glow, the "magic" sound, and for an orange the bouncing material.
    void Crazy();
    bool IsCrazy() const { return iscrazy; }
    // Gives the fruit's mesh collider the bouncing material "Materials/jumping".
    void Bouncing();
    // Switches every solid collider on the object on or off; trigger volumes are left alone.
    void TurnColliders(bool on);
    // Identifies the fruit's object among all objects of this engine run.
    int GetId() const { return mId; }

    void Awake() override;
    void OnEnable() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Engine::Collider& other) override;
    void OnTriggerStay(Engine::Collider& other) override;
    void OnTriggerExit(Engine::Collider& other) override;

private:
    void SetUpTrigger();
    void Trail(bool on);
    void Glow(bool on);

    std::optional<Fruit> mFruit;
    bool onholder = false;
    bool iscrazy = false;
    bool magic = false;
    Engine::Ref<Engine::Rigidbody> mRigidbody;
    bool mTriggerSetUp = false;
    int mId = 0;
};

}  // namespace Quorvane
