// The physics world's set-up, its step, and the methods PhysicsWorld offers the engine.
#include "platform/physics/bullet/PhysicsWorld.h"

#include "platform/base/Time.h"
#include "platform/physics/Physics.h"
#include "platform/physics/bullet/PhysicsWorldImpl.h"

namespace Quorvane::Engine {

// Registers the physics system and runs it: each fixed step copies the scene into Bullet, advances
// the simulation once, writes moved bodies back and then reports triggers. Adding a collider or
// Rigidbody only records it; shapes and world membership come with the next sync, which compares
// these records with the scene. Removal undoes the links at once, since the component may be about
// to go. The velocity and force methods act directly on the Bullet body, so they need a Rigidbody
// that is currently registered.
QV_REGISTER_SYSTEM(20, [](const EngineOptions&) { return std::make_unique<PhysicsWorld>(); });

namespace {

// Counts the living Impls, because the contact callback and the compound filters are Bullet
// globals shared by all of them. Only the last destructor may clear them; doing it sooner would
// strip a world still in use.
int gWorlds = 0;

// The surfaces of the two colliders in contact decide its friction and bounce.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                  int, int) {
    // For a compound the wrapper holds the child shape in contact, so each part brings its own
    // surface. A shape with no collider behind it falls back to the default material.
    auto* c0 = static_cast<const PhysicsColliderData*>(w0->getCollisionShape()->getUserPointer());
    auto* c1 = static_cast<const PhysicsColliderData*>(w1->getCollisionShape()->getUserPointer());
    const PhysicsMaterial& m0 = c0 ? c0->collider->surface() : PhysicsMaterial::Default();
    const PhysicsMaterial& m1 = c1 ? c1->collider->surface() : PhysicsMaterial::Default();
    cp.m_combinedFriction = PhysicsMaterial::Combine(m0.friction, m0.frictionCombine, m1.friction, m1.frictionCombine);
    cp.m_combinedRestitution =
        PhysicsMaterial::Combine(m0.bounciness, m0.bounceCombine, m1.bounciness, m1.bounceCombine);
    return true;
}

// A kick wakes the body and starts its stillness over. A steady force, given step after step, wakes
// a sleeping body but leaves an awake one's stillness counting: one that it cannot move (a fruit
// pressed onto its holder) falls asleep as it would without it, and so does the heap it lies in.
void Wake(btRigidBody& body, ForceMode mode) {
    const bool steady = mode == ForceMode::Force || mode == ForceMode::Acceleration;
    if (!steady || !body.isActive()) body.activate(true);
}

}  // namespace

// ---- the world ----

PhysicsWorld::Impl::Impl() {
    InstallFilters();
    UseOverlapTestForTriggers();
    world.setGravity(ToBt(gravity));
    // Bullet keeps one user pointer per world for both tick callbacks, so both calls must pass
    // this.
    world.setInternalTickCallback(&Impl::PreTick, this, true);
    world.setInternalTickCallback(&Impl::PostTick, this, false);
    world.setForceUpdateAllAabbs(false);  // sleeping and static objects keep their boxes
    // Bullet calls this only for contacts where an object carries CF_CUSTOM_MATERIAL_CALLBACK,
    // which Place and ApplySettings set.
    gContactAddedCallback = &ContactAdded;
    ++gWorlds;
}

PhysicsWorld::Impl::~Impl() {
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
    // Bodies go first: a body's shape, or the children of its compound, belong to the colliders.
    bodies.clear();
    colliders.clear();
    if (--gWorlds == 0) {
        gContactAddedCallback = nullptr;
        RemoveChildFilters();
    }
}

// ---- the step ----

void PhysicsWorld::Impl::Step(float dt) {
    // The clock moves before the sync because SyncBody places kinematic bodies along their path by
    // it. Passing true lets them move at all; a query's sync leaves them where the last step did.
    clock += dt;
    Sync(true);
    AgeParting();
    ClearFoundPairs();
    // With zero substeps Bullet runs a single tick of exactly dt instead of saving up time and
    // interpolating.
    world.stepSimulation(dt, 0);
    // Transforms are written before the reports, so trigger handlers read positions from after the
    // step.
    SyncOut();
    ReportTriggers();
}

// Inside Bullet's step, before and after each internal tick.
void PhysicsWorld::Impl::PreTick(btDynamicsWorld* w, btScalar) {
    static_cast<Impl*>(w->getWorldUserInfo())->NoteSweepStarts();
}

