/*
 * Builds the vertex and index lists of simple solids and hands them out as shared constant meshes.
 * Each builder fills positions, normals and uvs in step, so that one index reads all three, then
 * adds three indices per triangle, counter-clockwise seen from outside. Finish() runs last,
 * because it derives the bounds from the complete positions and gives the mesh its id. Primitive()
 * picks a builder by name and uses its default sizes.
 */
#include "platform/Mesh.h"

#include <atomic>

namespace Quorvane::Engine {
namespace {
// Counts from 1, so 0 stays free for "no mesh", which MeshCollider::geometryVersion() relies on.
// Atomic, so meshes finished on different threads do not share an id.
std::atomic<uint64_t> gNextMesh{1};
}

void Mesh::RecalculateBounds() {
    if (positions.empty()) {
        bounds = {};
        return;
    }
    // Starting from a real vertex rather than zero keeps the origin out of the box: points at x 2
    // and 5 give 2 to 5, not 0 to 5.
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
    Vector3 h = size * 0.5f;
    const Vector3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (auto& normal : n) {
        // Picks an axis that is not parallel to the normal, or the cross product would be zero:
        // the y faces use x, the others y.
        Vector3 u = std::abs(normal.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        Vector3 v = glm::cross(normal, u);
        // Each face gets its own four corners, because neighbouring faces need different normals
        // at the same point: 24 vertices and 36 indices in all.
        uint32_t base = static_cast<uint32_t>(m->positions.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto& c : corners) {
            // The product with h works per component. For size (2, 4, 6) h is (1, 2, 3), and the
            // corner (1, -1, -1) of the unit cube lands on (1, -2, -3).
            m->positions.push_back((normal + u * c[0] + v * c[1]) * h);
            m->normals.push_back(normal);
            m->uvs.push_back({(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
        }
        // Wind counter-clockwise seen from outside.
        bool ccw = glm::dot(glm::cross(u, v), normal) > 0;
        if (ccw) m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        else m->indices.insert(m->indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    m->Finish();
    return m;
}

// Walks rows from the top pole (r = 0) to the bottom one, each with segments + 1 vertices. Both
// counts must be at least 1, since they divide.
std::shared_ptr<const Mesh> Mesh::Sphere(float radius, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    for (int r = 0; r <= rings; ++r) {
        float v = static_cast<float>(r) / static_cast<float>(rings);
        float phi = v * glm::pi<float>();
        // The last column lies on the first but has u = 1 instead of 0; without it the final strip
        // would squeeze the whole texture in backwards.
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / static_cast<float>(segments);
            float th = u * glm::two_pi<float>();
            Vector3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
            m->positions.push_back(n * radius);
            m->normals.push_back(n);
            m->uvs.push_back({u, 1 - v});
        }
    }
    // Row-major index: with 8 segments a row holds 9 vertices, so (2, 3) is 21.
    auto idx = [segments](int r, int s) { return static_cast<uint32_t>(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
            m->indices.insert(m->indices.end(), {idx(r, s), idx(r, s + 1), idx(r + 1, s), idx(r, s + 1), idx(r + 1, s + 1), idx(r + 1, s)});
    m->Finish();
    return m;
}

std::shared_ptr<const Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    // The minus sign is the flag that Cone() reads, so segments must be positive here.
    return Cone(radius, height, -segments);  // a cone with both radii equal
}

std::shared_ptr<const Mesh> Mesh::Cone(float radius, float height, int segmentsSigned) {
    // Negative segments: a cylinder (top radius = radius), positive: a cone (top radius 0).
    int segments = std::abs(segmentsSigned);
    float top = segmentsSigned < 0 ? radius : 0.f;
    auto m = std::make_shared<Mesh>();
    float h = height * 0.5f;
    // Tilts the side normals up as the wall leans in: radius 1 and height 2 give 0.5, a cylinder
    // gives 0. The height must not be zero.
    float slope = (radius - top) / height;
    for (int s = 0; s <= segments; ++s) {
        float u = static_cast<float>(s) / static_cast<float>(segments);
        float th = u * glm::two_pi<float>();
        Vector3 dir{std::cos(th), 0, std::sin(th)};
        Vector3 n = glm::normalize(Vector3(dir.x, slope, dir.z));
        m->positions.push_back(dir * radius + Vector3(0, -h, 0));
        m->normals.push_back(n);
        m->uvs.push_back({u, 0});
        m->positions.push_back(dir * top + Vector3(0, h, 0));
        m->normals.push_back(n);
        m->uvs.push_back({u, 1});
    }
    for (int s = 0; s < segments; ++s) {
        uint32_t a = static_cast<uint32_t>(s * 2);
        m->indices.insert(m->indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
    auto cap = [&](float y, float r, float ny) {
        // The rim repeats the wall's positions with flat normals; sharing the vertices would round
        // off the edge in the lighting.
        uint32_t c = static_cast<uint32_t>(m->positions.size());
        m->positions.push_back({0, y, 0});
        m->normals.push_back({0, ny, 0});
        m->uvs.push_back({0.5f, 0.5f});
        for (int s = 0; s <= segments; ++s) {
            float th = static_cast<float>(s) / static_cast<float>(segments) * glm::two_pi<float>();
            m->positions.push_back({std::cos(th) * r, y, std::sin(th) * r});
            m->normals.push_back({0, ny, 0});
            m->uvs.push_back({0.5f + 0.5f * std::cos(th), 0.5f + 0.5f * std::sin(th)});
        }
        for (int s = 0; s < segments; ++s) {
            uint32_t a = c + 1 + static_cast<uint32_t>(s);
            if (ny > 0) m->indices.insert(m->indices.end(), {c, a + 1, a});
            else m->indices.insert(m->indices.end(), {c, a, a + 1});
        }
    };
    cap(-h, radius, -1);
    if (top > 0) cap(h, top, 1);
    m->Finish();
    return m;
}

std::shared_ptr<const Mesh> Mesh::Capsule(float radius, float height, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    // The height includes both domes: radius 0.5 and height 2 leave half = 0.5 for the wall.
    // Anything shorter than two radii becomes a sphere.
    float half = std::max(0.f, height * 0.5f - radius);
    // The equator appears twice, once per dome, and the strip between the two copies is the
    // straight wall. With rings = 4, rows 4 and 5 both have phi = pi/2, at +half and -half.
    int total = rings * 2 + 1;
    for (int r = 0; r <= total; ++r) {
        // Upper hemisphere rows, then lower.
        float phi;
        float yOff;
        if (r <= rings) {
            phi = static_cast<float>(r) / static_cast<float>(rings) * glm::half_pi<float>();
            yOff = half;
        } else {
            phi = glm::half_pi<float>() + static_cast<float>(r - rings - 1) / static_cast<float>(rings) * glm::half_pi<float>();
            yOff = -half;
        }
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / static_cast<float>(segments);
            float th = u * glm::two_pi<float>();
            Vector3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
            m->positions.push_back(n * radius + Vector3(0, yOff, 0));
            m->normals.push_back(n);
            m->uvs.push_back({u, static_cast<float>(r) / static_cast<float>(total)});
        }
    }
    auto idx = [segments](int r, int s) { return static_cast<uint32_t>(r * (segments + 1) + s); };
    for (int r = 0; r < total; ++r)
        for (int s = 0; s < segments; ++s)
            m->indices.insert(m->indices.end(), {idx(r, s), idx(r, s + 1), idx(r + 1, s), idx(r, s + 1), idx(r + 1, s + 1), idx(r + 1, s)});
    m->Finish();
    return m;
}

std::shared_ptr<const Mesh> Mesh::Torus(float radius, float tube, int segments, int sides) {
    auto m = std::make_shared<Mesh>();
    for (int i = 0; i <= segments; ++i) {
        float u = static_cast<float>(i) / static_cast<float>(segments);
        float a = u * glm::two_pi<float>();
        Vector3 centre{std::cos(a) * radius, 0, std::sin(a) * radius};
        for (int j = 0; j <= sides; ++j) {
            float v = static_cast<float>(j) / static_cast<float>(sides);
            float b = v * glm::two_pi<float>();
            Vector3 n{std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b)};
            m->positions.push_back(centre + n * tube);
            m->normals.push_back(n);
            m->uvs.push_back({u, v});
        }
    }
    auto idx = [sides](int i, int j) { return static_cast<uint32_t>(i * (sides + 1) + j); };
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j)
            m->indices.insert(m->indices.end(), {idx(i, j), idx(i, j + 1), idx(i + 1, j), idx(i, j + 1), idx(i + 1, j + 1), idx(i + 1, j)});
    m->Finish();
    return m;
}

std::shared_ptr<const Mesh> Mesh::Plane(float width, float depth, int divisions) {
    auto m = std::make_shared<Mesh>();
    // Zero divisions would divide by zero and negative ones yield no quads; one division gives 4
    // vertices and 2 triangles.
    int d = std::max(1, divisions);
    for (int z = 0; z <= d; ++z)
        for (int x = 0; x <= d; ++x) {
            float u = static_cast<float>(x) / static_cast<float>(d), v = static_cast<float>(z) / static_cast<float>(d);
            m->positions.push_back({(u - 0.5f) * width, 0, (v - 0.5f) * depth});
            m->normals.push_back({0, 1, 0});
            m->uvs.push_back({u, v});
        }
    auto idx = [d](int x, int z) { return static_cast<uint32_t>(z * (d + 1) + x); };
    for (int z = 0; z < d; ++z)
        for (int x = 0; x < d; ++x)
            m->indices.insert(m->indices.end(), {idx(x, z), idx(x, z + 1), idx(x + 1, z), idx(x + 1, z), idx(x, z + 1), idx(x + 1, z + 1)});
    m->Finish();
    return m;
}

std::shared_ptr<const Mesh> Mesh::Primitive(const std::string& name) {
    if (name == "box" || name == "cube") return Box();
    if (name == "sphere") return Sphere();
    if (name == "cylinder") return Cylinder();
    if (name == "capsule") return Capsule();
    if (name == "cone") return Cone();
    if (name == "torus") return Torus();
    if (name == "plane") return Plane();
    return nullptr;
}

}  // namespace Quorvane::Engine
