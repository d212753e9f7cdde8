#pragma once
// The physics facade for game code: ray casts, the layer collision matrix and gravity, over the
// running engine's physics world.
#include "platform/base/Math.h"

namespace Quorvane::Engine {

class Collider;
class GameObject;
class Rigidbody;

struct RaycastHit {
    Collider* collider = nullptr;      // valid for this frame
    GameObject* gameObject = nullptr;  // the collider's object
    Rigidbody* rigidbody = nullptr;    // the body the collider moves with, or none
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};
    float distance = 0.f;
};

class Physics {
public:
    static constexpr int kLayerCount = 32;
    static constexpr int kUILayer = 5;  // never collides with anything
    static constexpr int kAllLayers = ~0;

    // The nearest collider along the ray, at any distance, on a layer of the mask (bit n for
    // layer n). Trigger volumes count only when asked for.
    static bool Raycast(const Ray& ray, RaycastHit& hit, int layerMask = kAllLayers, bool includeTriggers = false);
    // The same from the main camera through a screen point (pixels, origin bottom left); false
    // when the scene has no main camera.
    static bool RaycastFromCamera(const Vector2& screenPoint, RaycastHit& hit, int layerMask = kAllLayers,
                                  bool includeTriggers = false);

    // The layer collision matrix: every pair of layers collides unless set apart here. Applies to
    // contacts and trigger reports alike; layer 5 (UI) stays apart from everything.
    static void SetLayerCollision(int a, int b, bool collide);
    static void IgnoreLayerCollision(int a, int b, bool ignore = true) { SetLayerCollision(a, b, !ignore); }
    static bool GetIgnoreLayerCollision(int a, int b);

    static Vector3 gravity();  // (0, -9.81, 0) unless set
    static void gravity(const Vector3& g);
};

}  // namespace Quorvane::Engine
