/*
 * Hands a box's centre and size to the physics world; the setters and a scene read raise the
 * version kept by Collider, which tells the world to rebuild the shape.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/scene/Archive.h"
#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(BoxCollider);

void BoxCollider::Serialize(Archive& a) {
    Collider::Serialize(a);
    a.Field("center", mCenter);
    a.Field("size", mSize);
    if (a.IsReading()) GeometryChanged();
}

ColliderGeometry BoxCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Box;
    g.center = mCenter;
    g.size = mSize;
    return g;
}

void BoxCollider::center(const Vector3& c) {
    mCenter = c;
    GeometryChanged();
}

void BoxCollider::size(const Vector3& s) {
    // Stored without signs: (-2, 1, 3) becomes (2, 1, 3).
    mSize = glm::abs(s);
    GeometryChanged();
}

}  // namespace Quorvane::Engine
