// The plain copy of a physics world: its bodies and static solids in a Bullet world of its own.
#include "platform/physics/bullet/PlainWorld.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "platform/physics/bullet/PhysicsWorldImpl.h"

namespace Quorvane::Engine {

namespace {

using ObjectPair = std::pair<const btCollisionObject*, const btCollisionObject*>;

// Both orders of a pair give one key, so a pair stored by the constructor is found by NearCallback
// whichever proxy Bullet lists first.
ObjectPair OrderedPair(const btCollisionObject* a, const btCollisionObject* b) {
    return a < b ? ObjectPair{a, b} : ObjectPair{b, a};
}

// Bodies that came into the source world inside each other, until the physics time given.
struct Parting {
    // Times are on the scale of clock, not durations.
    std::map<ObjectPair, double> until;
    double clock = 0;
};
// Bullet's near callback is a bare function pointer with no user data, so Step hands over its
// pairs through this global. Only one copy may be stepping at a time.
const Parting* gStepping = nullptr;  // the pairs of the world being stepped

// Pairs still parting are not tested, as in the source world; everything else goes to Bullet.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    if (gStepping && !gStepping->until.empty()) {
        auto it =
            gStepping->until.find(OrderedPair(static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject),
                                              static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject)));
        // Step has already moved the clock on: with until at 1.00, a step of 0.02 from 0.99 runs
        // at 1.01 and tests the pair. Returning here skips the narrow phase, so the pair gets no
        // new contacts.
        if (it != gStepping->until.end() && gStepping->clock < it->second) return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// The same shape, owned by the copy: the world's shapes carry its colliders and may be rebuilt.
std::unique_ptr<btCollisionShape> CopyShape(const btCollisionShape& s,
                                            std::vector<std::unique_ptr<btCollisionShape>>& parts) {
    // The caller owns the returned shape, while children of compounds go into parts, at any depth.
    // Null means the kind isn't copied.
    std::unique_ptr<btCollisionShape> copy;
    switch (s.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            // btBoxShape takes its margin off the size it is given, so it needs the full half
            // extents; without the margin the copy would come out smaller.
            copy = std::make_unique<btBoxShape>(static_cast<const btBoxShape&>(s).getHalfExtentsWithMargin());
            break;
        case SPHERE_SHAPE_PROXYTYPE:
            copy = std::make_unique<btSphereShape>(static_cast<const btSphereShape&>(s).getRadius());
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto& c = static_cast<const btCapsuleShape&>(s);
            // Bullet's constructors want the whole height between the cap centres: a half height
            // of 0.5 is passed as 1.0.
            const btScalar r = c.getRadius(), h = 2 * c.getHalfHeight();
            if (c.getUpAxis() == 0)
                copy = std::make_unique<btCapsuleShapeX>(r, h);
            else if (c.getUpAxis() == 2)
                copy = std::make_unique<btCapsuleShapeZ>(r, h);
            else
                copy = std::make_unique<btCapsuleShape>(r, h);
            break;
        }
        case CONVEX_HULL_SHAPE_PROXYTYPE: {
            auto& h = static_cast<const btConvexHullShape&>(s);
            // The constructor copies the points, stepping by a whole btVector3, which has a
            // fourth, unused scalar. The points are unscaled because the scaling is set below; a
            // point at 1 with scaling 2 must end at 2, not 4.
            auto hull = std::make_unique<btConvexHullShape>(&h.getUnscaledPoints()->x(), h.getNumPoints(),
                                                            static_cast<int>(sizeof(btVector3)));
            hull->setLocalScaling(h.getLocalScaling());
            copy = std::move(hull);
            break;
        }
        case COMPOUND_SHAPE_PROXYTYPE: {
            auto& c = static_cast<const btCompoundShape&>(s);
            // The child tree is built only where the source has one, so both worlds search the
            // children the same way.
            auto compound = std::make_unique<btCompoundShape>(c.getDynamicAabbTree() != nullptr, c.getNumChildShapes());
            for (int i = 0; i < c.getNumChildShapes(); ++i) {
                std::unique_ptr<btCollisionShape> child = CopyShape(*c.getChildShape(i), parts);
                if (!child) continue;
                // btCompoundShape keeps a bare pointer and doesn't own the child; moving the
                // unique_ptr into parts leaves the address as it is.
                compound->addChildShape(c.getChildTransform(i), child.get());
                parts.push_back(std::move(child));
            }
            copy = std::move(compound);
            break;
        }
        default:
            return nullptr;  // no collider makes other shapes
    }
    copy->setMargin(s.getMargin());
    return copy;
}

