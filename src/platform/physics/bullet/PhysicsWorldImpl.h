#pragma once
// The inside of PhysicsWorld, for the files of this folder alone: the Impl and the data it keeps.
//
// Layout in Bullet:
// - a Rigidbody is one btRigidBody; its solid colliders are its shape (the collider's own shape
//   when it has one, so Bullet's sweep against tunnelling applies, else a compound of them);
// - a static solid collider and every trigger collider are btCollisionObjects of their own;
//   triggers riding on a body are kinematic objects placed from the scene before each step;
// - a pair filter applies the layer matrix and the rule that at least one side has a body.
// Triggers report from the contact manifolds (points with distance < 0) collected at the end of
// each internal tick; behaviours hear of them only after stepSimulation has returned.
//
// Filtering.cpp, SpawnOverlaps.cpp, Shapes.cpp, Placement.cpp, CompoundSweeps.cpp, Triggers.cpp
// and Queries.cpp hold a concern each, PhysicsWorld.cpp the set-up, the step and the public
// methods. The checks made for every pair and every tick are defined here, so they stay inline.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/bullet/PhysicsWorld.h"

namespace Quorvane::Engine {

// Pairs are the pair filter's to decide; these groups only keep Bullet's sweeps of fast bodies
// off the triggers, which they would test and then ignore.
constexpr int kTriggerGroup = btBroadphaseProxy::SensorTrigger;
constexpr int kBodyMask = btBroadphaseProxy::AllFilter & ~btBroadphaseProxy::SensorTrigger;

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Vector3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quaternion ToGlm(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }

// What a Bullet collision object stands for; its user pointer.
struct ObjectTag {
    PhysicsBodyData* body = nullptr;          // its own body, or the body a trigger rides on
    PhysicsColliderData* collider = nullptr;  // the collider, for an object of one collider
    uint32_t layers = 0;                      // a bit for each collision layer of the colliders in it
    uint32_t objectLayers = 0;                // and for each layer of their objects, for ray casts
    bool trigger = false;
    bool dynamic = false;  // moved by the simulation
};

struct PhysicsColliderData {
    PhysicsWorld::Impl* world = nullptr;
    Collider* collider = nullptr;
    uint64_t id = 0;
    PhysicsBodyData* owner = nullptr;  // as last placed
    bool placed = false;
    bool built = false;
    bool trigger = false;
    int layer = 0;        // the collision layer, which the matrix pairs it by
    int objectLayer = 0;  // its object's, which ray casts select by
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

inline const ObjectTag* TagOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr;
}
inline const ObjectTag* TagOf(const btBroadphaseProxy* p) {
    return TagOf(static_cast<const btCollisionObject*>(p->m_clientObject));
}

// The collider behind a contact or ray hit: a compound's child by index, else the object's shape.
inline PhysicsColliderData* ColliderAt(const btCollisionObject* o, int index) {
    const btCollisionShape* s = o ? o->getCollisionShape() : nullptr;
    if (!s) return nullptr;
    if (s->isCompound()) {
        auto* c = static_cast<const btCompoundShape*>(s);
        if (index < 0 || index >= c->getNumChildShapes()) return nullptr;
        s = c->getChildShape(index);
    }
    return static_cast<PhysicsColliderData*>(s->getUserPointer());
}

// Whether two convex shapes overlap, margins and all. When they are apart, `axis` gets the
// direction from the first towards the second, where GJK found them closest.
inline bool ConvexOverlap(const btConvexShape& s0, const btTransform& t0, const btConvexShape& s1,
                          const btTransform& t1, const btVector3& guess, btVector3* axis = nullptr) {
    btGjkEpaSolver2::sResults r;
    // Without their margins, which lie round the shapes: apart when the cores are further.
    if (btGjkEpaSolver2::Distance(&s0, t0, &s1, t1, -guess, r)) {
        const btVector3 d = r.witnesses[1] - r.witnesses[0];
        if (axis && !d.fuzzyZero()) *axis = d.normalized();
        return r.distance < s0.getMargin() + s1.getMargin();
    }
    return r.status == btGjkEpaSolver2::sResults::Penetrating;  // else GJK gave up: about touching
}

// The trigger pairs and the reports of a step. Their types stay inside Triggers.cpp: seeing every
// use of the maps and lists made of them, the compiler inlines those on the step's path.
struct TriggerBook;
struct TriggerBookDeleter {
    void operator()(TriggerBook* book) const;
};
using TriggerBookPtr = std::unique_ptr<TriggerBook, TriggerBookDeleter>;
TriggerBookPtr MakeTriggerBook();

// Bullet's pools are sized for thousands of contacts and touched whole at creation (4.4 MB).
// The worst heap here has a few hundred; past the pools Bullet falls back to the heap.
inline btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 1024;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    return info;
}

