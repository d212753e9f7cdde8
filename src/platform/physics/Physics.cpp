/*
 * Passes game code's physics calls to the current PhysicsWorld and gives a plain answer when there
 * is none: a cast hits nothing, and a setter does nothing, so its value is not kept for a world
 * made later.
 */
#include "platform/physics/Physics.h"

#include "platform/physics/bullet/PhysicsWorld.h"
#include "platform/scene/Camera.h"

namespace Quorvane::Engine {

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, int layerMask, bool includeTriggers) {
    auto* w = PhysicsWorld::Current();
    return w && w->Raycast(ray, hit, layerMask, includeTriggers);
}

bool Physics::RaycastFromCamera(const Vector2& screenPoint, RaycastHit& hit, int layerMask, bool includeTriggers) {
    Camera* cam = Camera::main();
    if (!cam) return false;
    return Raycast(cam->ScreenPointToRay(screenPoint), hit, layerMask, includeTriggers);
}

void Physics::SetLayerCollision(int a, int b, bool collide) {
    if (auto* w = PhysicsWorld::Current()) w->SetLayerCollision(a, b, collide);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    auto* w = PhysicsWorld::Current();
    // With no world, the pair (5, 0) is ignored and (0, 1) is not, which matches a matrix nobody
    // has changed.
    return w ? !w->LayersCollide(a, b) : a == kUILayer || b == kUILayer;
}

Vector3 Physics::gravity() {
    auto* w = PhysicsWorld::Current();
    return w ? w->gravity() : Vector3{0.f, -9.81f, 0.f};
}

void Physics::gravity(const Vector3& g) {
    if (auto* w = PhysicsWorld::Current()) w->gravity(g);
}

}  // namespace Quorvane::Engine
