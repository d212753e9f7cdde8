#pragma once
// The base of the collider shapes. A collider belongs to the nearest enabled Rigidbody on its
// object or a parent; without one it is static. A trigger collider takes part in no contact and
// reports overlaps instead: begin, stay and end go to the behaviours of both objects (and of the
// objects carrying their bodies), for pairs where at least one side has a body. The layer matrix
// pairs a collider by its object's layer, or by a collision layer of its own.
#include <cstdint>
#include <memory>

#include "platform/base/Math.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/scene/Component.h"
#include "platform/scene/Mesh.h"

namespace Quorvane::Engine {

class PhysicsWorld;
class Rigidbody;
struct PhysicsColliderData;

// What the physics world builds for a collider, in the collider object's local space.
struct ColliderGeometry {
    enum class Kind { Box, Sphere, Capsule, ConvexMesh };
    Kind kind = Kind::Box;
    Vector3 center{0, 0, 0};
    Vector3 size{1, 1, 1};             // box
    float radius = 0.5f;               // sphere, capsule
    float height = 2.f;                // capsule, end to end
    int direction = 1;                 // capsule axis: 0 x, 1 y, 2 z
    std::shared_ptr<const Mesh> mesh;  // convex mesh
};

class Collider : public Behaviour {
public:
    Collider() { mHearsTriggers = false; }  // keeps the empty trigger handlers
    ~Collider() override;

    // Scene fields shared by every shape: "isTrigger", "material" (a resource path such as
    // "Materials/jumping"), "collisionLayer", "enabled".
    void Serialize(Archive& a) override;
    void OnEnable() override;
    void OnDisable() override;

    bool isTrigger() const { return mTrigger; }
    void isTrigger(bool on) { mTrigger = on; }

    // The surface in contacts; none means the default surface.
    const std::shared_ptr<PhysicsMaterial>& material() const { return mMaterial; }
    void material(std::shared_ptr<PhysicsMaterial> m) { mMaterial = std::move(m); }
    const PhysicsMaterial& surface() const { return mMaterial ? *mMaterial : PhysicsMaterial::Default(); }

    // The layer the matrix pairs this collider by, for contacts and trigger reports alike: its
    // object's unless one of its own is set (0 to 31; -1 follows the object again). A trigger volume
    // can so meet fewer layers than the solids of its object. Ray casts and the handlers that hear
    // this collider still see its object's layer.
    int collisionLayer() const;
    void collisionLayer(int layer);

    // The body this collider moves with, or none when static.
    Rigidbody* attachedRigidbody() const;

    virtual ColliderGeometry geometry() const = 0;
    // Changes whenever the geometry does, so the world knows to rebuild the shape.
    virtual uint64_t geometryVersion() const { return mVersion; }

protected:
    void GeometryChanged() { ++mVersion; }

private:
    friend class PhysicsWorld;
    bool mTrigger = false;
    int mCollisionLayer = -1;  // none of its own
    std::shared_ptr<PhysicsMaterial> mMaterial;
    uint64_t mVersion = 0;
    PhysicsWorld* mWorld = nullptr;
    PhysicsColliderData* mData = nullptr;
};

}  // namespace Quorvane::Engine
