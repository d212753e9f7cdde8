/*
 * Places objects in a tree and converts between local and world space. Only local values are
 * stored; world values are worked out on each call by climbing the parents, so moving a parent
 * needs no update of its children. A transform is listed in exactly one place, its parent's
 * children or, without a parent, its scene's roots, and reparenting and reordering edit those
 * lists.
 */
#include "platform/scene/Transform.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"

namespace Quorvane::Engine {

Matrix4 Transform::localMatrix() const {
    // Read from right to left: a point is scaled, then rotated, then moved, so the offset is not
    // affected by this object's own scale or rotation.
    return glm::translate(Matrix4(1.f), mLocalPosition) * glm::mat4_cast(mLocalRotation) *
           glm::scale(Matrix4(1.f), mLocalScale);
}

Matrix4 Transform::localToWorldMatrix() const {
    Matrix4 local = localMatrix();
    return mParent ? mParent->localToWorldMatrix() * local : local;
}

Matrix4 Transform::MatrixTo(const Transform* ancestor) const {
    Matrix4 m(1.f);
    // Each step up multiplies the parent's matrix on the left. An ancestor that is not in the
    // chain is never met, so the result is then relative to the world.
    for (const Transform* t = this; t && t != ancestor; t = t->parent()) m = t->localMatrix() * m;
    return m;
}

Matrix4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::position() const {
    // Only the parent's matrix matters, as an object's own rotation and scale do not move its
    // origin.
    return mParent ? Vector3(mParent->localToWorldMatrix() * Vector4(mLocalPosition, 1.f)) : mLocalPosition;
}

void Transform::position(const Vector3& p) {
    // With an unrotated, unscaled parent at (10,0,0), a world position of (12,0,0) is stored as
    // (2,0,0).
    mLocalPosition = mParent ? Vector3(mParent->worldToLocalMatrix() * Vector4(p, 1.f)) : p;
}

Quaternion Transform::rotation() const { return mParent ? mParent->rotation() * mLocalRotation : mLocalRotation; }

void Transform::rotation(const Quaternion& q) {
    mLocalRotation = glm::normalize(mParent ? glm::inverse(mParent->rotation()) * q : q);
}

// Multiplies scales axis by axis and ignores rotation, so it is only approximate below a rotated
// parent with uneven scale.
Vector3 Transform::lossyScale() const { return mParent ? mParent->lossyScale() * mLocalScale : mLocalScale; }

Vector3 Transform::TransformPoint(const Vector3& p) const { return Vector3(localToWorldMatrix() * Vector4(p, 1.f)); }

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return Vector3(worldToLocalMatrix() * Vector4(p, 1.f));
}

// Rotation only: the length of the direction stays as it was, whatever the scales.
Vector3 Transform::TransformDirection(const Vector3& d) const { return rotation() * d; }

void Transform::Rotate(const Vector3& eulerDeg) { localRotation(mLocalRotation * Euler(eulerDeg)); }

Transform* Transform::root() {
    Transform* t = this;
    while (t->mParent) t = t->mParent;
    return t;
}

bool Transform::IsChildOf(const Transform* other) const {
    // Starts at this transform itself, so a transform counts as its own child; SetParent relies on
    // that to refuse itself as parent.
    for (const Transform* t = this; t; t = t->mParent)
        if (t == other) return true;
    return false;
}

void Transform::Detach() {
    if (mParent) {
        std::erase(mParent->mChildren, this);
        mParent = nullptr;
    } else if (Scene* s = mOwner->mScene) {
        std::erase(s->mRoots, mOwner);
    }
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == mParent) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    // World values depend on the old parent, so they are read before Detach.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    Detach();
    mParent = parent;
    if (parent) {
        parent->mChildren.push_back(this);
        mOwner->mScene = parent->mOwner->mScene;
    } else if (Scene* s = mOwner->mScene) {
        s->mRoots.push_back(mOwner);
    }
    // Descendants follow into the parent's scene.
    std::vector<Transform*> stack(mChildren.begin(), mChildren.end());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->mOwner->mScene = mOwner->mScene;
        stack.insert(stack.end(), t->mChildren.begin(), t->mChildren.end());
    }
    if (worldPositionStays) {
        position(wp);
        rotation(wr);
        Vector3 ps = parent ? parent->lossyScale() : Vector3(1.f);
        // Undoes the new parent's scale: a world scale of 6 under a parent of 2 becomes 3. An axis
        // where the parent is 0 cannot be divided and takes the world scale.
        mLocalScale =
            Vector3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    }
}

Transform* Transform::Find(const std::string& name) const {
    auto slash = name.find('/');
    std::string head = name.substr(0, slash);
    for (Transform* c : mChildren) {
        if (c->mOwner->name() != head) continue;
        if (slash == std::string::npos) return c;
        // When the rest of the path is not found here, the search goes on with the next child of
        // the same name.
        if (Transform* deeper = c->Find(name.substr(slash + 1))) return deeper;
    }
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    if (mParent) {
        auto it = std::find(mParent->mChildren.begin(), mParent->mChildren.end(), this);
        return static_cast<int>(it - mParent->mChildren.begin());
    }
    if (Scene* s = mOwner->mScene) {
        auto it = std::find(s->mRoots.begin(), s->mRoots.end(), mOwner);
        return static_cast<int>(it - s->mRoots.begin());
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto move = [index](auto& list, auto* item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it == list.end()) return;
        list.erase(it);
        // Clamped after the removal, when the list is one shorter: in a list of 4, index 9 becomes
        // 3, which is the end.
        int i = std::clamp(index, 0, static_cast<int>(list.size()));
        list.insert(list.begin() + i, item);
    };
    if (mParent)
        move(mParent->mChildren, this);
    else if (Scene* s = mOwner->mScene)
        move(s->mRoots, mOwner);
}

// The huge index is clamped to the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

}  // namespace Quorvane::Engine
