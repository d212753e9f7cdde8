#pragma once
// A sphere collider: a centre and a radius in the object's local space (the largest axis of the
// object's scale applies).
#include "platform/physics/Collider.h"

namespace Quorvane::Engine {

class SphereCollider : public Collider {
public:
    // Scene fields: "center", "radius", and those of every collider.
    void Serialize(Archive& a) override;
    ColliderGeometry geometry() const override;

    const Vector3& center() const { return mCenter; }
    void center(const Vector3& c);
    float radius() const { return mRadius; }
    void radius(float r);

private:
    Vector3 mCenter{0, 0, 0};
    float mRadius = 0.5f;
};

}  // namespace Quorvane::Engine
