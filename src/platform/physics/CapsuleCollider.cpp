/*
 * Describes a capsule to the physics world and keeps its fields in range: radius and height lose
 * their sign, and the axis stays 0, 1 or 2.
 */
#include "platform/physics/CapsuleCollider.h"

#include <cmath>

#include "platform/base/Log.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(CapsuleCollider);

void CapsuleCollider::Serialize(Archive& a) {
    Collider::Serialize(a);
    a.Field("center", mCenter);
    a.Field("radius", mRadius);
    a.Field("height", mHeight);
    // Read into a local so that direction() can test it while mDirection still holds the last good
    // axis.
    int axis = mDirection;
    a.Field("direction", axis);
    if (a.IsReading()) {
        mRadius = std::abs(mRadius);
        mHeight = std::abs(mHeight);
        direction(axis);
        // Needed besides direction(), which returns without a new version when it rejects the
        // axis, though the other fields may have changed.
        GeometryChanged();
    }
}

ColliderGeometry CapsuleCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Capsule;
    g.center = mCenter;
    g.radius = mRadius;
    g.height = mHeight;
    g.direction = mDirection;
    return g;
}

void CapsuleCollider::center(const Vector3& c) {
    mCenter = c;
    GeometryChanged();
}

void CapsuleCollider::radius(float r) {
    mRadius = std::abs(r);
    GeometryChanged();
}

void CapsuleCollider::height(float h) {
    mHeight = std::abs(h);
    GeometryChanged();
}

void CapsuleCollider::direction(int axis) {
    // With mDirection at 1, an axis of 3 is logged and 1 stays.
    if (axis < 0 || axis > 2) {
        Log::Warning("Capsule direction " + std::to_string(axis) + " on \"" + gameObject().name() +
                     "\" is not 0, 1 or 2; kept " + std::to_string(mDirection));
        return;
    }
    mDirection = axis;
    GeometryChanged();
}

}  // namespace Quorvane::Engine
