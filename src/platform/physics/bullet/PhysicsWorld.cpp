// The Bullet side of the physics. Every Bullet type of the engine stays in this file.
//
// Layout in Bullet:
// - a Rigidbody is one btRigidBody; its solid colliders are its shape (the collider's own shape
//   when it has one, so Bullet's sweep against tunnelling applies, else a compound of them);
// - a static solid collider and every trigger collider are btCollisionObjects of their own;
//   triggers riding on a body are kinematic objects placed from the scene before each step;
// - a pair filter applies the layer matrix and the rule that at least one side has a body.
// Triggers report from the contact manifolds (points with distance < 0) collected at the end of
// each internal tick; behaviours hear of them only after stepSimulation has returned.
#include "platform/physics/bullet/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btShapeHull.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace Quorvane::Engine {

QV_REGISTER_SYSTEM(20, [](const EngineOptions&) { return std::make_unique<PhysicsWorld>(); });

namespace {

constexpr float kMinExtent = 1e-3f;  // shapes are never thinner than this
constexpr int kMaxHullPoints = 48;   // meshes with more points get a simplified hull
// A body slower than this for 2 s sleeps. Bullet's own values: a pile of bodies jitters just
// above anything much lower and never rests (quorvane_physbench shows it).
constexpr float kSleepLinear = 0.8f;     // m/s
constexpr float kSleepAngular = 1.0f;    // rad/s
constexpr float kSweepThreshold = 0.5f;  // sweep a step's motion beyond this share of the body's thickness
constexpr float kSweepRadius = 0.8f;     // with a sphere this share of the body's thickness
// Bodies that come into the world inside each other (a burst of copies from one point) pass
// out of each other for this long instead of being shot apart: the push would cost the solver
// dearly and fling them about. Those still inside each other then collide as usual.
constexpr double kSpawnGrace = 0.25;  // s
// Pairs are the pair filter's to decide; these groups only keep Bullet's sweeps of fast bodies
// off the triggers, which they would test and then ignore.
constexpr int kTriggerGroup = btBroadphaseProxy::SensorTrigger;
constexpr int kBodyMask = btBroadphaseProxy::AllFilter & ~btBroadphaseProxy::SensorTrigger;

btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
Vector3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quaternion ToGlm(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }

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

// What a Bullet collision object stands for; its user pointer.
struct ObjectTag {
    PhysicsBodyData* body = nullptr;          // its own body, or the body a trigger rides on
    PhysicsColliderData* collider = nullptr;  // the collider, for an object of one collider
    uint32_t layers = 0;                      // a bit for each layer of the colliders in it
    bool trigger = false;
    bool dynamic = false;  // moved by the simulation
};

}  // namespace

struct PhysicsColliderData {
    PhysicsWorld::Impl* world = nullptr;
    Collider* collider = nullptr;
    uint64_t id = 0;
    PhysicsBodyData* owner = nullptr;  // as last placed
    bool placed = false;
    bool built = false;
    bool trigger = false;
    int layer = 0;
    uint64_t version = 0;
    Vector3 scale{1, 1, 1};
    Vector3 center{0, 0, 0};
    Matrix4 placedMatrix{1.f};  // world matrix (own object) or the matrix up to the body's object
    float minHalfExtent = 0;
    std::unique_ptr<btCollisionShape> shape;    // user pointer: this
    std::unique_ptr<btCollisionObject> object;  // own object: static solids and all triggers
    ObjectTag tag;
};

struct PhysicsBodyData {
    Rigidbody* rb = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;        // when the body has other than one solid collider
    btTransform offset = btTransform::getIdentity();  // the Bullet frame in the object's frame
    btTransform offsetInverse = btTransform::getIdentity();
    btTransform lastFrame = btTransform::getIdentity();  // the Bullet frame as last put into the scene
    ObjectTag tag;
    bool dirty = true;
    bool shaped = false;  // has had solid colliders in the world
    bool inWorld = false;
    // Settings as they went into Bullet.
    float mass = 1, drag = -1, angularDrag = -1;
    bool kinematic = false, continuous = true, gravity = true;
    // The object's transform as last seen, to notice game code moving it.
    Vector3 position{0, 0, 0};
    Quaternion rotation{1, 0, 0, 0};
    // Bullet sweeps convex shapes only; the parts of a compound are swept here, each from its
    // own centre with its own layer.
    struct SweepPart {
        btTransform frame;  // in the body's frame
        float threshold, radius;
        uint32_t layers;
    };
    std::vector<SweepPart> sweepParts;
    btTransform stepStart = btTransform::getIdentity();
    // A kinematic body's path: from where the scene had it a frame earlier to where it has it now.
    btTransform pathFrom = btTransform::getIdentity(), pathTo = btTransform::getIdentity();
    double pathFromTime = 0, pathToTime = 0;
};

namespace {

const ObjectTag* TagOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr;
}
const ObjectTag* TagOf(const btBroadphaseProxy* p) {
    return TagOf(static_cast<const btCollisionObject*>(p->m_clientObject));
}

