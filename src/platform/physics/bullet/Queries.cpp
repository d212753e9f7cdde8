// Queries of the world: ray casts.
#include <algorithm>
#include <cmath>

#include "platform/physics/Physics.h"
#include "platform/physics/bullet/PhysicsWorldImpl.h"

namespace Quorvane::Engine {

namespace {

// Keeps the closest accepted hit. Bullet calls needsCollision for each object its broadphase
// finds, then addSingleResult for hits on the shapes.
struct RayCallback : btCollisionWorld::RayResultCallback {
    uint32_t mask;
    bool triggers;
    PhysicsColliderData* best = nullptr;
    btVector3 normal{0, 0, 0};
    RayCallback(uint32_t m, bool t) : mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        const ObjectTag* tag = TagOf(p);
        // An object passes if any of its layers is in the mask; its parts are sorted out later.
        return tag && (triggers || !tag->trigger) && (tag->objectLayers & mask);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound Bullet puts the child's index in m_triangleIndex.
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        PhysicsColliderData* cd = ColliderAt(r.m_collisionObject, index);
        // A compound's parts each answer for their own object's layer.
        if (!cd || (cd->trigger && !triggers) || !(mask & (1u << cd->objectLayer))) return m_closestHitFraction;
        // Returning the old fraction leaves the ray's length alone, so solids behind a rejected
        // hit are still found.
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = cd;
        // Only the rotation applies to a normal, not the position.
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return m_closestHitFraction;
    }
};

}  // namespace

bool PhysicsWorld::Impl::Raycast(const Ray& ray, RaycastHit& hit, int layerMask, bool includeTriggers) {
    Sync();
    Vector3 dir = ray.direction;
    float len = glm::length(dir);
    // The negated test also catches NaN, and one non-finite coordinate spoils the sum. On failure
    // hit is left untouched.
    if (!(len > 0) || !std::isfinite(len) || !std::isfinite(ray.origin.x + ray.origin.y + ray.origin.z)) return false;
    dir /= len;
    // The reach below is measured from these bounds, so they must be current.
    world.updateAabbs();
    // "Unlimited" reaches just past everything there is, which keeps Bullet's casts precise.
    btVector3 lo, hi;
    broadphase.getBroadphaseAabb(lo, hi);
    float reach = 1.f;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: 5 is high x, low y, high z. Bounds of -10 to 10 seen from
        // the centre give a reach of about 18.3.
        Vector3 corner{(i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z()};
        reach = std::max(reach, glm::length(corner - ray.origin) + 1.f);
    }
    btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + dir * reach);
    RayCallback cb(static_cast<uint32_t>(layerMask), includeTriggers);
    world.rayTest(from, to, cb);
    if (!cb.best) return false;
    hit.collider = cb.best->collider;
    hit.gameObject = &hit.collider->gameObject();
    hit.rigidbody = cb.best->owner ? cb.best->owner->rb : nullptr;
    // The fraction is of the whole reach: 0.25 of 20 is 5.
    hit.distance = cb.m_closestHitFraction * reach;
    hit.point = ray.origin + dir * hit.distance;
    btScalar nl = cb.normal.length();
    // A normal without length can't be normalised, so the reversed ray direction stands in.
    hit.normal = nl > 0 ? ToGlm(cb.normal / nl) : -dir;
    return true;
}

}  // namespace Quorvane::Engine