// Bullet multiplies the two sides' friction and bounce; the engine combines the colliders'
// materials, by their average unless asked otherwise. The square root gives two like surfaces
// (most of the contacts there are) what the engine gives them.
void SetSurface(btCollisionObject& o, const btCollisionShape& shape) {
    const btCollisionShape* s = &shape;
    // A compound has one friction and bounce for the whole object, taken from its first child.
    if (s->isCompound() && static_cast<const btCompoundShape*>(s)->getNumChildShapes() > 0)
        s = static_cast<const btCompoundShape*>(s)->getChildShape(0);
    auto* cd = static_cast<const PhysicsColliderData*>(s->getUserPointer());
    const PhysicsMaterial& m = cd ? cd->collider->surface() : PhysicsMaterial::Default();
    // Two surfaces of 0.64 each get 0.8, and Bullet's product is 0.64 again. Unlike ones only come
    // near: 0.25 and 1 give 0.5, where the average is 0.625.
    o.setFriction(std::sqrt(m.friction));
    o.setRestitution(std::sqrt(m.bounciness));
}

}  // namespace

// Member order matters: the world points at the four members before it, and bodies and statics,
// declared after shapes, are destroyed before the shapes they use.
struct PlainWorld::Impl {
    btDefaultCollisionConfiguration config{PoolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    Parting parting;

    // Bodies and statics are destroyed before the world, so they are taken out first, while the
    // world can still reach them.
    ~Impl() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
        for (auto& o : statics) world.removeCollisionObject(o.get());
    }
};

