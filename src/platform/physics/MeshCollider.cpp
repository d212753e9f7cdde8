/*
 * Chooses the mesh whose convex hull the physics world uses, and joins the meshes of several child
 * objects into one when parts are named. geometry() and geometryVersion() both go through
 * sharedMesh(), so even a version query can build the joined mesh. That mesh is cached in
 * mPartsMesh until a scene read brings new parts, and shared between colliders through a static
 * map.
 */
#include "platform/physics/MeshCollider.h"

#include <map>

#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/scene/Archive.h"
#include "platform/scene/MeshSource.h"
#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(MeshCollider);

void MeshCollider::Serialize(Archive& a) {
    Collider::Serialize(a);
    a.Field("parts", mParts);
    if (a.IsReading() && a.Has("parts")) {
        mPartsMesh.reset();
        GeometryChanged();
    }
}

ColliderGeometry MeshCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::ConvexMesh;
    g.mesh = sharedMesh();
    return g;
}

uint64_t MeshCollider::geometryVersion() const {
    auto m = sharedMesh();
    // Own version 3 and mesh id 7 give (3 << 32) ^ 7 = 12884901895. The id makes the result change
    // when the renderer swaps its mesh, without a GeometryChanged() here.
    return (Collider::geometryVersion() << 32) ^ (m ? m->id : 0);
}

std::shared_ptr<const Mesh> MeshCollider::sharedMesh() const {
    if (mMesh) return mMesh;
    if (!mParts.empty()) return PartsMesh();
    if (auto* r = GetComponent<IMeshSource>()) return r->sourceMesh();
    return nullptr;
}

void MeshCollider::sharedMesh(std::shared_ptr<const Mesh> m) {
    // Null is allowed and brings back the pieces' or the renderer's mesh.
    mMesh = std::move(m);
    GeometryChanged();
}

std::shared_ptr<const Mesh> MeshCollider::PartsMesh() const {
    if (mPartsMesh) return mPartsMesh;
    struct Piece {
        std::shared_ptr<const Mesh> mesh;
        Matrix4 m;
    };
    std::vector<Piece> pieces;
    if (auto* r = GetComponent<IMeshSource>(); r && r->sourceMesh()) pieces.push_back({r->sourceMesh(), Matrix4(1.f)});
    for (const std::string& name : mParts) {
        Transform* t = transform().Find(name);
        IMeshSource* r = t ? t->gameObject().GetComponent<IMeshSource>() : nullptr;
        if (!r || !r->sourceMesh()) {
            Log::Warning("Mesh collider on \"" + gameObject().name() + "\": no piece \"" + name + "\" with a mesh");
            continue;
        }
        // From the local values alone, so every copy of a template comes to the same bits.
        pieces.push_back({r->sourceMesh(), t->MatrixTo(&transform())});
    }
    // Copies of one template share the joined mesh, and with it the physics world's hull.
    std::string key;
    // Ids and raw matrix bytes, in piece order: another order or one differing bit in a transform
    // gives another key.
    for (const Piece& p : pieces) {
        key.append(reinterpret_cast<const char*>(&p.mesh->id), sizeof p.mesh->id);
        key.append(reinterpret_cast<const char*>(&p.m[0][0]), sizeof p.m);
    }
    // Weak pointers, so the map keeps no mesh alive; an expired entry fails lock() and the mesh is
    // joined anew.
    static std::map<std::string, std::weak_ptr<const Mesh>> shared;
    if (auto it = shared.find(key); it != shared.end())
        if (auto m = it->second.lock()) return mPartsMesh = m;
    std::erase_if(shared, [](auto& kv) { return kv.second.expired(); });
    auto joined = std::make_shared<Mesh>();
    // Only positions are copied, moved into this object's space; a convex hull needs no triangles.
    for (const Piece& p : pieces)
        for (const Vector3& v : p.mesh->positions) joined->positions.push_back(Vector3(p.m * Vector4(v, 1.f)));
    joined->Finish();
    shared[key] = joined;
    Resources::Keep(joined);
    return mPartsMesh = joined;
}

}  // namespace Quorvane::Engine
