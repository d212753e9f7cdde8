#pragma once
// A perspective camera. Screen points are pixels with the origin at the bottom left of the
// drawable area, matching the input.
//
// The world is x right, y up, z ahead: a camera with no rotation looks along +z with +x on the
// right of the screen. glm works right-handed, so the view matrix mirrors z; see viewMatrix().
#include "platform/base/Math.h"
#include "platform/scene/Component.h"

namespace Quorvane::Engine {

class Camera : public Behaviour {
public:
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.1f;
    float farClipPlane = 200.f;
    Color backgroundColor{0.53f, 0.78f, 0.95f, 1.f};
    bool isMain = true;

    void Serialize(Archive& a) override;
    void OnEnable() override;
    void OnDisable() override;

    // The camera drawing the scene: the most recently enabled one marked main.
    static Camera* main();
    // The screen the camera draws to, in pixels (the drawable size; the --size in headless runs).
    static Vector2 screenSize();
    static void screenSize(const Vector2& px);

    // The ray from the near plane through a screen pixel, pointing into the scene.
    Ray ScreenPointToRay(const Vector2& px) const;
    // Pixels (origin bottom left); z is the distance in front of the camera along its forward
    // axis, negative behind it.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    // World to GL eye space (looking down -z). Scale of the camera's object is ignored.
    Matrix4 viewMatrix() const;
    Matrix4 projectionMatrix() const;
    float aspect() const;
};

}  // namespace Quorvane::Engine
