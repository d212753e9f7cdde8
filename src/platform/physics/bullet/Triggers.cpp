// Trigger pairs: the overlap test that finds them, gathering them each tick, and their reports.
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "platform/physics/bullet/PhysicsWorldImpl.h"

namespace Quorvane::Engine {

namespace {

// Whether a point of the hull (margin aside) lies inside the box: then the two overlap for sure.
// Cheaper than the search when they overlap deeply, as a trigger the size of its fruit does with
// the fruits heaped about it.
bool PointInside(const btBoxShape& box, const btTransform& boxFrame, const btConvexHullShape& hull,
                 const btTransform& frame) {
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btTransform toBox = boxFrame.inverseTimes(frame);
    const btVector3 scale = hull.getLocalScaling();
    const btVector3* points = hull.getUnscaledPoints();
    for (int i = 0; i < hull.getNumPoints(); ++i) {
        const btVector3 q = toBox(points[i] * scale);
        if (std::abs(q.x()) <= half.x() && std::abs(q.y()) <= half.y() && std::abs(q.z()) <= half.z()) return true;
    }
    return false;
}

bool BoxHoldsHullPoint(const btConvexShape& s0, const btTransform& t0, const btConvexShape& s1, const btTransform& t1) {
    const int k0 = s0.getShapeType(), k1 = s1.getShapeType();
    if (k0 == BOX_SHAPE_PROXYTYPE && k1 == CONVEX_HULL_SHAPE_PROXYTYPE)
        return PointInside(static_cast<const btBoxShape&>(s0), t0, static_cast<const btConvexHullShape&>(s1), t1);
    if (k1 == BOX_SHAPE_PROXYTYPE && k0 == CONVEX_HULL_SHAPE_PROXYTYPE)
        return PointInside(static_cast<const btBoxShape&>(s1), t1, static_cast<const btConvexHullShape&>(s0), t0);
    return false;
}

// A pair with a trigger on a side only needs to know whether the two overlap: GJK alone tells,
// without the depth search and the contact patch that a solid pair takes. An overlap leaves one
// point below zero in the manifold, which is all the trigger reports read.
class OverlapAlgorithm : public btActivatingCollisionAlgorithm {
public:
    OverlapAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                     const btCollisionObjectWrapper* b)
        : btActivatingCollisionAlgorithm(ci, a, b) {}
    ~OverlapAlgorithm() override {
        if (mManifold) m_dispatcher->releaseManifold(mManifold);
    }

    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                          btManifoldResult* out) override {
        if (!mManifold) mManifold = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
        out->setPersistentManifold(mManifold);
        mManifold->clearManifold();
        auto* s0 = static_cast<const btConvexShape*>(a->getCollisionShape());
        auto* s1 = static_cast<const btConvexShape*>(b->getCollisionShape());
        const btTransform& t0 = a->getWorldTransform();
        const btTransform& t1 = b->getWorldTransform();
        // Pairs mostly stay as they were: the axis that parted them last time often still does.
        if (mApart) {
            const btVector3 far0 = t0 * s0->localGetSupportingVertex(mAxis * t0.getBasis());
            const btVector3 near1 = t1 * s1->localGetSupportingVertex(-mAxis * t1.getBasis());
            if (mAxis.dot(near1 - far0) > 0) return;
        }
        if (BoxHoldsHullPoint(*s0, t0, *s1, t1)) {
            mApart = false;
            Touch(t0, t1, out);
            return;
        }
        const btVector3 guess = mAxis.fuzzyZero() ? t1.getOrigin() - t0.getOrigin() : mAxis;
        mAxis.setZero();
        mApart = !ConvexOverlap(*s0, t0, *s1, t1, guess, &mAxis);
        if (mApart) return;
        Touch(t0, t1, out);
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (mManifold) manifolds.push_back(mManifold);
    }

    // Takes the pairs of two shape types where a trigger is on a side; the others go to Bullet's own.
    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithmCreateFunc* solid = nullptr;
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* a,
                                                       const btCollisionObjectWrapper* b) override {
            if (a->getCollisionObject()->hasContactResponse() && b->getCollisionObject()->hasContactResponse())
                return solid->CreateCollisionAlgorithm(ci, a, b);
            void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(OverlapAlgorithm));
            return new (mem) OverlapAlgorithm(ci, a, b);
        }
    };

