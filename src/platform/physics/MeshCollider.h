#pragma once
// A convex collider around a mesh: by default the mesh of the MeshRenderer on the same object,
// taken when the collider enters the world; sharedMesh() sets another one.
#include <string>
#include <vector>

#include "platform/physics/Collider.h"

namespace Quorvane::Engine {

class MeshCollider : public Collider {
public:
    // Scene fields: "parts", child objects (names or paths as Transform::Find takes them) whose
    // renderers' meshes join the object's own in one hull, as they sit under it: a body drawn in
    // several pieces collides as one convex shape. The pieces are read once, when the hull is
    // first needed. And those of every collider.
    void Serialize(Archive& a) override;
    ColliderGeometry geometry() const override;
    // Also changes when the renderer gets another mesh.
    uint64_t geometryVersion() const override;

    // The mesh in use: the one given, else the pieces' or the renderer's.
    std::shared_ptr<const Mesh> sharedMesh() const;
    void sharedMesh(std::shared_ptr<const Mesh> m);

private:
    std::shared_ptr<const Mesh> PartsMesh() const;

    std::shared_ptr<const Mesh> mMesh;
    std::vector<std::string> mParts;
    mutable std::shared_ptr<const Mesh> mPartsMesh;
};

}  // namespace Quorvane::Engine
