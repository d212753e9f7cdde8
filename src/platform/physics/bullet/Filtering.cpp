// Which pairs Bullet may test: the layer matrix, the pair filter and the cheaper cuts around it.
#include <string>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "platform/base/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/bullet/PhysicsWorldImpl.h"

namespace Quorvane::Engine {

namespace {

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

// The parts of compounds in contact meet by their own layers.
bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* c0 = static_cast<const PhysicsColliderData*>(s0->getUserPointer());
    auto* c1 = static_cast<const PhysicsColliderData*>(s1->getUserPointer());
    if (!c0 || !c1) return true;
    return c0->world->LayersMeet(1u << c0->layer, 1u << c1->layer);
}

}  // namespace

// The pair filter, the cut of pairs whose boxes do not meet, and the layers of compounds' parts.
void PhysicsWorld::Impl::InstallFilters() {
    filter.impl = this;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    dispatcher.setNearCallback(&NearCallback);
    gCompoundChildShapePairCallback = &ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
}

// Bullet keeps the compounds' filter in globals; the last world to go takes it out.
void PhysicsWorld::Impl::RemoveChildFilters() {
    gCompoundChildShapePairCallback = nullptr;
    gCompoundCompoundChildShapePairCallback = nullptr;
}

std::array<uint32_t, 32> PhysicsWorld::Impl::DefaultLayerMatrix() {
    std::array<uint32_t, 32> m{};
    m.fill(~0u);
    for (auto& row : m) row &= ~(1u << Physics::kUILayer);
    m[Physics::kUILayer] = 0;
    return m;
}

void PhysicsWorld::Impl::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a >= Physics::kLayerCount || b < 0 || b >= Physics::kLayerCount) {
        Log::Error("Layer collision " + std::to_string(a) + "/" + std::to_string(b) + ": layers are 0 to 31");
        return;
    }
    if (collide && (a == Physics::kUILayer || b == Physics::kUILayer)) {
        Log::Warning("Layer 5 (UI) never collides; the layer matrix keeps it apart");
        return;
    }
    auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
    if (((matrix[ua] >> b) & 1u) == (collide ? 1u : 0u)) return;  // as it was: the pairs found still hold
    if (collide) {
        matrix[ua] |= 1u << b;
        matrix[ub] |= 1u << a;
    } else {
        matrix[ua] &= ~(1u << b);
        matrix[ub] &= ~(1u << a);
    }
    filterDirty = true;  // pairs already found are judged again at the next sync
}

bool PhysicsWorld::Impl::LayersCollide(int a, int b) const {
    if (a < 0 || a >= Physics::kLayerCount || b < 0 || b >= Physics::kLayerCount) return false;
    return (matrix[static_cast<size_t>(a)] >> b) & 1u;
}

bool PhysicsWorld::Impl::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const ObjectTag* a = TagOf(p0);
    const ObjectTag* b = TagOf(p1);
    return a && b && impl->Allowed(*a, *b) && !impl->Parting(*a, *b);
}

}  // namespace Quorvane::Engine
