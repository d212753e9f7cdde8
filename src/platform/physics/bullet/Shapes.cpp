// Collider shapes in Bullet: boxes, spheres, capsules, and the convex hulls of meshes.
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>
#include <vector>

#include <BulletCollision/CollisionShapes/btShapeHull.h>

#include "platform/base/Log.h"
#include "platform/physics/bullet/PhysicsWorldImpl.h"

namespace Quorvane::Engine {

namespace {

constexpr float kMinExtent = 1e-3f;  // shapes are never thinner than this
constexpr int kMaxHullPoints = 48;   // meshes with more points get a simplified hull

struct PointHash {
    size_t operator()(const std::array<float, 3>& p) const {
        size_t h = 0;
        for (float f : p) h = h * 1000003u ^ std::hash<float>{}(f);
        return h;
    }
};

// The points furthest out in `directions` directions spread evenly over the sphere, each once.
std::vector<btVector3> SupportPoints(const std::vector<btVector3>& points, int directions) {
    std::vector<btVector3> out;
    std::vector<bool> taken(points.size(), false);
    for (int i = 0; i < directions; ++i) {
        const float z = 1.f - (2.f * static_cast<float>(i) + 1.f) / static_cast<float>(directions);
        const float r = std::sqrt(std::max(0.f, 1.f - z * z));
        const float a = 2.39996323f * static_cast<float>(i);  // the golden angle
        const btVector3 d(r * std::cos(a), r * std::sin(a), z);
        btScalar dot;
        const auto best = static_cast<size_t>(d.maxDot(points.data(), static_cast<long>(points.size()), dot));
        if (!taken[best]) out.push_back(points[best]);
        taken[best] = true;
    }
    return out;
}

// A hull of at most kMaxHullPoints points spread as evenly as the directions find them: more
// directions until the next step would give too many.
std::vector<btVector3> EvenHull(const std::vector<btVector3>& points) {
    std::vector<btVector3> best;
    for (int n = kMaxHullPoints; n <= 32 * kMaxHullPoints; n += n / 2) {
        std::vector<btVector3> found = SupportPoints(points, n);
        if (static_cast<int>(found.size()) > kMaxHullPoints) break;
        best = std::move(found);
    }
    return best;
}

float MinComponent(const btVector3& v) { return std::min({v.x(), v.y(), v.z()}); }

}  // namespace

const std::vector<btVector3>& PhysicsWorld::Impl::HullPoints(const std::shared_ptr<const Mesh>& mesh) {
    if (mesh->id) {
        auto it = hulls.find(mesh->id);
        if (it != hulls.end() && !it->second.mesh.expired()) return it->second.points;
        if (hulls.size() > 64) std::erase_if(hulls, [](auto& kv) { return kv.second.mesh.expired(); });
    }
    // The points once each, in their first order (+ 0 makes -0 and 0 one point); a mesh
    // joined from pieces has thousands.
    std::vector<btVector3> unique;
    std::unordered_set<std::array<float, 3>, PointHash> seen;
    for (const Vector3& p : mesh->positions) {
        if (seen.insert({p.x + 0.f, p.y + 0.f, p.z + 0.f}).second) unique.push_back(ToBt(p));
        if (unique.size() > 65536) break;  // past any mesh of this game; the simplified hull needs no more
    }
    Hull h{mesh, {}};
    if (static_cast<int>(unique.size()) > kMaxHullPoints) {
        btConvexHullShape full(&unique[0].x(), static_cast<int>(unique.size()), sizeof(btVector3));
        full.setMargin(0);
        btShapeHull simple(&full);
        simple.buildHull(0);
        h.points.assign(simple.getVertexPointer(), simple.getVertexPointer() + simple.numVertices());
        // Its few fixed directions suit round shapes; a long one comes out coarse.
        if (static_cast<int>(h.points.size()) < kMaxHullPoints / 2) h.points = EvenHull(unique);
    } else {
        h.points = std::move(unique);
    }
    auto& slot = hulls[mesh->id];
    slot = std::move(h);
    return slot.points;
}

void PhysicsWorld::Impl::RetireShape(PhysicsColliderData& cd) {
    if (!cd.shape) return;
    cd.shape->setUserPointer(nullptr);
    retiredShapes.push_back(std::move(cd.shape));
}

void PhysicsWorld::Impl::BuildShape(PhysicsColliderData& cd, const Vector3& scale) {
    RetireShape(cd);
    ColliderGeometry g = cd.collider->geometry();
    cd.center = g.center;
    std::unique_ptr<btCollisionShape> shape;
    auto maxOf = [](float a, float b) { return std::max(a, b); };
    switch (g.kind) {
        case ColliderGeometry::Kind::Box: {
            Vector3 half = glm::max(glm::abs(g.size * scale) * 0.5f, Vector3(kMinExtent));
            shape = std::make_unique<btBoxShape>(ToBt(half));
            break;
        }
        case ColliderGeometry::Kind::Sphere: {
            float r = std::max(g.radius * maxOf(scale.x, maxOf(scale.y, scale.z)), kMinExtent);
            shape = std::make_unique<btSphereShape>(r);
            break;
        }
        case ColliderGeometry::Kind::Capsule: {
            int axis = std::clamp(g.direction, 0, 2);
            float radial = 0;
            for (int i = 0; i < 3; ++i)
                if (i != axis) radial = std::max(radial, scale[i]);
            float r = std::max(g.radius * radial, kMinExtent);
            float middle = std::max(g.height * scale[axis] - 2.f * r, 0.f);
            if (axis == 0)
                shape = std::make_unique<btCapsuleShapeX>(r, middle);
            else if (axis == 1)
                shape = std::make_unique<btCapsuleShape>(r, middle);
            else
                shape = std::make_unique<btCapsuleShapeZ>(r, middle);
            break;
        }
        case ColliderGeometry::Kind::ConvexMesh: {
            if (!g.mesh || g.mesh->positions.empty()) {
                Log::Warning("Mesh collider on \"" + cd.collider->gameObject().name() +
                             "\" has no mesh (no renderer with a mesh on its object); it collides with nothing");
                return;
            }
            const auto& pts = HullPoints(g.mesh);
            auto hull =
                std::make_unique<btConvexHullShape>(&pts[0].x(), static_cast<int>(pts.size()), sizeof(btVector3));
            hull->setLocalScaling(ToBt(glm::max(scale, Vector3(kMinExtent))));
            btVector3 lo, hi;
            hull->getAabb(btTransform::getIdentity(), lo, hi);
            hull->setSafeMargin((hi - lo) * 0.5f, 0.05f);  // the hull's margin lies outside it: keep it thin
            shape = std::move(hull);
            break;
        }
    }
    btVector3 lo, hi;
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    cd.minHalfExtent = MinComponent((hi - lo) * 0.5f);
    shape->setUserPointer(&cd);
    cd.shape = std::move(shape);
}

}  // namespace Quorvane::Engine
