#pragma once
// A capsule collider: a centre, a radius, a height from end to end and the axis it lies along.
#include "platform/physics/Collider.h"

namespace Quorvane::Engine {

class CapsuleCollider : public Collider {
public:
    // Scene fields: "center", "radius", "height", "direction" (0 x, 1 y, 2 z), and those of
    // every collider.
    void Serialize(Archive& a) override;
    ColliderGeometry geometry() const override;

    const Vector3& center() const { return mCenter; }
    void center(const Vector3& c);
    float radius() const { return mRadius; }
    void radius(float r);
    float height() const { return mHeight; }
    void height(float h);
    int direction() const { return mDirection; }
    void direction(int axis);

private:
    Vector3 mCenter{0, 0, 0};
    float mRadius = 0.5f;
    float mHeight = 2.f;
    int mDirection = 1;
};

}  // namespace Quorvane::Engine