PlainWorld::PlainWorld(const PhysicsWorld& source) : mImpl(std::make_unique<Impl>()) {
    Impl& p = *mImpl;
    const PhysicsWorld::Impl& w = *source.mImpl;
    p.world.setGravity(ToBt(w.gravity));
    p.world.setForceUpdateAllAabbs(false);  // Bullet's own setting, as the source world has it
    p.dispatcher.setNearCallback(&NearCallback);
    // Starting from the source's clock keeps the time left: at 10.0, a pair held until 10.5 has
    // 0.5 seconds to go.
    p.parting.clock = w.clock;

    // Leads from a source body to its copy, for translating the parting pairs at the end.
    std::map<const PhysicsBodyData*, const btRigidBody*> copies;
    for (const auto& bp : w.bodies) {
        const PhysicsBodyData& b = *bp;
        if (!b.inWorld || w.SolidsOf(b).empty()) continue;
        const btRigidBody& src = *b.body;
        std::unique_ptr<btCollisionShape> shape = CopyShape(*src.getCollisionShape(), p.shapes);
        if (!shape) continue;
        // Bullet stores inverses, so 0.5 means a mass of 2. Zero stands for immovable, or for an
        // axis that can't turn, and stays zero instead of being divided by.
        const btScalar mass = src.getInvMass() > 0 ? 1 / src.getInvMass() : 0;
        const btVector3 inv = src.getInvInertiaDiagLocal();
        const btVector3 inertia(inv.x() > 0 ? 1 / inv.x() : 0, inv.y() > 0 ? 1 / inv.y() : 0,
                                inv.z() > 0 ? 1 / inv.z() : 0);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_startWorldTransform = src.getWorldTransform();
        info.m_linearDamping = src.getLinearDamping();
        info.m_angularDamping = src.getAngularDamping();
        info.m_linearSleepingThreshold = src.getLinearSleepingThreshold();
        info.m_angularSleepingThreshold = src.getAngularSleepingThreshold();
        auto body = std::make_unique<btRigidBody>(info);
        body->setFlags(src.getFlags());
        // Set before addRigidBody, which picks the collision group and mask by whether the body is
        // static or kinematic.
        body->setCollisionFlags(src.isKinematicObject() ? btCollisionObject::CF_KINEMATIC_OBJECT : 0);
        body->setInterpolationWorldTransform(src.getWorldTransform());
        body->setLinearVelocity(src.getLinearVelocity());
        body->setAngularVelocity(src.getAngularVelocity());
        body->setCcdMotionThreshold(src.getCcdMotionThreshold());
        body->setCcdSweptSphereRadius(src.getCcdSweptSphereRadius());
        // The source's shape is passed because the copied shapes carry no user pointer to a
        // collider.
        SetSurface(*body, *src.getCollisionShape());
        p.world.addRigidBody(body.get());
        // addRigidBody may overwrite the body's gravity with the world's, so its own is set
        // afterwards.
        body->setGravity(src.getGravity());
        // A new body starts awake; the forced state and the timer let sleepers stay asleep and
        // resting bodies continue their countdown.
        body->forceActivationState(src.getActivationState());
        body->setDeactivationTime(src.getDeactivationTime());
        copies[&b] = body.get();
        p.shapes.push_back(std::move(shape));
        p.bodies.push_back(std::move(body));
    }
    for (const auto& cp : w.colliders) {
        const PhysicsColliderData& c = *cp;
        // Only solids standing on their own are wanted here; a collider with an owner belongs to a
        // body, which the loop above handles.
        if (!c.object || c.trigger || c.owner) continue;
        std::unique_ptr<btCollisionShape> shape = CopyShape(*c.object->getCollisionShape(), p.shapes);
        if (!shape) continue;
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape.get());
        o->setWorldTransform(c.object->getWorldTransform());
        o->setInterpolationWorldTransform(c.object->getWorldTransform());
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        SetSurface(*o, *c.object->getCollisionShape());
        // Leaving the static group out of the mask keeps statics from pairing with each other.
        p.world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                   btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        p.shapes.push_back(std::move(shape));
        p.statics.push_back(std::move(o));
    }
    for (const auto& [pair, until] : w.parting) {
        // The pairs are keyed again by the copies' addresses, which are what NearCallback sees. A
        // pair with a body that wasn't copied is dropped.
        auto a = copies.find(pair.first), b = copies.find(pair.second);
        if (a != copies.end() && b != copies.end()) p.parting.until[OrderedPair(a->second, b->second)] = until;
    }
}

// Defined here because unique_ptr needs the complete Impl to delete it.
PlainWorld::~PlainWorld() = default;

void PlainWorld::Step(float dt) {
    Parting& parting = mImpl->parting;
    parting.clock += dt;
    gStepping = &parting;
    // Zero substeps makes Bullet take exactly one step of dt, with no splitting into fixed steps
    // and no time carried over.
    mImpl->world.stepSimulation(dt, 0);
    gStepping = nullptr;
    // The opposite of NearCallback's test, so only pairs that are already being tested are
    // forgotten.
    std::erase_if(parting.until, [&](const auto& kv) { return parting.clock >= kv.second; });
}

size_t PlainWorld::BodyCount() const { return mImpl->bodies.size(); }

size_t PlainWorld::StaticCount() const { return mImpl->statics.size(); }

size_t PlainWorld::AwakeCount() const {
    size_t n = 0;
    // The condition binds before the ?:, so each body adds 1 or 0. A body that is merely ready to
    // sleep still counts as active.
    for (const auto& b : mImpl->bodies) n += !b->isStaticOrKinematicObject() && b->isActive() ? 1 : 0;
    return n;
}

size_t PlainWorld::ContactCount() const {
    size_t n = 0;
    // A manifold can exist with no contact points, when only the bounds overlap. Manifolds with 0,
    // 4 and 1 points count as 2.
    for (int i = 0; i < mImpl->dispatcher.getNumManifolds(); ++i)
        n += mImpl->dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0 ? 1 : 0;
    return n;
}

}  // namespace Quorvane::Engine