void PhysicsWorld::Impl::PostTick(btDynamicsWorld* w, btScalar) {
    auto* self = static_cast<Impl*>(w->getWorldUserInfo());
    self->SweepCompounds();
    self->CollectTriggerPairs();
}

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
    // The order matters. Unplace looks at the shape and owner to mark the body for rebuilding, so
    // it precedes RetireShape. Until that rebuild the body's Bullet shape may still refer to this
    // one, which therefore has to outlive the record erased below.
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
    // Mass and inertia are provisional: a mass of 2 gives 0.2 on each axis. The record starts
    // dirty, so the first sync replaces them, along with the empty compound, from the real
    // colliders and settings.
    float m = rb.mKinematic ? 0.f : rb.mMass;
    btRigidBody::btRigidBodyConstructionInfo info(m, nullptr, b->compound.get(),
                                                  btVector3(0.1f * m, 0.1f * m, 0.1f * m));
    b->body = std::make_unique<btRigidBody>(info);
    // Without the flag, Bullet would write the world's gravity over that of bodies which have
    // theirs switched off.
    b->body->setFlags(b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);  // each body's gravity is set here
    b->body->setLinearVelocity(ToBt(rb.mVelocity));
    b->body->setAngularVelocity(ToBt(rb.mAngularVelocity));
    b->tag = ObjectTag{b.get(), nullptr, 0, 0, false, !rb.mKinematic};
    b->body->setUserPointer(&b->tag);
    rb.mWorld = this;
    rb.mBody = b.get();
    mImpl->bodies.push_back(std::move(b));
}

void PhysicsWorld::Remove(Rigidbody& rb) {
    PhysicsBodyData* b = rb.mBody;
    if (!b) return;
    Impl& w = *mImpl;
    // Kept on the component, so that adding it again starts the new body at these speeds.
    rb.mVelocity = ToGlm(b->body->getLinearVelocity());
    rb.mAngularVelocity = ToGlm(b->body->getAngularVelocity());
    // Its colliders fall back to static (or to a body further up) at the next sync.
    for (auto& c : w.colliders)
        if (c->owner == b) {
            // Unplace needs the owner, so it is cleared afterwards. No collider may keep pointing
            // at the body data erased below.
            w.Unplace(*c);
            c->owner = nullptr;
        }
    w.TakeOutOfWorld(*b);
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
    // Scales the spin down to the body's limit and keeps its axis: at a limit of 7, a length of 14
    // is halved.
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
            // Bullet divides by mass again, so an acceleration of 3 on a mass of 2 goes in as a
            // force of 6.
            body.applyCentralForce(f * rb.mMass);
            break;
        case ForceMode::Impulse:
            body.applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            body.setLinearVelocity(body.getLinearVelocity() + f);
            break;
    }
    Wake(body, mode);
}

void PhysicsWorld::AddTorque(Rigidbody& rb, const Vector3& torque, ForceMode mode) {
    btRigidBody& body = *rb.mBody->body;
    btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force:
            body.applyTorque(t);
            break;
        case ForceMode::Acceleration:
            // Changes the spin directly, bypassing the inertia: 10 rad/s² over a 0.02 s step adds
            // 0.2 rad/s.
            body.setAngularVelocity(body.getAngularVelocity() + t * Time::fixedDeltaTime());
            break;
        case ForceMode::Impulse:
            body.applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            body.setAngularVelocity(body.getAngularVelocity() + t);
            break;
    }
    // Catches the modes that change the spin at once. A Force torque only accumulates until the
    // step, after which SyncOut clamps moved bodies.
    mImpl->ClampSpin(*rb.mBody);
    Wake(body, mode);
}

bool PhysicsWorld::IsSleeping(const Rigidbody& rb) const {
    // A body merely due to fall asleep still counts as awake.
    return rb.mBody->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeUp(Rigidbody& rb) { rb.mBody->body->activate(true); }

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, int layerMask, bool includeTriggers) {
    return mImpl->Raycast(ray, hit, layerMask, includeTriggers);
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) { mImpl->SetLayerCollision(a, b, collide); }

bool PhysicsWorld::LayersCollide(int a, int b) const { return mImpl->LayersCollide(a, b); }

Vector3 PhysicsWorld::gravity() const { return mImpl->gravity; }

void PhysicsWorld::gravity(const Vector3& g) {
    mImpl->gravity = g;
    mImpl->world.setGravity(ToBt(g));
    for (auto& b : mImpl->bodies) {
        // Bodies outside the world get the current gravity from PutIntoWorld when they enter.
        if (!b->inWorld) continue;
        mImpl->ApplyGravity(*b);
        // Sleeping bodies are not simulated, so without this they would ignore the new gravity.
        b->body->activate(true);
    }
}

size_t PhysicsWorld::BodyCount() const { return mImpl->bodies.size(); }
size_t PhysicsWorld::ColliderCount() const { return mImpl->colliders.size(); }
size_t PhysicsWorld::TriggerPairCount() const { return mImpl->TriggerPairCount(); }

}  // namespace Quorvane::Engine
