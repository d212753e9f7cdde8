/*
 * Keeps a body's settings and decides where its motion lives. While mBody is set the physics world
 * holds the velocities and receives the forces; otherwise the members mVelocity and
 * mAngularVelocity stand in. OnEnable adds the body to the current world, and OnDisable and the
 * destructor remove it.
 */
#include "platform/physics/Rigidbody.h"

#include <cmath>

#include "platform/base/Log.h"
#include "platform/physics/bullet/PhysicsWorld.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(Rigidbody);

namespace {
constexpr float kMinMass = 1e-4f;
}

Rigidbody::~Rigidbody() {
    if (mWorld && mBody) mWorld->Remove(*this);
}

void Rigidbody::Serialize(Archive& a) {
    a.Field("mass", mMass);
    a.Field("useGravity", mUseGravity);
    a.Field("isKinematic", mKinematic);
    a.Field("drag", mDrag);
    a.Field("angularDrag", mAngularDrag);
    a.Field("maxAngularVelocity", mMaxAngularVelocity);
    a.Field("continuous", mContinuous);
    if (!a.IsReading()) return;
    // The negated test also catches NaN, which a plain mMass < kMinMass would let through.
    if (!(mMass >= kMinMass)) {
        Log::Warning("Rigidbody on \"" + gameObject().name() + "\" has mass " + std::to_string(mMass) + "; using " +
                     std::to_string(kMinMass));
        mMass = kMinMass;
    }
    // Field wrote the members directly; passing them through the setters turns negative values
    // into 0.
    drag(mDrag);
    angularDrag(mAngularDrag);
    maxAngularVelocity(mMaxAngularVelocity);
}

void Rigidbody::mass(float m) {
    // A mass of 0 becomes 0.0001, so the division by mMass in AddForce stays defined.
    if (!(m >= kMinMass)) {
        Log::Warning("Rigidbody on \"" + gameObject().name() + "\" was given mass " + std::to_string(m) + "; using " +
                     std::to_string(kMinMass));
        m = kMinMass;
    }
    mMass = m;
}

void Rigidbody::OnEnable() {
    if (auto* w = PhysicsWorld::Current()) w->Add(*this);
}

void Rigidbody::OnDisable() {
    if (mWorld && mBody) mWorld->Remove(*this);
}

// mWorld and mBody must be set and cleared together: mBody alone is tested before mWorld is used.
Vector3 Rigidbody::velocity() const { return mBody ? mWorld->Velocity(*this) : mVelocity; }

void Rigidbody::velocity(const Vector3& v) {
    if (mBody)
        mWorld->Velocity(*this, v);
    else
        mVelocity = v;
}

Vector3 Rigidbody::angularVelocity() const { return mBody ? mWorld->AngularVelocity(*this) : mAngularVelocity; }

void Rigidbody::angularVelocity(const Vector3& w) {
    if (mBody)
        mWorld->AngularVelocity(*this, w);
    else
        mAngularVelocity = w;
}

// Out of the world, an impulse of 10 on a mass of 2 adds 5 to the kept velocity. A force with NaN
// or infinity is dropped before it can spread into the velocity.
void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (mKinematic || !std::isfinite(force.x) || !std::isfinite(force.y) || !std::isfinite(force.z)) return;
    if (mBody) {
        mWorld->AddForce(*this, force, mode);
        return;
    }
    // Out of the world only the immediate kinds count, as a change of the kept velocity.
    if (mode == ForceMode::Impulse)
        mVelocity += force / mMass;
    else if (mode == ForceMode::VelocityChange)
        mVelocity += force;
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (mKinematic || !std::isfinite(torque.x) || !std::isfinite(torque.y) || !std::isfinite(torque.z)) return;
    // Unlike AddForce, torque out of the world is dropped in every mode, and mAngularVelocity
    // stays as it is.
    if (mBody) mWorld->AddTorque(*this, torque, mode);
}

bool Rigidbody::IsSleeping() const { return mBody && mWorld->IsSleeping(*this); }

void Rigidbody::WakeUp() {
    if (mBody) mWorld->WakeUp(*this);
}

}  // namespace Quorvane::Engine
