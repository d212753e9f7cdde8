// Bodies that come into the world inside each other: which pairs part quietly, and for how long.
#include <vector>

#include "platform/physics/bullet/PhysicsWorldImpl.h"

namespace Quorvane::Engine {

namespace {

// Bodies that come into the world inside each other (a burst of copies from one point) pass
// out of each other for this long instead of being shot apart: the push would cost the solver
// dearly and fling them about. Those still inside each other then collide as usual.
constexpr double kSpawnGrace = 0.25;  // s

}  // namespace

// Before a body first enters the world with a shape: the moving bodies it appears inside.
void PhysicsWorld::Impl::NoteSpawnOverlaps(PhysicsBodyData& b) {
    struct Finder : btBroadphaseAabbCallback {
        std::vector<PhysicsBodyData*> found;
        bool process(const btBroadphaseProxy* p) override {
            const ObjectTag* t = TagOf(static_cast<const btCollisionObject*>(p->m_clientObject));
            if (t && t->body && t->dynamic && !t->trigger) found.push_back(t->body);
            return true;
        }
    } finder;
    const btCollisionShape& shape = *b.body->getCollisionShape();
    const btTransform& frame = b.body->getWorldTransform();
    btVector3 lo, hi;
    shape.getAabb(frame, lo, hi);
    broadphase.aabbTest(lo, hi, finder);
    for (PhysicsBodyData* other : finder.found) {
        if (other == &b || !Allowed(b.tag, other->tag)) continue;
        const btCollisionShape& os = *other->body->getCollisionShape();
        // A compound answers by its box; it is rare among the bodies that come in bursts.
        if (shape.isConvex() && os.isConvex() &&
            !ConvexOverlap(static_cast<const btConvexShape&>(shape), frame, static_cast<const btConvexShape&>(os),
                           other->body->getWorldTransform(),
                           other->body->getWorldTransform().getOrigin() - frame.getOrigin()))
            continue;
        parting[Ordered(&b, other)] = clock + kSpawnGrace;
    }
}

// Pairs past their time, or apart already, collide again from this step: paired by hand, as
// the broadphase may have asked about them for the last time.
void PhysicsWorld::Impl::AgeParting() {
    std::vector<BodyPair> due;
    std::erase_if(parting, [&](const auto& kv) {
        const auto [a, b] = kv.first;
        btVector3 lo0, hi0, lo1, hi1;
        a->body->getCollisionShape()->getAabb(a->body->getWorldTransform(), lo0, hi0);
        b->body->getCollisionShape()->getAabb(b->body->getWorldTransform(), lo1, hi1);
        if (clock < kv.second && TestAabbAgainstAabb2(lo0, hi0, lo1, hi1)) return false;
        due.push_back(kv.first);
        return true;
    });
    for (auto [a, b] : due)
        if (a->inWorld && b->inWorld)
            world.getPairCache()->addOverlappingPair(a->body->getBroadphaseHandle(), b->body->getBroadphaseHandle());
}

void PhysicsWorld::Impl::ForgetParting(const PhysicsBodyData& b) {
    std::erase_if(parting, [&](const auto& kv) { return kv.first.first == &b || kv.first.second == &b; });
}

}  // namespace Quorvane::Engine
