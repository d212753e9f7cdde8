/*
 * Describes a sphere to the physics world; as with the other shapes, each change raises the
 * version in Collider so that the shape is rebuilt.
 */
#include "platform/physics/SphereCollider.h"

#include <cmath>

#include "platform/scene/Archive.h"
#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(SphereCollider);

void SphereCollider::Serialize(Archive& a) {
    Collider::Serialize(a);
    a.Field("center", mCenter);
    a.Field("radius", mRadius);
    if (a.IsReading()) {
        // Field bypasses radius(), so the sign is dropped here too: -0.5 is kept as 0.5.
        mRadius = std::abs(mRadius);
        GeometryChanged();
    }
}

ColliderGeometry SphereCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Sphere;
    g.center = mCenter;
    g.radius = mRadius;
    return g;
}

void SphereCollider::center(const Vector3& c) {
    mCenter = c;
    GeometryChanged();
}

void SphereCollider::radius(float r) {
    mRadius = std::abs(r);
    GeometryChanged();
}

}  // namespace Quorvane::Engine