// The collider behind a contact or ray hit: a compound's child by index, else the object's shape.
PhysicsColliderData* ColliderAt(const btCollisionObject* o, int index) {
    const btCollisionShape* s = o ? o->getCollisionShape() : nullptr;
    if (!s) return nullptr;
    if (s->isCompound()) {
        auto* c = static_cast<const btCompoundShape*>(s);
        if (index < 0 || index >= c->getNumChildShapes()) return nullptr;
        s = c->getChildShape(index);
    }
    return static_cast<PhysicsColliderData*>(s->getUserPointer());
}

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

// Whether two convex shapes overlap, margins and all. When they are apart, `axis` gets the
// direction from the first towards the second, where GJK found them closest.
bool ConvexOverlap(const btConvexShape& s0, const btTransform& t0, const btConvexShape& s1, const btTransform& t1,
                   const btVector3& guess, btVector3* axis = nullptr) {
    btGjkEpaSolver2::sResults r;
    // Without their margins, which lie round the shapes: apart when the cores are further.
    if (btGjkEpaSolver2::Distance(&s0, t0, &s1, t1, -guess, r)) {
        const btVector3 d = r.witnesses[1] - r.witnesses[0];
        if (axis && !d.fuzzyZero()) *axis = d.normalized();
        return r.distance < s0.getMargin() + s1.getMargin();
    }
    return r.status == btGjkEpaSolver2::sResults::Penetrating;  // else GJK gave up: about touching
}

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

int gWorlds = 0;

// The broadphase pairs objects by boxes grown to spare it work as things move, so many of its
// pairs are a few centimetres apart. Those whose own boxes (contact distance included) do not
// meet cannot touch: their old contacts go and the shapes are not tested.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const btBroadphaseProxy* p0 = pair.m_pProxy0;
    const btBroadphaseProxy* p1 = pair.m_pProxy1;
    if (!TestAabbAgainstAabb2(p0->m_aabbMin, p0->m_aabbMax, p1->m_aabbMin, p1->m_aabbMax)) {
        if (pair.m_algorithm) {
            btManifoldArray manifolds;
            pair.m_algorithm->getAllContactManifolds(manifolds);
            for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
        }
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1);
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                  int, int);

}  // namespace

