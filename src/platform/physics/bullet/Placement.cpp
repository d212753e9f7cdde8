// Placing colliders and bodies in Bullet and keeping them in step with the scene, both ways.
#include <algorithm>
#include <cmath>

#include "platform/physics/bullet/PhysicsWorldImpl.h"
#include "platform/scene/Transform.h"

namespace Quorvane::Engine {

namespace {

// A body slower than this for 2 s sleeps. Bullet's own values: a pile of bodies jitters just
// above anything much lower and never rests (quorvane_physbench shows it).
constexpr float kSleepLinear = 0.8f;   // m/s
constexpr float kSleepAngular = 1.0f;  // rad/s
// A moved static solid wakes the bodies this near it: before a step's move brings it into them.
constexpr float kWakeDistance = 0.02f;  // m

btTransform ColliderFrame(const PhysicsColliderData& cd, const Matrix4& world) {
    Vector3 p = Vector3(world * Vector4(cd.center, 1.f));
    return btTransform(ToBt(cd.collider->transform().rotation()), ToBt(p));
}

float Damping(float drag) { return 1.f - std::exp(-drag); }  // Bullet's damping is a share per second

// The object's frame, noted as last seen.
btTransform ReadObjectFrame(PhysicsBodyData& b) {
    Transform& t = b.rb->transform();
    b.position = t.position();
    b.rotation = t.rotation();
    return btTransform(ToBt(b.rotation), ToBt(b.position));
}

// The body's shape: its one solid collider's own, else a compound of them all.
void ShapeBody(PhysicsBodyData& b, const PhysicsWorld::Impl::Solids& solids, const btTransform& objectFrame) {
    btTransform toObject = objectFrame.inverse();
    auto frameIn = [&](const PhysicsColliderData& c) {
        return toObject * ColliderFrame(c, c.collider->transform().localToWorldMatrix());
    };
    std::unique_ptr<btCompoundShape> old = std::move(b.compound);  // goes once the body holds the new shape
    btCollisionShape* shape = nullptr;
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
    b.body->setCollisionShape(shape);
}

// Puts the body where its object is, with no path of a kinematic body behind it.
void SetBodyFrame(PhysicsBodyData& b, const btTransform& objectFrame) {
    btRigidBody& body = *b.body;
    btTransform frame = objectFrame * b.offset;
    body.setCenterOfMassTransform(frame);        // also the inertia tensor
    body.setInterpolationWorldTransform(frame);  // a kinematic body would take the jump here for speed
    b.lastFrame = frame;
    b.pathFrom = b.pathTo = frame;
    b.pathFromTime = b.pathToTime = 0;
}

}  // namespace

// ---- colliders ----

PhysicsBodyData* PhysicsWorld::Impl::FindOwner(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (auto& comp : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->mBody && rb->IsAlive()) return rb->mBody;
    return nullptr;
}

// Wakes the bodies around an object that moves away or leaves, so nothing sleeps in the air.
void PhysicsWorld::Impl::WakeAround(const btCollisionObject& o) {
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

// Wakes the bodies touching a static solid, or within a hair of it. A solid moved by code step
// after step (a levitating holder) moves what rests on it or against it and nothing further: its
// box, tilted and reaching into the ground, takes in the fruits lying about its foot, and waking
// them each step would keep the heap they lie in from ever falling asleep. The contacts of the
// last step tell for most; only a sleeping body that it has none with is tested afresh (the solid
// may be coming into it).
void PhysicsWorld::Impl::WakeTouching(btCollisionObject& o) {
    struct Near : btBroadphaseAabbCallback {
        btAlignedObjectArray<btRigidBody*> bodies;
        bool process(const btBroadphaseProxy* p) override {
            auto* rb = btRigidBody::upcast(static_cast<btCollisionObject*>(p->m_clientObject));
            if (rb && !rb->isStaticOrKinematicObject()) bodies.push_back(rb);
            return true;
        }
    } near;
    struct Touch : btCollisionWorld::ContactResultCallback {
        bool touching = false;
        btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            touching = touching || p.getDistance() <= kWakeDistance;  // the closest points come from further
            return 0;
        }
    };
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    const btVector3 pad(kWakeDistance, kWakeDistance, kWakeDistance);
    broadphase.aabbTest(lo - pad, hi + pad, near);
    btAlignedObjectArray<btPersistentManifold*> manifolds;
    for (int i = 0; i < near.bodies.size(); ++i) {
        btRigidBody* rb = near.bodies[i];
        bool touching = false, known = false;
        if (btBroadphasePair* pair = world.getPairCache()->findPair(o.getBroadphaseHandle(), rb->getBroadphaseHandle());
            pair && pair->m_algorithm) {
            manifolds.resize(0);
            pair->m_algorithm->getAllContactManifolds(manifolds);
            for (int m = 0; m < manifolds.size(); ++m)
                for (int c = 0; c < manifolds[m]->getNumContacts(); ++c) {
                    known = true;
                    touching = touching || manifolds[m]->getContactPoint(c).getDistance() <= kWakeDistance;
                }
        }
        if (!known && !rb->isActive() &&
            filter.needBroadphaseCollision(o.getBroadphaseHandle(), rb->getBroadphaseHandle())) {
            Touch touch;
            touch.m_closestDistanceThreshold = kWakeDistance;
            world.contactPairTest(&o, rb, touch);
            touching = touch.touching;
        }
        if (touching) rb->activate(true);
    }
}

void PhysicsWorld::Impl::Unplace(PhysicsColliderData& cd) {
    if (cd.object) {
        if (!cd.trigger && !cd.owner) WakeAround(*cd.object);
        world.removeCollisionObject(cd.object.get());
        cd.object.reset();
    } else if (cd.placed && cd.owner && cd.shape) {
        cd.owner->dirty = true;  // it was part of the body's shape
    }
    cd.placed = false;
}

void PhysicsWorld::Impl::Place(PhysicsColliderData& cd, const Matrix4& m) {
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
    cd.tag = ObjectTag{cd.owner, &cd, 1u << cd.layer, 1u << cd.objectLayer, cd.trigger, false};
    obj->setUserPointer(&cd.tag);
    world.addCollisionObject(obj.get(), cd.trigger ? kTriggerGroup : btBroadphaseProxy::DefaultFilter,
                             btBroadphaseProxy::AllFilter);
    if (!cd.owner) WakeAround(*obj);  // so sleeping bodies meet what appeared around them
    cd.object = std::move(obj);
}

void PhysicsWorld::Impl::MoveObject(PhysicsColliderData& cd, const Matrix4& m) {
    btTransform frame = ColliderFrame(cd, m);
    // What rested on it or in it, and what it comes to. A static trigger wakes all in its box, so
    // that sleeping bodies it passes over are reported.
    auto wake = [&] {
        if (cd.owner) return;
        if (cd.trigger)
            WakeAround(*cd.object);
        else
            WakeTouching(*cd.object);
    };
    wake();
    cd.object->setWorldTransform(frame);
    if (!cd.owner) cd.object->setInterpolationWorldTransform(frame);
    world.updateSingleAabb(cd.object.get());
    wake();
}

void PhysicsWorld::Impl::SyncCollider(PhysicsColliderData& cd) {
    Collider& c = *cd.collider;
    PhysicsBodyData* owner = FindOwner(c);
    bool trigger = c.isTrigger();
    int layer = c.collisionLayer();
    int objectLayer = c.gameObject().layer();
    uint64_t version = c.geometryVersion();
    Vector3 scale = glm::abs(c.transform().lossyScale());
    bool own = trigger || !owner;
    Matrix4 m(1.f);
    if (own)
        m = c.transform().localToWorldMatrix();
    else if (&c.gameObject() != &owner->rb->gameObject())
        m = c.transform().MatrixTo(&owner->rb->transform());

    bool reshape = !cd.built || version != cd.version || scale != cd.scale;
    if (reshape || owner != cd.owner || trigger != cd.trigger || layer != cd.layer || objectLayer != cd.objectLayer ||
        !cd.placed || filterDirty) {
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
        cd.objectLayer = objectLayer;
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

void PhysicsWorld::Impl::ApplyGravity(PhysicsBodyData& b) {
    b.body->setGravity(b.gravity ? ToBt(gravity) : btVector3(0, 0, 0));
}

void PhysicsWorld::Impl::ClampSpin(PhysicsBodyData& b) {
    btVector3 w = b.body->getAngularVelocity();
    float limit = b.rb->mMaxAngularVelocity;
    btScalar len = w.length();
    if (len > limit && len > 0) b.body->setAngularVelocity(w * (limit / len));
}

// The body anew from its colliders and settings: out of the world, shaped, weighed, placed at its
// object, given its sweeps, and back in.
void PhysicsWorld::Impl::RebuildBody(PhysicsBodyData& b) {
    TakeOutOfWorld(b);
    const Solids solids = SolidsOf(b);
    const btTransform objectFrame = ReadObjectFrame(b);
    ShapeBody(b, solids, objectFrame);
    ApplySettings(b, !solids.empty());
    SetBodyFrame(b, objectFrame);
    SetUpSweeps(b, solids);
    PutIntoWorld(b, solids);
    b.dirty = false;
}

void PhysicsWorld::Impl::TakeOutOfWorld(PhysicsBodyData& b) {
    if (!b.inWorld) return;
    WakeAround(*b.body);
    world.removeRigidBody(b.body.get());
    b.inWorld = false;
}

// The solid colliders placed on the body, which make its shape.
PhysicsWorld::Impl::Solids PhysicsWorld::Impl::SolidsOf(const PhysicsBodyData& b) const {
    Solids solids;
    for (auto& c : colliders)
        if (c->owner == &b && c->placed && !c->trigger && c->shape) solids.push_back(c.get());
    return solids;
}

// The Rigidbody's settings into Bullet: mass and inertia, kinematic or not, damping, sleep.
void PhysicsWorld::Impl::ApplySettings(PhysicsBodyData& b, bool hasSolids) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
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
        if (hasSolids) body.getCollisionShape()->calculateLocalInertia(b.mass, inertia);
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
    body.setDamping(Damping(b.drag), Damping(b.angularDrag));
    body.setSleepingThresholds(kSleepLinear, kSleepAngular);
}

void PhysicsWorld::Impl::PutIntoWorld(PhysicsBodyData& b, const Solids& solids) {
    uint32_t layers = 0, objectLayers = 0;
    for (auto* c : solids) {
        layers |= 1u << c->layer;
        objectLayers |= 1u << c->objectLayer;
    }
    b.tag = ObjectTag{&b, nullptr, layers, objectLayers, false, !b.kinematic};
    b.body->setUserPointer(&b.tag);
    if (!b.shaped && !solids.empty() && !b.kinematic) NoteSpawnOverlaps(b);
    b.shaped = b.shaped || !solids.empty();
    world.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, kBodyMask);
    b.inWorld = true;
    ApplyGravity(b);
    b.body->activate(true);
}

void PhysicsWorld::Impl::SyncBody(PhysicsBodyData& b) {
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
        btScalar f =
            span > 1e-9 ? static_cast<btScalar>(std::clamp((clock - frameTime - b.pathFromTime) / span, 0.0, 1.0)) : 1;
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

// ---- both ways ----

void PhysicsWorld::Impl::Sync(bool step) {
    stepping = step;
    // Game code moved things during the previous frame, at its time.
    frameTime = EngineCore::HasCurrent() ? EngineCore::Current().deltaTime() : 0.0;
    sampleTime = EngineCore::HasCurrent() ? EngineCore::Current().time() - frameTime : clock;
    for (auto& c : colliders) SyncCollider(*c);
    for (auto& b : bodies) SyncBody(*b);
    filterDirty = false;
    retiredShapes.clear();
}

// The moved bodies back into the scene.
void PhysicsWorld::Impl::SyncOut() {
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

}  // namespace Quorvane::Engine
