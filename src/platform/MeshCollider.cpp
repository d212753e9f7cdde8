/*
 * Gives the collision side a convex mesh, the collider's own or else the renderer's, with a
 * version number that tells when it changed.
 */
#include "platform/MeshCollider.h"

#include "platform/MeshRenderer.h"
#include "platform/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(MeshCollider);

ColliderGeometry MeshCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::ConvexMesh;
    g.mesh = sharedMesh();
    return g;
}

uint64_t MeshCollider::geometryVersion() const {
    auto m = sharedMesh();
    // Base version 3 and mesh id 7 give 3 * 2^32 + 7; no mesh counts as 0.
    return (Collider::geometryVersion() << 32) ^ (m ? m->id : 0);
}

std::shared_ptr<const Mesh> MeshCollider::sharedMesh() const {
    if (mMesh) return mMesh;
    if (auto* r = GetComponent<MeshRenderer>()) return r->mesh();
    return nullptr;
}

void MeshCollider::sharedMesh(std::shared_ptr<const Mesh> m) {
    mMesh = std::move(m);
    GeometryChanged();
}

}  // namespace Quorvane::Engine
