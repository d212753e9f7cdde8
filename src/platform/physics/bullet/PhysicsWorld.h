#pragma once
// The engine's physics system. It keeps the Bullet world behind this header: bodies and
// colliders register while enabled, the scene's transforms go into Bullet before each 0.02 s step
// and the moved bodies come back out after it, then the trigger reports of the step go out.
// Game code talks to Rigidbody, the colliders and the Physics facade, not to this class.
#include <cstddef>
#include <memory>

#include "platform/base/Math.h"
#include "platform/scene/Engine.h"

namespace Quorvane::Engine {

class Collider;
class Rigidbody;
struct RaycastHit;
enum class ForceMode;

class PhysicsWorld : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The running engine's world, or none.
    static PhysicsWorld* Current();

    // One step: scene into Bullet, step, bodies back into the scene, trigger reports.
    void FixedStep(float dt) override;
    // End reports of colliders disabled or destroyed during the frame go out here at the latest,
    // while the destroyed ones can still be read.
    void EndFrame() override;

    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(Rigidbody& rb);
    void Remove(Rigidbody& rb);

    // Brings Bullet up to date with the scene: new, changed and moved colliders and bodies.
    // Runs before every step and every query.
    void Sync();

    Vector3 Velocity(const Rigidbody& rb) const;
    void Velocity(Rigidbody& rb, const Vector3& v);
    Vector3 AngularVelocity(const Rigidbody& rb) const;
    void AngularVelocity(Rigidbody& rb, const Vector3& w);
    void AddForce(Rigidbody& rb, const Vector3& force, ForceMode mode);
    void AddTorque(Rigidbody& rb, const Vector3& torque, ForceMode mode);
    bool IsSleeping(const Rigidbody& rb) const;
    void WakeUp(Rigidbody& rb);

    bool Raycast(const Ray& ray, RaycastHit& hit, int layerMask, bool includeTriggers);

    void SetLayerCollision(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const;
    Vector3 gravity() const;
    void gravity(const Vector3& g);

    // Counts for tests and the benchmark.
    size_t BodyCount() const;
    size_t ColliderCount() const;
    size_t TriggerPairCount() const;

    struct Impl;

private:
    friend class PlainWorld;  // copies what is in Bullet
    std::unique_ptr<Impl> mImpl;
};

}  // namespace Quorvane::Engine