struct PhysicsWorld::Impl {
    struct PairFilter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            const ObjectTag* a = TagOf(p0);
            const ObjectTag* b = TagOf(p1);
            return a && b && impl->Allowed(*a, *b) && !impl->Parting(*a, *b);
        }
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    std::vector<std::unique_ptr<OverlapAlgorithm::CreateFunc>> overlapFuncs;

    Vector3 gravity{0.f, -9.81f, 0.f};
    std::array<uint32_t, 32> matrix{};
    bool filterDirty = false;

    std::vector<std::unique_ptr<PhysicsColliderData>> colliders;
    std::vector<std::unique_ptr<PhysicsBodyData>> bodies;
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;
    struct Hull {
        std::weak_ptr<const Mesh> mesh;
        std::vector<btVector3> points;
    };
    std::unordered_map<uint64_t, Hull> hulls;
    uint64_t nextId = 1;
    double clock = 0;  // physics time: the steps run so far
    // During a sync: whether a step follows, and when and over what time the scene last moved.
    bool stepping = false;
    double sampleTime = 0, frameTime = 0;

    // Bodies come into the world inside each other, each pair until the physics time given.
    std::map<std::pair<const PhysicsBodyData*, const PhysicsBodyData*>, double> parting;

    std::map<PairKey, Pair> pairs;                   // trigger pairs touching after the last step
    std::map<PairKey, Pair> found;                   // gathered during a step
    std::vector<TriggerEvent> pending;               // ends from colliders leaving the world
    std::vector<Ref<Behaviour>> listeners;           // the handlers of the reports being delivered
    std::vector<TriggerEvent> exits, enters, stays;  // a step's reports, kept for their storage

    Impl() {
        filter.impl = this;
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
        matrix.fill(~0u);
        for (auto& row : matrix) row &= ~(1u << Physics::kUILayer);
        matrix[Physics::kUILayer] = 0;
        world.setGravity(ToBt(gravity));
        world.getPairCache()->setOverlapFilterCallback(&filter);
        world.setInternalTickCallback(&Impl::PreTick, this, true);
        world.setInternalTickCallback(&Impl::PostTick, this, false);
        dispatcher.setNearCallback(&NearCallback);
        world.setForceUpdateAllAabbs(false);  // sleeping and static objects keep their boxes
        gContactAddedCallback = &ContactAdded;
        gCompoundChildShapePairCallback = &ChildPairAllowed;
        gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
        ++gWorlds;
    }

    ~Impl() {
        // Components still registered are alive (a destroyed one leaves first); cut them loose.
        for (auto& b : bodies) {
            if (b->inWorld) world.removeRigidBody(b->body.get());
            b->rb->mBody = nullptr;
            b->rb->mWorld = nullptr;
        }
        for (auto& c : colliders) {
            if (c->object) world.removeCollisionObject(c->object.get());
            c->collider->mData = nullptr;
            c->collider->mWorld = nullptr;
        }
        bodies.clear();
        colliders.clear();
        if (--gWorlds == 0) {
            gContactAddedCallback = nullptr;
            gCompoundChildShapePairCallback = nullptr;
            gCompoundCompoundChildShapePairCallback = nullptr;
        }
    }

    // ---- filtering ----

    bool LayersMeet(uint32_t a, uint32_t b) const {
        for (int l = 0; a; ++l, a >>= 1)
            if ((a & 1u) && (matrix[static_cast<size_t>(l)] & b)) return true;
        return false;
    }

    bool Allowed(const ObjectTag& a, const ObjectTag& b) const {
        if (a.body && a.body == b.body) return false;                            // parts of one body
        if (!a.body && !b.body) return false;                                    // nothing here can move
        if (!a.trigger && !b.trigger && !a.dynamic && !b.dynamic) return false;  // kinematic against static
        return LayersMeet(a.layers, b.layers);
    }

    // ---- bodies that came in inside each other ----

    using BodyPair = std::pair<const PhysicsBodyData*, const PhysicsBodyData*>;
    static BodyPair Ordered(const PhysicsBodyData* a, const PhysicsBodyData* b) {
        return a < b ? BodyPair{a, b} : BodyPair{b, a};
    }

    bool Parting(const ObjectTag& a, const ObjectTag& b) const {
        if (parting.empty() || a.trigger || b.trigger || !a.body || !b.body) return false;
        return parting.count(Ordered(a.body, b.body)) > 0;
    }

    // Before a body first enters the world with a shape: the moving bodies it appears inside.
    void NoteSpawnOverlaps(PhysicsBodyData& b) {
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
    void AgeParting() {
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
                world.getPairCache()->addOverlappingPair(a->body->getBroadphaseHandle(),
                                                         b->body->getBroadphaseHandle());
    }

    void ForgetParting(const PhysicsBodyData& b) {
        std::erase_if(parting, [&](const auto& kv) { return kv.first.first == &b || kv.first.second == &b; });
    }

    // ---- shapes ----

    const std::vector<btVector3>& HullPoints(const std::shared_ptr<const Mesh>& mesh) {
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

    void RetireShape(PhysicsColliderData& cd) {
        if (!cd.shape) return;
        cd.shape->setUserPointer(nullptr);
        retiredShapes.push_back(std::move(cd.shape));
    }

    void BuildShape(PhysicsColliderData& cd, const Vector3& scale) {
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

    // ---- placing colliders ----

    PhysicsBodyData* FindOwner(const Collider& c) const {
        for (const Transform* t = &c.transform(); t; t = t->parent())
            for (auto& comp : t->gameObject().components())
                if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->mBody && rb->IsAlive()) return rb->mBody;
        return nullptr;
    }

    static btTransform ColliderFrame(const PhysicsColliderData& cd, const Matrix4& world) {
        Vector3 p = Vector3(world * Vector4(cd.center, 1.f));
        return btTransform(ToBt(cd.collider->transform().rotation()), ToBt(p));
    }

    // Wakes the bodies around an object that moves away or leaves, so nothing sleeps in the air.
    void WakeAround(const btCollisionObject& o) {
        struct Waker : btBroadphaseAabbCallback {
            bool process(const btBroadphaseProxy* p) override {
                auto* co = static_cast<btCollisionObject*>(p->m_clientObject);
                if (auto* rb = btRigidBody::upcast(co); rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
                return true;
            }
        } waker;
        btVector3 lo, hi;
        o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
        btVector3 pad(0.05f, 0.05f, 0.05f);
        broadphase.aabbTest(lo - pad, hi + pad, waker);
    }

    void Unplace(PhysicsColliderData& cd) {
        if (cd.object) {
            if (!cd.trigger && !cd.owner) WakeAround(*cd.object);
            world.removeCollisionObject(cd.object.get());
            cd.object.reset();
        } else if (cd.placed && cd.owner && cd.shape) {
            cd.owner->dirty = true;  // it was part of the body's shape
        }
        cd.placed = false;
    }

    void Place(PhysicsColliderData& cd, const Matrix4& m) {
        cd.placed = true;
        cd.placedMatrix = m;
        if (!cd.shape) return;
        if (cd.owner && !cd.trigger) {
            cd.owner->dirty = true;
            return;
        }
        auto obj = std::make_unique<btCollisionObject>();
        obj->setCollisionShape(cd.shape.get());
        btTransform frame = ColliderFrame(cd, m);
        obj->setWorldTransform(frame);
        obj->setInterpolationWorldTransform(frame);
        int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        if (cd.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        flags |= cd.owner ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        obj->setCollisionFlags(flags);
        // Static objects sleep like Bullet's own static bodies, and a trigger riding on a body
        // sleeps with it: pairs where nothing is awake are not tested again, and their last
        // contacts (still true, as nothing moved) keep reporting stay.
        obj->forceActivationState(cd.owner && cd.owner->body->isActive() ? ACTIVE_TAG : ISLAND_SLEEPING);
        cd.tag = ObjectTag{cd.owner, &cd, 1u << cd.layer, cd.trigger, false};
        obj->setUserPointer(&cd.tag);
        world.addCollisionObject(obj.get(), cd.trigger ? kTriggerGroup : btBroadphaseProxy::DefaultFilter,
                                 btBroadphaseProxy::AllFilter);
        if (!cd.owner) WakeAround(*obj);  // so sleeping bodies meet what appeared around them
        cd.object = std::move(obj);
    }

    void MoveObject(PhysicsColliderData& cd, const Matrix4& m) {
        btTransform frame = ColliderFrame(cd, m);
        if (!cd.owner) WakeAround(*cd.object);  // what rested on it or in it
        cd.object->setWorldTransform(frame);
        if (!cd.owner) cd.object->setInterpolationWorldTransform(frame);
        world.updateSingleAabb(cd.object.get());
        if (!cd.owner) WakeAround(*cd.object);
    }

    void SyncCollider(PhysicsColliderData& cd) {
        Collider& c = *cd.collider;
        PhysicsBodyData* owner = FindOwner(c);
        bool trigger = c.isTrigger();
        int layer = c.gameObject().layer();
        uint64_t version = c.geometryVersion();
        Vector3 scale = glm::abs(c.transform().lossyScale());
        bool own = trigger || !owner;
        Matrix4 m(1.f);
        if (own)
            m = c.transform().localToWorldMatrix();
        else if (&c.gameObject() != &owner->rb->gameObject())
            m = c.transform().MatrixTo(&owner->rb->transform());

        bool reshape = !cd.built || version != cd.version || scale != cd.scale;
        if (reshape || owner != cd.owner || trigger != cd.trigger || layer != cd.layer || !cd.placed || filterDirty) {
            Unplace(cd);
            if (reshape) {
                cd.version = version;
                cd.scale = scale;
                cd.built = true;
                BuildShape(cd, scale);
            }
            cd.owner = owner;
            cd.trigger = trigger;
            cd.layer = layer;
            Place(cd, m);
            return;
        }
        if (cd.object && cd.owner) {
            int state = cd.owner->body->isActive() ? ACTIVE_TAG : ISLAND_SLEEPING;
            if (cd.object->getActivationState() != state) cd.object->forceActivationState(state);
        }
        if (m == cd.placedMatrix) return;
        cd.placedMatrix = m;
        if (cd.object)
            MoveObject(cd, m);
        else if (owner)
            owner->dirty = true;  // moved within its body
    }

    // ---- bodies ----

    void ApplyGravity(PhysicsBodyData& b) { b.body->setGravity(b.gravity ? ToBt(gravity) : btVector3(0, 0, 0)); }

    static float Damping(float drag) { return 1.f - std::exp(-drag); }  // Bullet's damping is a share per second

    void RebuildBody(PhysicsBodyData& b) {
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        if (b.inWorld) {
            WakeAround(body);
            world.removeRigidBody(&body);
            b.inWorld = false;
        }
        std::vector<PhysicsColliderData*> solids;
        for (auto& c : colliders)
            if (c->owner == &b && c->placed && !c->trigger && c->shape) solids.push_back(c.get());

        Transform& t = rb.transform();
        b.position = t.position();
        b.rotation = t.rotation();
        btTransform objectFrame(ToBt(b.rotation), ToBt(b.position));
        btTransform toObject = objectFrame.inverse();
        auto frameIn = [&](const PhysicsColliderData& c) {
            return toObject * ColliderFrame(c, c.collider->transform().localToWorldMatrix());
        };

        std::unique_ptr<btCompoundShape> old = std::move(b.compound);
        btCollisionShape* shape = nullptr;
        float thinnest = 0;
        uint32_t layers = 0;
        for (auto* c : solids) {
            layers |= 1u << c->layer;
            thinnest = thinnest == 0 ? c->minHalfExtent : std::min(thinnest, c->minHalfExtent);
        }
        if (solids.size() == 1) {
            // The collider's own frame is the body's, so its centre is the centre of mass.
            b.offset = frameIn(*solids[0]);
            shape = solids[0]->shape.get();
        } else {
            auto compound = std::make_unique<btCompoundShape>(solids.size() > 4, static_cast<int>(solids.size()));
            // The centre of mass sits at the volume-weighted middle of the parts.
            std::vector<btTransform> frames;
            btVector3 sum(0, 0, 0);
            btScalar total = 0;
            for (auto* c : solids) {
                btTransform f = frameIn(*c);
                frames.push_back(f);
                btVector3 lo, hi;
                c->shape->getAabb(f, lo, hi);
                btVector3 e = hi - lo;
                btScalar v = std::max(e.x() * e.y() * e.z(), btScalar(1e-9));
                sum += f.getOrigin() * v;
                total += v;
            }
            btVector3 com = total > 0 ? sum / total : btVector3(0, 0, 0);
            b.offset = btTransform(btQuaternion::getIdentity(), com);
            for (size_t i = 0; i < solids.size(); ++i)
                compound->addChildShape(btTransform(frames[i].getBasis(), frames[i].getOrigin() - com),
                                        solids[i]->shape.get());
            shape = compound.get();
            b.compound = std::move(compound);
        }
        b.offsetInverse = b.offset.inverse();
        body.setCollisionShape(shape);

        b.kinematic = rb.mKinematic;
        b.mass = rb.mMass;
        b.continuous = rb.mContinuous;
        b.gravity = rb.mUseGravity;
        b.drag = rb.mDrag;
        b.angularDrag = rb.mAngularDrag;
        if (b.kinematic) {
            body.setMassProps(0, btVector3(0, 0, 0));
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            btVector3 inertia(0, 0, 0);
            if (!solids.empty()) shape->calculateLocalInertia(b.mass, inertia);
            // A body with no solid collider still turns when spun.
            if (!(inertia.x() > 0 && inertia.y() > 0 && inertia.z() > 0))
                inertia.setValue(0.1f * b.mass, 0.1f * b.mass, 0.1f * b.mass);
            body.setMassProps(b.mass, inertia);
        }
        int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setCollisionFlags(flags);
        if (b.kinematic)
            body.forceActivationState(DISABLE_DEACTIVATION);
        else if (body.getActivationState() == DISABLE_DEACTIVATION)
            body.forceActivationState(ACTIVE_TAG);

        btTransform frame = objectFrame * b.offset;
        body.setCenterOfMassTransform(frame);        // also the inertia tensor
        body.setInterpolationWorldTransform(frame);  // a kinematic body would take the jump here for speed
        b.lastFrame = frame;
        b.pathFrom = b.pathTo = frame;
        b.pathFromTime = b.pathToTime = 0;
        body.setDamping(Damping(b.drag), Damping(b.angularDrag));
        body.setSleepingThresholds(kSleepLinear, kSleepAngular);

        b.sweepParts.clear();
        body.setCcdMotionThreshold(0);
        if (!b.kinematic && b.continuous && thinnest > 0) {
            if (solids.size() == 1) {
                body.setCcdMotionThreshold(kSweepThreshold * thinnest);
                body.setCcdSweptSphereRadius(kSweepRadius * thinnest);
            } else {
                for (int i = 0; i < b.compound->getNumChildShapes(); ++i) {
                    float t = solids[static_cast<size_t>(i)]->minHalfExtent;
                    b.sweepParts.push_back({b.compound->getChildTransform(i), kSweepThreshold * t, kSweepRadius * t,
                                            1u << solids[static_cast<size_t>(i)]->layer});
                }
            }
        }

        b.tag = ObjectTag{&b, nullptr, layers, false, !b.kinematic};
        body.setUserPointer(&b.tag);
        if (!b.shaped && !solids.empty() && !b.kinematic) NoteSpawnOverlaps(b);
        b.shaped = b.shaped || !solids.empty();
        world.addRigidBody(&body, btBroadphaseProxy::DefaultFilter, kBodyMask);
        b.inWorld = true;
        ApplyGravity(b);
        body.activate(true);
        b.dirty = false;
    }

    void SyncBody(PhysicsBodyData& b) {
        Rigidbody& rb = *b.rb;
        if (rb.mKinematic != b.kinematic || rb.mMass != b.mass || rb.mContinuous != b.continuous || filterDirty)
            b.dirty = true;
        if (b.dirty) {
            RebuildBody(b);
            return;
        }
        btRigidBody& body = *b.body;
        if (rb.mUseGravity != b.gravity) {
            b.gravity = rb.mUseGravity;
            ApplyGravity(b);
            body.activate(true);
        }
        if (rb.mDrag != b.drag || rb.mAngularDrag != b.angularDrag) {
            b.drag = rb.mDrag;
            b.angularDrag = rb.mAngularDrag;
            body.setDamping(Damping(b.drag), Damping(b.angularDrag));
        }
        Transform& t = rb.transform();
        Vector3 p = t.position();
        Quaternion q = t.rotation();
        if (b.kinematic) {
            if (!stepping) return;  // queries see it where the last step left it
            // Game code moves it once a frame, at another rate than the steps. Bullet takes a
            // kinematic body's velocity from each step's move, so the body follows the frames'
            // path in physics time, one frame behind: even moves, and what rests on it is carried.
            if (p != b.position || q != b.rotation) {
                b.position = p;
                b.rotation = q;
                b.pathFrom = b.pathTo;
                b.pathFromTime = std::max(b.pathToTime, sampleTime - frameTime);  // a start from rest takes a frame
                b.pathTo = btTransform(ToBt(q), ToBt(p)) * b.offset;
                b.pathToTime = sampleTime;
            }
            double span = b.pathToTime - b.pathFromTime;
            btScalar f = span > 1e-9
                             ? static_cast<btScalar>(std::clamp((clock - frameTime - b.pathFromTime) / span, 0.0, 1.0))
                             : 1;
            btTransform frame = b.pathTo;
            if (f < 1) {
                frame.setOrigin(b.pathFrom.getOrigin().lerp(b.pathTo.getOrigin(), f));
                frame.setRotation(b.pathFrom.getRotation().slerp(b.pathTo.getRotation(), f));
            }
            if (frame == body.getWorldTransform()) return;
            body.setWorldTransform(frame);
            b.lastFrame = frame;
            world.updateSingleAabb(&body);
            return;
        }
        if (p == b.position && q == b.rotation) return;
        // Game code moved the object: the body jumps there, keeping its velocity.
        b.position = p;
        b.rotation = q;
        btTransform frame = btTransform(ToBt(q), ToBt(p)) * b.offset;
        body.setCenterOfMassTransform(frame);
        body.activate(true);
        b.lastFrame = frame;
        world.updateSingleAabb(&body);
    }

    void Sync(bool step = false) {
        stepping = step;
        // Game code moved things during the previous frame, at its time.
        frameTime = EngineCore::HasCurrent() ? EngineCore::Current().deltaTime() : 0.0;
        sampleTime = EngineCore::HasCurrent() ? EngineCore::Current().time() - frameTime : clock;
        for (auto& c : colliders) SyncCollider(*c);
        for (auto& b : bodies) SyncBody(*b);
        filterDirty = false;
        retiredShapes.clear();
    }

    void ClampSpin(PhysicsBodyData& b) {
        btVector3 w = b.body->getAngularVelocity();
        float limit = b.rb->mMaxAngularVelocity;
        btScalar len = w.length();
        if (len > limit && len > 0) b.body->setAngularVelocity(w * (limit / len));
    }

    // The moved bodies back into the scene.
    void SyncOut() {
        for (auto& bp : bodies) {
            PhysicsBodyData& b = *bp;
            if (!b.inWorld || b.kinematic) continue;
            const btTransform& now = b.body->getWorldTransform();
            if (now == b.lastFrame) continue;
            b.lastFrame = now;
            btTransform objectFrame = now * b.offsetInverse;
            Transform& t = b.rb->transform();
            t.position(ToGlm(objectFrame.getOrigin()));
            t.rotation(ToGlm(objectFrame.getRotation()));
            b.position = t.position();
            b.rotation = t.rotation();
            ClampSpin(b);
        }
    }

    // ---- inside Bullet's step ----

    static void PreTick(btDynamicsWorld* w, btScalar) {
        auto* self = static_cast<Impl*>(w->getWorldUserInfo());
        for (auto& b : self->bodies)
            if (!b->sweepParts.empty() && b->inWorld) b->stepStart = b->body->getWorldTransform();
    }

    static void PostTick(btDynamicsWorld* w, btScalar) {
        auto* self = static_cast<Impl*>(w->getWorldUserInfo());
        self->SweepCompounds();
        self->CollectTriggerPairs();
    }

    struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
        const Impl* impl;
        const btCollisionObject* me;
        ObjectTag part;  // the swept part, with its own layer
        btScalar allowed;
        SweepCallback(const Impl* i, const btCollisionObject* m, uint32_t layers, const btVector3& from,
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
            btVector3 n = normalInWorldSpace
                              ? r.m_hitNormalLocal
                              : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            // Motion away from the surface, or grazing it, is no hit.
            if (n.dot(m_convexToWorld - m_convexFromWorld) >= -allowed) return 1;
            // A compound on the other side answers part by part.
            if (auto* c =
                    ColliderAt(r.m_hitCollisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1))
                if (!impl->LayersMeet(part.layers, 1u << c->layer)) return 1;
            return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
        }
    };

    // Holds a fast compound body where the first of its parts would meet something, as Bullet
    // does for convex bodies; the contact itself is solved in the next step.
    void SweepCompounds() {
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

    void CollectTriggerPairs() {
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            // Most are solid pairs; the flags sit in the objects, the tags a step further.
            if (m->getNumContacts() == 0 ||
                (m->getBody0()->hasContactResponse() && m->getBody1()->hasContactResponse()))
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
                found.try_emplace(PairKey{c0->id, c1->id}, Pair{c0, c1});
            }
        }
    }

    // ---- trigger reports ----

    static GameObject* BodyObject(const PhysicsColliderData& c) {
        if (!c.owner) return nullptr;
        GameObject* go = &c.owner->rb->gameObject();
        return go == &c.collider->gameObject() ? nullptr : go;
    }

    static TriggerEvent MakeEvent(TriggerKind kind, const Pair& p) {
        return {kind, p.a->collider, p.b->collider, BodyObject(*p.a), BodyObject(*p.b)};
    }

    // The handlers of both objects, gathered before any of them runs: a handler may destroy or
    // switch off the others (the Refs notice), or add behaviours (they hear from the next report).
    // The list lives on `listeners` as a stack, so a report from inside a handler keeps its own.
    void Notify(GameObject* first, GameObject* second, Collider& other, TriggerKind kind) {
        const size_t start = listeners.size();
        for (GameObject* go : {first, second}) {
            if (!go || !go->IsAlive() || !go->activeInHierarchy()) continue;
            for (auto& comp : go->components())
                if (comp->hearsTriggers() && comp->IsAlive())
                    listeners.emplace_back(static_cast<Behaviour*>(comp.get()));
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

    void Deliver(const TriggerEvent& e) {
        Notify(&e.a->gameObject(), e.aBody, *e.b, e.kind);
        Notify(&e.b->gameObject(), e.bBody, *e.a, e.kind);
    }

    void FlushPending() {
        // Handlers may switch more colliders off; their ends go out in the same flush.
        for (int round = 0; round < 16 && !pending.empty(); ++round) {
            std::vector<TriggerEvent> batch;
            batch.swap(pending);
            for (auto& e : batch) Deliver(e);
        }
    }

    void DropPairsOf(PhysicsColliderData& cd) {
        for (auto it = pairs.begin(); it != pairs.end();) {
            if (it->second.a == &cd || it->second.b == &cd) {
                pending.push_back(MakeEvent(TriggerKind::Exit, it->second));
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Step(float dt) {
        clock += dt;
        Sync(true);
        AgeParting();
        found.clear();
        world.stepSimulation(dt, 0);
        SyncOut();

        // Both maps are sorted by key: one walk through them tells the ends, begins and stays.
        exits.clear();
        enters.clear();
        stays.clear();
        auto was = pairs.begin();
        for (auto& [key, pair] : found) {
            for (; was != pairs.end() && was->first < key; ++was)
                exits.push_back(MakeEvent(TriggerKind::Exit, was->second));
            if (was != pairs.end() && was->first == key) {
                stays.push_back(MakeEvent(TriggerKind::Stay, pair));
                ++was;
            } else {
                enters.push_back(MakeEvent(TriggerKind::Enter, pair));
            }
        }
        for (; was != pairs.end(); ++was) exits.push_back(MakeEvent(TriggerKind::Exit, was->second));
        pairs.swap(found);
        found.clear();

        FlushPending();
        // Each list is taken out before its reports go: a handler that steps the world refills it.
        for (auto* list : {&exits, &enters, &stays}) {
            std::vector<TriggerEvent> batch;
            batch.swap(*list);
            for (auto& e : batch) Deliver(e);
            batch.clear();
            if (list->empty()) list->swap(batch);  // its storage serves the next step
        }
        FlushPending();
    }

    // ---- queries ----

    struct RayCallback : btCollisionWorld::RayResultCallback {
        uint32_t mask;
        bool triggers;
        PhysicsColliderData* best = nullptr;
        btVector3 normal{0, 0, 0};
        RayCallback(uint32_t m, bool t) : mask(m), triggers(t) {}
        bool needsCollision(btBroadphaseProxy* p) const override {
            const ObjectTag* tag = TagOf(p);
            return tag && (triggers || !tag->trigger) && (tag->layers & mask);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            PhysicsColliderData* cd = ColliderAt(r.m_collisionObject, index);
            // A compound's parts each answer for their own layer.
            if (!cd || (cd->trigger && !triggers) || !(mask & (1u << cd->layer))) return m_closestHitFraction;
            if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            best = cd;
            normal = normalInWorldSpace ? r.m_hitNormalLocal
                                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return m_closestHitFraction;
        }
    };

    bool Raycast(const Ray& ray, RaycastHit& hit, int layerMask, bool includeTriggers) {
        Sync();
        Vector3 dir = ray.direction;
        float len = glm::length(dir);
        if (!(len > 0) || !std::isfinite(len) || !std::isfinite(ray.origin.x + ray.origin.y + ray.origin.z))
            return false;
        dir /= len;
        world.updateAabbs();
        // "Unlimited" reaches just past everything there is, which keeps Bullet's casts precise.
        btVector3 lo, hi;
        broadphase.getBroadphaseAabb(lo, hi);
        float reach = 1.f;
        for (int i = 0; i < 8; ++i) {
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
        hit.distance = cb.m_closestHitFraction * reach;
        hit.point = ray.origin + dir * hit.distance;
        btScalar nl = cb.normal.length();
        hit.normal = nl > 0 ? ToGlm(cb.normal / nl) : -dir;
        return true;
    }
};

namespace {

bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* c0 = static_cast<const PhysicsColliderData*>(s0->getUserPointer());
    auto* c1 = static_cast<const PhysicsColliderData*>(s1->getUserPointer());
    if (!c0 || !c1) return true;
    return c0->world->LayersMeet(1u << c0->layer, 1u << c1->layer);
}

// The surfaces of the two colliders in contact decide its friction and bounce.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                  int, int) {
    auto* c0 = static_cast<const PhysicsColliderData*>(w0->getCollisionShape()->getUserPointer());
    auto* c1 = static_cast<const PhysicsColliderData*>(w1->getCollisionShape()->getUserPointer());
    const PhysicsMaterial& m0 = c0 ? c0->collider->surface() : PhysicsMaterial::Default();
    const PhysicsMaterial& m1 = c1 ? c1->collider->surface() : PhysicsMaterial::Default();
    cp.m_combinedFriction = PhysicsMaterial::Combine(m0.friction, m0.frictionCombine, m1.friction, m1.frictionCombine);
    cp.m_combinedRestitution =
        PhysicsMaterial::Combine(m0.bounciness, m0.bounceCombine, m1.bounciness, m1.bounceCombine);
    return true;
}

}  // namespace

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld() : mImpl(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Current() {
    return EngineCore::HasCurrent() ? EngineCore::Current().GetSystem<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::FixedStep(float dt) { mImpl->Step(dt); }

void PhysicsWorld::EndFrame() { mImpl->FlushPending(); }

void PhysicsWorld::Sync() { mImpl->Sync(); }

void PhysicsWorld::Add(Collider& c) {
    if (c.mData) return;
    auto cd = std::make_unique<PhysicsColliderData>();
    cd->world = mImpl.get();
    cd->collider = &c;
    cd->id = mImpl->nextId++;
    c.mWorld = this;
    c.mData = cd.get();
    mImpl->colliders.push_back(std::move(cd));
}

void PhysicsWorld::Remove(Collider& c) {
    PhysicsColliderData* cd = c.mData;
    if (!cd) return;
    Impl& w = *mImpl;
    w.DropPairsOf(*cd);
    w.Unplace(*cd);
    w.RetireShape(*cd);
    std::erase_if(w.colliders, [cd](auto& p) { return p.get() == cd; });
    c.mData = nullptr;
    c.mWorld = nullptr;
}

void PhysicsWorld::Add(Rigidbody& rb) {
    if (rb.mBody) return;
    auto b = std::make_unique<PhysicsBodyData>();
    b->rb = &rb;
    b->compound = std::make_unique<btCompoundShape>(false, 0);
    float m = rb.mKinematic ? 0.f : rb.mMass;
    btRigidBody::btRigidBodyConstructionInfo info(m, nullptr, b->compound.get(),
                                                  btVector3(0.1f * m, 0.1f * m, 0.1f * m));
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setFlags(b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);  // each body's gravity is set here
    b->body->setLinearVelocity(ToBt(rb.mVelocity));
    b->body->setAngularVelocity(ToBt(rb.mAngularVelocity));
    b->tag = ObjectTag{b.get(), nullptr, 0, false, !rb.mKinematic};
    b->body->setUserPointer(&b->tag);
    rb.mWorld = this;
    rb.mBody = b.get();
    mImpl->bodies.push_back(std::move(b));
}

void PhysicsWorld::Remove(Rigidbody& rb) {
    PhysicsBodyData* b = rb.mBody;
    if (!b) return;
    Impl& w = *mImpl;
    rb.mVelocity = ToGlm(b->body->getLinearVelocity());
    rb.mAngularVelocity = ToGlm(b->body->getAngularVelocity());
    // Its colliders fall back to static (or to a body further up) at the next sync.
    for (auto& c : w.colliders)
        if (c->owner == b) {
            w.Unplace(*c);
            c->owner = nullptr;
        }
    if (b->inWorld) {
        w.WakeAround(*b->body);
        w.world.removeRigidBody(b->body.get());
    }
    w.ForgetParting(*b);
    std::erase_if(w.bodies, [b](auto& p) { return p.get() == b; });
    rb.mBody = nullptr;
    rb.mWorld = nullptr;
}

Vector3 PhysicsWorld::Velocity(const Rigidbody& rb) const { return ToGlm(rb.mBody->body->getLinearVelocity()); }

void PhysicsWorld::Velocity(Rigidbody& rb, const Vector3& v) {
    rb.mBody->body->setLinearVelocity(ToBt(v));
    rb.mBody->body->activate(true);
}

Vector3 PhysicsWorld::AngularVelocity(const Rigidbody& rb) const { return ToGlm(rb.mBody->body->getAngularVelocity()); }

void PhysicsWorld::AngularVelocity(Rigidbody& rb, const Vector3& w) {
    rb.mBody->body->setAngularVelocity(ToBt(w));
    mImpl->ClampSpin(*rb.mBody);
    rb.mBody->body->activate(true);
}

void PhysicsWorld::AddForce(Rigidbody& rb, const Vector3& force, ForceMode mode) {
    btRigidBody& body = *rb.mBody->body;
    btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force:
            body.applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            body.applyCentralForce(f * rb.mMass);
            break;
        case ForceMode::Impulse:
            body.applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            body.setLinearVelocity(body.getLinearVelocity() + f);
            break;
    }
    body.activate(true);
}

void PhysicsWorld::AddTorque(Rigidbody& rb, const Vector3& torque, ForceMode mode) {
    btRigidBody& body = *rb.mBody->body;
    btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force:
            body.applyTorque(t);
            break;
        case ForceMode::Acceleration:
            body.setAngularVelocity(body.getAngularVelocity() + t * Time::fixedDeltaTime());
            break;
        case ForceMode::Impulse:
            body.applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            body.setAngularVelocity(body.getAngularVelocity() + t);
            break;
    }
    mImpl->ClampSpin(*rb.mBody);
    body.activate(true);
}

bool PhysicsWorld::IsSleeping(const Rigidbody& rb) const {
    return rb.mBody->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeUp(Rigidbody& rb) { rb.mBody->body->activate(true); }

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, int layerMask, bool includeTriggers) {
    return mImpl->Raycast(ray, hit, layerMask, includeTriggers);
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a >= Physics::kLayerCount || b < 0 || b >= Physics::kLayerCount) {
        Log::Error("Layer collision " + std::to_string(a) + "/" + std::to_string(b) + ": layers are 0 to 31");
        return;
    }
    if (collide && (a == Physics::kUILayer || b == Physics::kUILayer)) {
        Log::Warning("Layer 5 (UI) never collides; the layer matrix keeps it apart");
        return;
    }
    auto& m = mImpl->matrix;
    auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
    if (collide) {
        m[ua] |= 1u << b;
        m[ub] |= 1u << a;
    } else {
        m[ua] &= ~(1u << b);
        m[ub] &= ~(1u << a);
    }
    mImpl->filterDirty = true;  // pairs already found are judged again at the next sync
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    if (a < 0 || a >= Physics::kLayerCount || b < 0 || b >= Physics::kLayerCount) return false;
    return (mImpl->matrix[static_cast<size_t>(a)] >> b) & 1u;
}

Vector3 PhysicsWorld::gravity() const { return mImpl->gravity; }

void PhysicsWorld::gravity(const Vector3& g) {
    mImpl->gravity = g;
    mImpl->world.setGravity(ToBt(g));
    for (auto& b : mImpl->bodies) {
        if (!b->inWorld) continue;
        mImpl->ApplyGravity(*b);
        b->body->activate(true);
    }
}

size_t PhysicsWorld::BodyCount() const { return mImpl->bodies.size(); }
size_t PhysicsWorld::ColliderCount() const { return mImpl->colliders.size(); }
size_t PhysicsWorld::TriggerPairCount() const { return mImpl->pairs.size(); }

}  // namespace Quorvane::Engine