private:
    static void Touch(const btTransform& t0, const btTransform& t1, btManifoldResult* out) {
        btVector3 n = t0.getOrigin() - t1.getOrigin();
        n = n.fuzzyZero() ? btVector3(0, 1, 0) : n.normalized();
        out->addContactPoint(n, t1.getOrigin(), -kOverlapDepth);
    }

    static constexpr btScalar kOverlapDepth = 1e-3f;
    btPersistentManifold* mManifold = nullptr;
    btVector3 mAxis{0, 0, 0};  // from the first shape towards the second, when they were last apart
    bool mApart = false;
};

enum class TriggerKind { Enter, Stay, Exit };

struct TriggerEvent {
    TriggerKind kind;
    Collider* a;
    Collider* b;
    GameObject* aBody;  // the objects of their bodies, when not their own
    GameObject* bBody;
};

struct PairKey {
    uint64_t a, b;
    auto operator<=>(const PairKey&) const = default;
};
struct Pair {
    PhysicsColliderData* a;  // the trigger (the lower id when both are)
    PhysicsColliderData* b;
};

// These three run for every report of every step, so they are inline.
inline GameObject* BodyObject(const PhysicsColliderData& c) {
    if (!c.owner) return nullptr;
    GameObject* go = &c.owner->rb->gameObject();
    return go == &c.collider->gameObject() ? nullptr : go;
}

inline TriggerEvent MakeEvent(TriggerKind kind, const Pair& p) {
    return {kind, p.a->collider, p.b->collider, BodyObject(*p.a), BodyObject(*p.b)};
}

// The handlers of both objects, gathered before any of them runs: a handler may destroy or
// switch off the others (the Refs notice), or add behaviours (they hear from the next report).
// The list lives on `listeners` as a stack, so a report from inside a handler keeps its own.
void Notify(std::vector<Ref<Behaviour>>& listeners, GameObject* first, GameObject* second, Collider& other,
            TriggerKind kind) {
    const size_t start = listeners.size();
    for (GameObject* go : {first, second}) {
        if (!go || !go->IsAlive() || !go->activeInHierarchy()) continue;
        for (auto& comp : go->components())
            if (comp->hearsTriggers() && comp->IsAlive()) listeners.emplace_back(static_cast<Behaviour*>(comp.get()));
    }
    for (size_t i = start; i < listeners.size(); ++i) {
        Behaviour* b = listeners[i].get();
        if (!b || !b->isActiveAndEnabled()) continue;
        switch (kind) {
            case TriggerKind::Enter:
                EngineCore::SafeCall(*b, "OnTriggerEnter", [&] { b->OnTriggerEnter(other); });
                break;
            case TriggerKind::Stay:
                EngineCore::SafeCall(*b, "OnTriggerStay", [&] { b->OnTriggerStay(other); });
                break;
            case TriggerKind::Exit:
                EngineCore::SafeCall(*b, "OnTriggerExit", [&] { b->OnTriggerExit(other); });
                break;
        }
    }
    listeners.resize(start);
}

inline void Deliver(std::vector<Ref<Behaviour>>& listeners, const TriggerEvent& e) {
    Notify(listeners, &e.a->gameObject(), e.aBody, *e.b, e.kind);
    Notify(listeners, &e.b->gameObject(), e.bBody, *e.a, e.kind);
}

}  // namespace

// The pairs and reports of the world; their types are this file's alone.
struct TriggerBook {
    std::map<PairKey, Pair> pairs;                   // trigger pairs touching after the last step
    std::map<PairKey, Pair> found;                   // gathered during a step
    std::vector<TriggerEvent> pending;               // ends from colliders leaving the world
    std::vector<Ref<Behaviour>> listeners;           // the handlers of the reports being delivered
    std::vector<TriggerEvent> exits, enters, stays;  // a step's reports, kept for their storage
};

void TriggerBookDeleter::operator()(TriggerBook* book) const { delete book; }

TriggerBookPtr MakeTriggerBook() { return TriggerBookPtr(new TriggerBook); }

size_t PhysicsWorld::Impl::TriggerPairCount() const { return triggers->pairs.size(); }

// ---- finding the pairs ----

