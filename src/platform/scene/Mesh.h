#pragma once
// Triangle meshes generated in code. Positions, normals and UVs per vertex; three indices a
// triangle, counter-clockwise seen from outside.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace Quorvane::Engine {

struct Mesh {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<uint32_t> indices;
    Bounds bounds;    // local space
    uint64_t id = 0;  // unique per mesh, for GPU caches
    // How far the flat triangles stray from the round surface they stand for, at most (local
    // units; 0 for shapes that are flat anyway).
    float outlineError = 0;
    // The same round primitive with fewer segments, finest first, for the renderer to draw where
    // it is small on screen: a far cloud needs no three thousand triangles, and software drawing
    // pays for every triangle, however few pixels it covers.
    std::vector<std::shared_ptr<const Mesh>> coarser;

    // The coarsest of this mesh and its coarser levels whose outline strays at most `mostPixels`
    // from the round shape, drawn at `pixelsPerUnit` screen pixels per local unit.
    const Mesh& Level(float pixelsPerUnit, float mostPixels = 1.f) const;

    void RecalculateBounds();
    void Finish();  // bounds and id after building

    // Centred on the origin, unit sized unless given.
    static std::shared_ptr<const Mesh> Box(const Vector3& size = {1, 1, 1});
    static std::shared_ptr<const Mesh> Sphere(float radius = 0.5f, int segments = 32, int rings = 20);
    // The top of a sphere, open beneath, centred on the sphere's centre: the rows of
    // Sphere(radius, segments, rings) down to the first at least `height` below the top. A hill
    // whose lower part would lie under the ground.
    static std::shared_ptr<const Mesh> Dome(float radius, float height, int segments = 32, int rings = 20);
    static std::shared_ptr<const Mesh> Cylinder(float radius = 0.5f, float height = 1.f, int segments = 32);
    static std::shared_ptr<const Mesh> Capsule(float radius = 0.5f, float height = 2.f, int segments = 24,
                                               int rings = 8);
    static std::shared_ptr<const Mesh> Cone(float radius = 0.5f, float height = 1.f, int segments = 32);
    static std::shared_ptr<const Mesh> Torus(float radius = 0.5f, float tube = 0.15f, int segments = 32,
                                             int sides = 16);
    static std::shared_ptr<const Mesh> Plane(float width = 10.f, float depth = 10.f, int divisions = 1);
    // By primitive name ("box", "sphere", ...) with the same defaults; none for an unknown name.
    static std::shared_ptr<const Mesh> Primitive(const std::string& name);
};

}  // namespace Quorvane::Engine
