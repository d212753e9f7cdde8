#pragma once
// A physics body: the object it sits on, and the colliders on it and its children, move under
// gravity, forces and contacts. Colliders with no body in their parents are static.
#include "platform/base/Math.h"
#include "platform/scene/Component.h"

namespace Quorvane::Engine {

class PhysicsWorld;
struct PhysicsBodyData;

enum class ForceMode {
    Force,           // continuous, mass-dependent: applied over the next physics step
    Acceleration,    // continuous, ignores the mass
    Impulse,         // at once, mass-dependent: velocity changes by J / m
    VelocityChange,  // at once, ignores the mass
};

class Rigidbody : public Behaviour {
public:
    Rigidbody() { mHearsTriggers = false; }  // keeps the empty trigger handlers
    ~Rigidbody() override;

    // Scene fields: "mass", "useGravity", "isKinematic", "drag", "angularDrag",
    // "maxAngularVelocity", "continuous" (sweep fast motion so small bodies do not pass through
    // thin ones; on by default).
    void Serialize(Archive& a) override;
    void OnEnable() override;
    void OnDisable() override;

    float mass() const { return mMass; }
    void mass(float m);
    // Switchable at any time; takes effect from the next physics step.
    bool useGravity() const { return mUseGravity; }
    void useGravity(bool on) { mUseGravity = on; }
    // Moved only by code (its transform), pushes dynamic bodies, ignores forces.
    bool isKinematic() const { return mKinematic; }
    void isKinematic(bool on) { mKinematic = on; }
    float drag() const { return mDrag; }
    void drag(float d) { mDrag = d < 0 ? 0 : d; }
    float angularDrag() const { return mAngularDrag; }
    void angularDrag(float d) { mAngularDrag = d < 0 ? 0 : d; }
    // Spin is clamped to this many radians per second.
    float maxAngularVelocity() const { return mMaxAngularVelocity; }
    void maxAngularVelocity(float w) { mMaxAngularVelocity = w < 0 ? 0 : w; }
    bool continuous() const { return mContinuous; }
    void continuous(bool on) { mContinuous = on; }

    Vector3 velocity() const;
    void velocity(const Vector3& v);
    Vector3 angularVelocity() const;  // radians per second, world axes
    void angularVelocity(const Vector3& w);

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    // The angular counterpart: ForceMode::Impulse gives an angular impulse.
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    bool IsSleeping() const;
    void WakeUp();

private:
    friend class PhysicsWorld;
    float mMass = 1.f;
    bool mUseGravity = true;
    bool mKinematic = false;
    float mDrag = 0.f;
    float mAngularDrag = 0.05f;
    float mMaxAngularVelocity = 7.f;
    bool mContinuous = true;
    // Kept while the body is out of the world (disabled, or before it is enabled).
    Vector3 mVelocity{0, 0, 0};
    Vector3 mAngularVelocity{0, 0, 0};
    PhysicsWorld* mWorld = nullptr;
    PhysicsBodyData* mBody = nullptr;
};

}  // namespace Quorvane::Engine