void PhysicsWorld::Impl::UseOverlapTestForTriggers() {
    // The shapes colliders make, but for the pairs Bullet settles in closed form anyway.
    const int types[] = {BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE,
                         CONVEX_HULL_SHAPE_PROXYTYPE};
    for (int t0 : types)
        for (int t1 : types) {
            const bool closed = t0 != CONVEX_HULL_SHAPE_PROXYTYPE && t1 != CONVEX_HULL_SHAPE_PROXYTYPE &&
                                t0 != CAPSULE_SHAPE_PROXYTYPE && t1 != CAPSULE_SHAPE_PROXYTYPE;
            if (closed) continue;
            auto f = std::make_unique<OverlapAlgorithm::CreateFunc>();
            f->solid = config.getCollisionAlgorithmCreateFunc(t0, t1);
            dispatcher.registerCollisionCreateFunc(t0, t1, f.get());
            overlapFuncs.push_back(std::move(f));
        }
}

void PhysicsWorld::Impl::ClearFoundPairs() { triggers->found.clear(); }

void PhysicsWorld::Impl::CollectTriggerPairs() {
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        // Most are solid pairs; the flags sit in the objects, the tags a step further.
        if (m->getNumContacts() == 0 || (m->getBody0()->hasContactResponse() && m->getBody1()->hasContactResponse()))
            continue;
        const ObjectTag* t0 = TagOf(m->getBody0());
        const ObjectTag* t1 = TagOf(m->getBody1());
        if (!t0 || !t1 || (!t0->trigger && !t1->trigger)) continue;
        if (!Allowed(*t0, *t1)) continue;
        const PhysicsColliderData* last0 = nullptr;
        const PhysicsColliderData* last1 = nullptr;
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            if (pt.getDistance() >= 0) continue;
            PhysicsColliderData* c0 = ColliderAt(m->getBody0(), pt.m_index0);
            PhysicsColliderData* c1 = ColliderAt(m->getBody1(), pt.m_index1);
            if (c0 == last0 && c1 == last1) continue;  // the points of one pair mostly come together
            last0 = c0;
            last1 = c1;
            if (!c0 || !c1 || c0 == c1 || (!c0->trigger && !c1->trigger)) continue;
            if (!LayersMeet(1u << c0->layer, 1u << c1->layer)) continue;
            if (!c0->trigger || (c1->trigger && c1->id < c0->id)) std::swap(c0, c1);
            triggers->found.try_emplace(PairKey{c0->id, c1->id}, Pair{c0, c1});
        }
    }
}

// ---- reports ----

// After a step: the pairs found against those of the step before, and the reports of the change.
void PhysicsWorld::Impl::ReportTriggers() {
    TriggerBook& t = *triggers;
    // Both maps are sorted by key: one walk through them tells the ends, begins and stays.
    t.exits.clear();
    t.enters.clear();
    t.stays.clear();
    auto was = t.pairs.begin();
    for (auto& [key, pair] : t.found) {
        for (; was != t.pairs.end() && was->first < key; ++was)
            t.exits.push_back(MakeEvent(TriggerKind::Exit, was->second));
        if (was != t.pairs.end() && was->first == key) {
            t.stays.push_back(MakeEvent(TriggerKind::Stay, pair));
            ++was;
        } else {
            t.enters.push_back(MakeEvent(TriggerKind::Enter, pair));
        }
    }
    for (; was != t.pairs.end(); ++was) t.exits.push_back(MakeEvent(TriggerKind::Exit, was->second));
    t.pairs.swap(t.found);
    t.found.clear();

    FlushPending();
    // Each list is taken out before its reports go: a handler that steps the world refills it.
    for (auto* list : {&t.exits, &t.enters, &t.stays}) {
        std::vector<TriggerEvent> batch;
        batch.swap(*list);
        for (auto& e : batch) Deliver(t.listeners, e);
        batch.clear();
        if (list->empty()) list->swap(batch);  // its storage serves the next step
    }
    FlushPending();
}

void PhysicsWorld::Impl::FlushPending() {
    TriggerBook& t = *triggers;
    // Handlers may switch more colliders off; their ends go out in the same flush.
    for (int round = 0; round < 16 && !t.pending.empty(); ++round) {
        std::vector<TriggerEvent> batch;
        batch.swap(t.pending);
        for (auto& e : batch) Deliver(t.listeners, e);
    }
}

// A collider leaving the world ends its pairs; the ends go out at the next flush.
void PhysicsWorld::Impl::DropPairsOf(PhysicsColliderData& cd) {
    TriggerBook& t = *triggers;
    for (auto it = t.pairs.begin(); it != t.pairs.end();) {
        if (it->second.a == &cd || it->second.b == &cd) {
            t.pending.push_back(MakeEvent(TriggerKind::Exit, it->second));
            it = t.pairs.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Quorvane::Engine
