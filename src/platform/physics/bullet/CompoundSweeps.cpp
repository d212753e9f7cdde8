// Keeping fast bodies from passing through things: Bullet's sweep for one shape, ours for compounds.
#include <algorithm>

#include "platform/physics/bullet/PhysicsWorldImpl.h"

namespace Quorvane::Engine {

namespace {

constexpr float kSweepThreshold = 0.5f;  // sweep a step's motion beyond this share of the body's thickness
constexpr float kSweepRadius = 0.8f;     // with a sphere this share of the body's thickness

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    const PhysicsWorld::Impl* impl;
    const btCollisionObject* me;
    ObjectTag part;  // the swept part, with its own layer
    btScalar allowed;
    SweepCallback(const PhysicsWorld::Impl* i, const btCollisionObject* m, uint32_t layers, const btVector3& from,
                  const btVector3& to, btScalar a)
        : ClosestConvexResultCallback(from, to), impl(i), me(m), allowed(a) {
        part = *TagOf(m);
        part.layers = layers;
    }
    bool needsCollision(btBroadphaseProxy* p) const override {
        auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        if (o == me || !o->hasContactResponse()) return false;
        const ObjectTag* other = TagOf(o);
        return other && impl->Allowed(part, *other);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Motion away from the surface, or grazing it, is no hit.
        if (n.dot(m_convexToWorld - m_convexFromWorld) >= -allowed) return 1;
        // A compound on the other side answers part by part.
        if (auto* c = ColliderAt(r.m_hitCollisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1))
            if (!impl->LayersMeet(part.layers, 1u << c->layer)) return 1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

}  // namespace

// A body of one shape is swept by Bullet; the parts of a compound each by a sphere of their own.
void PhysicsWorld::Impl::SetUpSweeps(PhysicsBodyData& b, const Solids& solids) {
    float thinnest = 0;
    for (auto* c : solids) thinnest = thinnest == 0 ? c->minHalfExtent : std::min(thinnest, c->minHalfExtent);
    btRigidBody& body = *b.body;
    b.sweepParts.clear();
    body.setCcdMotionThreshold(0);
    if (b.kinematic || !b.continuous || !(thinnest > 0)) return;
    if (solids.size() == 1) {
        body.setCcdMotionThreshold(kSweepThreshold * thinnest);
        body.setCcdSweptSphereRadius(kSweepRadius * thinnest);
        return;
    }
    for (int i = 0; i < b.compound->getNumChildShapes(); ++i) {
        float t = solids[static_cast<size_t>(i)]->minHalfExtent;
        b.sweepParts.push_back({b.compound->getChildTransform(i), kSweepThreshold * t, kSweepRadius * t,
                                1u << solids[static_cast<size_t>(i)]->layer});
    }
}

// Before each internal tick: where the swept bodies start from.
void PhysicsWorld::Impl::NoteSweepStarts() {
    for (auto& b : bodies)
        if (!b->sweepParts.empty() && b->inWorld) b->stepStart = b->body->getWorldTransform();
}

// Holds a fast compound body where the first of its parts would meet something, as Bullet
// does for convex bodies; the contact itself is solved in the next step.
void PhysicsWorld::Impl::SweepCompounds() {
    for (auto& bp : bodies) {
        PhysicsBodyData& b = *bp;
        if (b.sweepParts.empty() || !b.inWorld || !b.body->isActive()) continue;
        btTransform now = b.body->getWorldTransform();
        btScalar first = 1;
        for (auto& part : b.sweepParts) {
            btVector3 from = (b.stepStart * part.frame).getOrigin();
            btVector3 to = (now * part.frame).getOrigin();
            if ((to - from).length2() <= part.threshold * part.threshold) continue;
            SweepCallback cb(this, b.body.get(), part.layers, from, to,
                             world.getDispatchInfo().m_allowedCcdPenetration);
            btSphereShape sphere(part.radius);
            world.convexSweepTest(&sphere, btTransform(now.getBasis(), from), btTransform(now.getBasis(), to), cb);
            if (cb.hasHit()) first = std::min(first, cb.m_closestHitFraction);
        }
        if (first >= 1) continue;
        now.setOrigin(b.stepStart.getOrigin().lerp(now.getOrigin(), first));
        b.body->setWorldTransform(now);
        b.body->setInterpolationWorldTransform(now);
    }
}

}  // namespace Quorvane::Engine
