#pragma once
// A convex collider around a mesh: by default the mesh of the MeshRenderer on the same object,
// taken when the collider enters the world; sharedMesh() sets another one.
#include "platform/Collider.h"

namespace Quorvane::Engine {

class MeshCollider : public Collider {
public:
    ColliderGeometry geometry() const override;
    // Also changes when the renderer gets another mesh.
    uint64_t geometryVersion() const override;

    // The mesh in use: the one given, else the renderer's.
    std::shared_ptr<const Mesh> sharedMesh() const;
    void sharedMesh(std::shared_ptr<const Mesh> m);

private:
    std::shared_ptr<const Mesh> mMesh;
};

}  // namespace Quorvane::Engine
