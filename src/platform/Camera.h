#pragma once
// A perspective camera. Screen points are pixels with the origin at the bottom left of the
// drawable area, matching the input.
#include "platform/Component.h"
#include "platform/Math.h"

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
    // The screen the camera draws to, in pixels (the engine's screen size).
    static Vector2 screenSize();
    static void screenSize(const Vector2& px);

    Ray ScreenPointToRay(const Vector2& px) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;  // z: distance in front of the camera
    Matrix4 viewMatrix() const;
    Matrix4 projectionMatrix() const;
    float aspect() const;
};

}  // namespace Quorvane::Engine
