#include "platform/scene/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

// Winding. The world is x right, y up, z ahead, and the camera shows it that way (a mirror of
// glm's right-handed arithmetic, see Camera::viewMatrix). A triangle that looks counter-clockwise
// from outside is therefore one whose glm cross product (b - a) x (c - a) points *into* the solid.
// GL culls clockwise triangles by default, which are exactly the back faces here.
//
// Texture coordinates run left to right and bottom to top as a face is seen from outside, so
// images are not mirrored.

namespace Quorvane::Engine {
namespace {
std::atomic<uint64_t> gNextMesh{1};

void Vertex(Mesh& m, const Vector3& p, const Vector3& n, const Vector2& uv) {
    m.positions.push_back(p);
    m.normals.push_back(glm::normalize(n));
    m.uvs.push_back(uv);
}

// Adds a triangle unless it has no area (the rows of a sphere that meet at a pole).
void Triangle(Mesh& m, uint32_t a, uint32_t b, uint32_t c) {
    Vector3 cr = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    if (glm::dot(cr, cr) < 1e-14f) return;
    m.indices.insert(m.indices.end(), {a, b, c});
}

// Rows of a surface of revolution, `cols + 1` vertices each (the seam is doubled for the UVs),
// row 0 at the top. Counter-clockwise from outside: down the row, then along it.
void Grid(Mesh& m, uint32_t first, int rows, int cols) {
    auto idx = [&](int r, int s) { return first + static_cast<uint32_t>(r * (cols + 1) + s); };
    for (int r = 0; r < rows; ++r)
        for (int s = 0; s < cols; ++s) {
            Triangle(m, idx(r, s), idx(r + 1, s), idx(r, s + 1));
            Triangle(m, idx(r, s + 1), idx(r + 1, s), idx(r + 1, s + 1));
        }
}

// How far a chord of a circle of `radius` strays from it, for segments of `step` radians.
float Chord(float radius, float step) { return radius * (1 - std::cos(step * 0.5f)); }

// A round primitive and its coarser levels: `build(d)` makes the shape with its segment counts
// divided by d, none below a floor; levels stop when they no longer save triangles.
template <typename Build>
std::shared_ptr<const Mesh> WithLevels(Build build) {
    std::shared_ptr<Mesh> full = build(1);
    size_t last = full->indices.size();
    for (int d = 2; d <= 16; d *= 2) {
        std::shared_ptr<Mesh> level = build(d);
        if (!level || level->indices.size() >= last) break;
        last = level->indices.size();
        level->Finish();
        full->coarser.push_back(std::move(level));
    }
    full->Finish();
    return full;
}

// A segment count divided by d, but not below `floor` (nor above the count itself).
int Divided(int count, int d, int floor) { return std::max(std::min(count, floor), count / d); }

// Side and caps of a cylinder (top == bottom), a cone (top == 0) or anything between.
std::shared_ptr<Mesh> Frustum(float bottom, float top, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    segments = std::max(3, segments);
    const float h = height * 0.5f;
    const float slope = height > 0 ? (bottom - top) / height : 0.f;
    const float step = glm::two_pi<float>() / static_cast<float>(segments);
    // Side: one column of two vertices per angle. A cone's tip takes the normal half a segment
    // on, so the shading of each face is symmetric.
    for (int s = 0; s <= segments; ++s) {
        float th = static_cast<float>(s) * step;
        float u = static_cast<float>(s) / static_cast<float>(segments);
        Vector3 dir{std::cos(th), 0, std::sin(th)};
        Vector3 tipDir = top > 0 ? dir : Vector3(std::cos(th + step * 0.5f), 0, std::sin(th + step * 0.5f));
        Vertex(*m, dir * bottom + Vector3(0, -h, 0), {dir.x, slope, dir.z}, {u, 0});
        Vertex(*m, dir * top + Vector3(0, h, 0), {tipDir.x, slope, tipDir.z}, {u, 1});
    }
    // Angles grow from +x towards +z, which is left to right seen from outside.
    for (int s = 0; s < segments; ++s) {
        uint32_t a = static_cast<uint32_t>(s * 2);
        Triangle(*m, a, a + 2, a + 1);      // bottom, next bottom, top
        Triangle(*m, a + 1, a + 2, a + 3);  // top, next bottom, next top (none at a cone's tip)
    }
    auto cap = [&](float y, float r, float ny) {
        uint32_t c = static_cast<uint32_t>(m->positions.size());
        Vertex(*m, {0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
        for (int s = 0; s <= segments; ++s) {
            float th = static_cast<float>(s) * step;
            Vertex(*m, {std::cos(th) * r, y, std::sin(th) * r}, {0, ny, 0},
                   {0.5f + 0.5f * std::cos(th), 0.5f + 0.5f * std::sin(th) * ny});
        }
        for (int s = 0; s < segments; ++s) {
            uint32_t a = c + 1 + static_cast<uint32_t>(s);
            if (ny > 0)
                Triangle(*m, c, a, a + 1);
            else
                Triangle(*m, c, a + 1, a);
        }
    };
    if (bottom > 0) cap(-h, bottom, -1);
    if (top > 0) cap(h, top, 1);
    m->outlineError = Chord(std::max(bottom, top), step);
    return m;
}
}  // namespace

const Mesh& Mesh::Level(float pixelsPerUnit, float mostPixels) const {
    const Mesh* best = this;
    for (const auto& level : coarser)
        if (level->outlineError * pixelsPerUnit <= mostPixels) best = level.get();
    return *best;
}

void Mesh::RecalculateBounds() {
    if (positions.empty()) {
        bounds = {};
        return;
    }
    Vector3 lo = positions[0], hi = positions[0];
    for (auto& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    bounds = Bounds::FromMinMax(lo, hi);
}

void Mesh::Finish() {
    RecalculateBounds();
    id = gNextMesh++;
}

std::shared_ptr<const Mesh> Mesh::Box(const Vector3& size) {
    auto m = std::make_shared<Mesh>();
    const Vector3 h = glm::abs(size) * 0.5f;
    // Each face with the direction that is "up" on it seen from outside; "right" follows.
    const Vector3 faces[6][2] = {{{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}},
                                 {{0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, 1}}};
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (auto& f : faces) {
        const Vector3 n = f[0], up = f[1], right = glm::cross(n, up);
        uint32_t base = static_cast<uint32_t>(m->positions.size());
        for (auto& c : corners)
            Vertex(*m, (n + right * c[0] + up * c[1]) * h, n, {(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
        // Bottom left, bottom right, top right, top left: counter-clockwise from outside.
        Triangle(*m, base, base + 1, base + 2);
        Triangle(*m, base, base + 2, base + 3);
    }
    m->Finish();
    return m;
}

namespace {
// A sphere from its top down to `lowest` radians from it (pi: the whole sphere), in `rings` rows.
std::shared_ptr<Mesh> SphereLevel(float radius, int segments, int rings, float lowest = glm::pi<float>()) {
    auto m = std::make_shared<Mesh>();
    for (int r = 0; r <= rings; ++r) {
        float phi = static_cast<float>(r) / static_cast<float>(rings) * lowest;
        float v = phi / glm::pi<float>();
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / static_cast<float>(segments);
            float th = u * glm::two_pi<float>();
            Vector3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
            Vertex(*m, n * radius, n, {u, 1 - v});
        }
    }
    Grid(*m, 0, rings, segments);
    // A cell's diagonal strays by about both chords together.
    m->outlineError = Chord(radius, glm::two_pi<float>() / static_cast<float>(segments)) +
                      Chord(radius, lowest / static_cast<float>(rings));
    return m;
}
}  // namespace

std::shared_ptr<const Mesh> Mesh::Sphere(float radius, int segments, int rings) {
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    return WithLevels([&](int d) -> std::shared_ptr<Mesh> {
        const int s = Divided(segments, d, 8), r = Divided(rings, d, 6);
        return SphereLevel(radius, s, r);
    });
}

std::shared_ptr<const Mesh> Mesh::Dome(float radius, float height, int segments, int rings) {
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    const float lowest = std::acos(std::clamp(1 - height / radius, -1.f, 1.f));
    // Each level is the same level of the whole sphere down to its first row at or below
    // `height`: above the ground a hill looks as the sphere would, vertex for vertex.
    return WithLevels([&](int d) -> std::shared_ptr<Mesh> {
        const int r = Divided(rings, d, 6);
        const float step = glm::pi<float>() / static_cast<float>(r);
        const int rows = std::clamp(static_cast<int>(std::ceil(lowest / step - 1e-3f)), 1, r);
        return SphereLevel(radius, Divided(segments, d, 8), rows, static_cast<float>(rows) * step);
    });
}

std::shared_ptr<const Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    return WithLevels([&](int d) { return Frustum(radius, radius, height, Divided(segments, d, 8)); });
}

std::shared_ptr<const Mesh> Mesh::Cone(float radius, float height, int segments) {
    return WithLevels([&](int d) { return Frustum(radius, 0.f, height, Divided(segments, d, 8)); });
}

namespace {
std::shared_ptr<Mesh> CapsuleLevel(float radius, float height, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    const float half = std::max(0.f, height * 0.5f - radius);
    const int rows = rings * 2 + 1;  // the extra row is the straight middle
    const float length = 2 * half + glm::pi<float>() * radius;
    float arc = 0;  // distance from the top along the outline, for v
    for (int r = 0; r <= rows; ++r) {
        float phi, yOff;
        if (r <= rings) {
            phi = static_cast<float>(r) / static_cast<float>(rings) * glm::half_pi<float>();
            yOff = half;
            arc = phi * radius;
        } else {
            phi = glm::half_pi<float>() +
                  static_cast<float>(r - rings - 1) / static_cast<float>(rings) * glm::half_pi<float>();
            yOff = -half;
            arc = phi * radius + 2 * half;
        }
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / static_cast<float>(segments);
            float th = u * glm::two_pi<float>();
            Vector3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
            Vertex(*m, n * radius + Vector3(0, yOff, 0), n, {u, length > 0 ? 1 - arc / length : 0});
        }
    }
    Grid(*m, 0, rows, segments);
    m->outlineError = Chord(radius, glm::two_pi<float>() / static_cast<float>(segments)) +
                      Chord(radius, glm::half_pi<float>() / static_cast<float>(rings));
    return m;
}
}  // namespace

std::shared_ptr<const Mesh> Mesh::Capsule(float radius, float height, int segments, int rings) {
    // `height` is the whole length, caps included; `rings` rows per hemisphere.
    segments = std::max(3, segments);
    rings = std::max(1, rings);
    return WithLevels(
        [&](int d) { return CapsuleLevel(radius, height, Divided(segments, d, 8), Divided(rings, d, 2)); });
}

namespace {
std::shared_ptr<Mesh> TorusLevel(float radius, float tube, int segments, int sides) {
    auto m = std::make_shared<Mesh>();
    for (int i = 0; i <= segments; ++i) {
        float u = static_cast<float>(i) / static_cast<float>(segments);
        float a = u * glm::two_pi<float>();
        Vector3 centre{std::cos(a) * radius, 0, std::sin(a) * radius};
        for (int j = 0; j <= sides; ++j) {
            float v = static_cast<float>(j) / static_cast<float>(sides);
            float b = v * glm::two_pi<float>();
            Vector3 n{std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b)};
            Vertex(*m, centre + n * tube, n, {u, v});
        }
    }
    auto idx = [sides](int i, int j) { return static_cast<uint32_t>(i * (sides + 1) + j); };
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            Triangle(*m, idx(i, j), idx(i + 1, j), idx(i, j + 1));
            Triangle(*m, idx(i, j + 1), idx(i + 1, j), idx(i + 1, j + 1));
        }
    m->outlineError = Chord(radius + tube, glm::two_pi<float>() / static_cast<float>(segments)) +
                      Chord(tube, glm::two_pi<float>() / static_cast<float>(sides));
    return m;
}
}  // namespace

std::shared_ptr<const Mesh> Mesh::Torus(float radius, float tube, int segments, int sides) {
    // Lies flat: the ring around the y axis, `radius` to the middle of the tube.
    segments = std::max(3, segments);
    sides = std::max(3, sides);
    return WithLevels([&](int d) { return TorusLevel(radius, tube, Divided(segments, d, 8), Divided(sides, d, 8)); });
}

std::shared_ptr<const Mesh> Mesh::Plane(float width, float depth, int divisions) {
    // Faces up; u along x, v along z (ahead).
    auto m = std::make_shared<Mesh>();
    int d = std::max(1, divisions);
    for (int z = 0; z <= d; ++z)
        for (int x = 0; x <= d; ++x) {
            float u = static_cast<float>(x) / static_cast<float>(d), v = static_cast<float>(z) / static_cast<float>(d);
            Vertex(*m, {(u - 0.5f) * width, 0, (v - 0.5f) * depth}, {0, 1, 0}, {u, v});
        }
    auto idx = [d](int x, int z) { return static_cast<uint32_t>(z * (d + 1) + x); };
    for (int z = 0; z < d; ++z)
        for (int x = 0; x < d; ++x) {
            Triangle(*m, idx(x, z), idx(x + 1, z), idx(x, z + 1));
            Triangle(*m, idx(x + 1, z), idx(x + 1, z + 1), idx(x, z + 1));
        }
    m->Finish();
    return m;
}

std::shared_ptr<const Mesh> Mesh::Primitive(const std::string& name) {
    // Scene primitives get enough segments that a silhouette stays round on a full-size screen.
    if (name == "box" || name == "cube") return Box();
    if (name == "sphere") return Sphere(0.5f, 48, 32);
    if (name == "cylinder") return Cylinder(0.5f, 1.f, 48);
    if (name == "capsule") return Capsule(0.5f, 2.f, 48, 12);
    if (name == "cone") return Cone(0.5f, 1.f, 48);
    if (name == "torus") return Torus(0.5f, 0.15f, 48, 24);
    if (name == "plane") return Plane();
    return nullptr;
}

}  // namespace Quorvane::Engine
