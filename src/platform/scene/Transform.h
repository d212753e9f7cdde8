#pragma once
// Position, rotation and scale of a game object relative to its parent, and its ordered children.
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace Quorvane::Engine {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : mOwner(&owner) {}

    GameObject& gameObject() const { return *mOwner; }

    const Vector3& localPosition() const { return mLocalPosition; }
    void localPosition(const Vector3& p) { mLocalPosition = p; }
    const Quaternion& localRotation() const { return mLocalRotation; }
    void localRotation(const Quaternion& q) { mLocalRotation = glm::normalize(q); }
    const Vector3& localScale() const { return mLocalScale; }
    void localScale(const Vector3& s) { mLocalScale = s; }

    // World space.
    Vector3 position() const;
    void position(const Vector3& p);
    Quaternion rotation() const;
    void rotation(const Quaternion& q);
    Vector3 lossyScale() const;
    Matrix4 localToWorldMatrix() const;
    // Position, rotation and scale as one matrix, relative to the parent.
    Matrix4 localMatrix() const;
    // From this transform's space to `ancestor`'s (the world's for none), from the local values
    // alone: bit-for-bit the same while neither the chain nor its locals change.
    Matrix4 MatrixTo(const Transform* ancestor) const;
    Matrix4 worldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const;
    Vector3 forward() const { return TransformDirection(kForward); }
    Vector3 up() const { return TransformDirection(kUp); }
    Vector3 right() const { return TransformDirection(kRight); }
    void Rotate(const Vector3& eulerDeg);  // in local space

    Transform* parent() const { return mParent; }
    // worldPositionStays=false keeps the local layout (position, rotation, scale) as it is.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(mChildren.size()); }
    Transform* GetChild(int i) const { return mChildren.at(static_cast<size_t>(i)); }
    const std::vector<Transform*>& children() const { return mChildren; }
    Transform* Find(const std::string& name) const;  // direct children; "a/b" walks down
    Transform* root();

    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* other) const;

private:
    friend class GameObject;
    friend class EngineCore;
    void Detach();
    GameObject* mOwner;
    Transform* mParent = nullptr;
    std::vector<Transform*> mChildren;
    Vector3 mLocalPosition{0, 0, 0};
    Quaternion mLocalRotation{1, 0, 0, 0};
    Vector3 mLocalScale{1, 1, 1};
};

}  // namespace Quorvane::Engine
