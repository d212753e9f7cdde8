#pragma once
// A box collider: a centre and a size in the object's local space.
#include "platform/physics/Collider.h"

namespace Quorvane::Engine {

class BoxCollider : public Collider {
public:
    // Scene fields: "center", "size", and those of every collider.
    void Serialize(Archive& a) override;
    ColliderGeometry geometry() const override;

    const Vector3& center() const { return mCenter; }
    void center(const Vector3& c);
    const Vector3& size() const { return mSize; }
    void size(const Vector3& s);

private:
    Vector3 mCenter{0, 0, 0};
    Vector3 mSize{1, 1, 1};
};

}  // namespace Quorvane::Engine