struct PhysicsWorld::Impl {
    struct PairFilter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    };

    btDefaultCollisionConfiguration config{PoolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> overlapFuncs;

    Vector3 gravity{0.f, -9.81f, 0.f};
    std::array<uint32_t, 32> matrix = DefaultLayerMatrix();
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
    using BodyPair = std::pair<const PhysicsBodyData*, const PhysicsBodyData*>;
    std::map<BodyPair, double> parting;

    TriggerBookPtr triggers = MakeTriggerBook();

    Impl();
    ~Impl();

    // ---- the step (PhysicsWorld.cpp) ----

    void Step(float dt);
    static void PreTick(btDynamicsWorld* w, btScalar);
    static void PostTick(btDynamicsWorld* w, btScalar);

    // ---- filtering (Filtering.cpp) ----

    void InstallFilters();
    static void RemoveChildFilters();
    static std::array<uint32_t, 32> DefaultLayerMatrix();
    void SetLayerCollision(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const;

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

    // ---- bodies that came in inside each other (SpawnOverlaps.cpp) ----

    static BodyPair Ordered(const PhysicsBodyData* a, const PhysicsBodyData* b) {
        return a < b ? BodyPair{a, b} : BodyPair{b, a};
    }

    bool Parting(const ObjectTag& a, const ObjectTag& b) const {
        if (parting.empty() || a.trigger || b.trigger || !a.body || !b.body) return false;
        return parting.count(Ordered(a.body, b.body)) > 0;
    }

    void NoteSpawnOverlaps(PhysicsBodyData& b);
    void AgeParting();
    void ForgetParting(const PhysicsBodyData& b);

    // ---- shapes (Shapes.cpp) ----

    const std::vector<btVector3>& HullPoints(const std::shared_ptr<const Mesh>& mesh);
    void RetireShape(PhysicsColliderData& cd);
    void BuildShape(PhysicsColliderData& cd, const Vector3& scale);

    // ---- placing colliders and bodies, and syncing them with the scene (Placement.cpp) ----

    using Solids = std::vector<PhysicsColliderData*>;

    void Sync(bool step = false);
    void SyncOut();
    void SyncCollider(PhysicsColliderData& cd);
    void SyncBody(PhysicsBodyData& b);

    PhysicsBodyData* FindOwner(const Collider& c) const;
    void WakeAround(const btCollisionObject& o);
    void WakeTouching(btCollisionObject& o);
    void Unplace(PhysicsColliderData& cd);
    void Place(PhysicsColliderData& cd, const Matrix4& m);
    void MoveObject(PhysicsColliderData& cd, const Matrix4& m);

    void RebuildBody(PhysicsBodyData& b);
    void TakeOutOfWorld(PhysicsBodyData& b);
    Solids SolidsOf(const PhysicsBodyData& b) const;
    static void ApplySettings(PhysicsBodyData& b, bool hasSolids);
    void PutIntoWorld(PhysicsBodyData& b, const Solids& solids);
    void ApplyGravity(PhysicsBodyData& b);
    void ClampSpin(PhysicsBodyData& b);

    // ---- sweeps of fast bodies, against tunnelling (CompoundSweeps.cpp) ----

    static void SetUpSweeps(PhysicsBodyData& b, const Solids& solids);
    void NoteSweepStarts();
    void SweepCompounds();

    // ---- trigger pairs and their reports (Triggers.cpp) ----

    void UseOverlapTestForTriggers();
    void ClearFoundPairs();
    void CollectTriggerPairs();
    void ReportTriggers();
    void FlushPending();
    void DropPairsOf(PhysicsColliderData& cd);
    size_t TriggerPairCount() const;

    // ---- queries (Queries.cpp) ----

    bool Raycast(const Ray& ray, RaycastHit& hit, int layerMask, bool includeTriggers);
};

}  // namespace Quorvane::Engine
