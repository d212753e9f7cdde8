/*
 * Keeps the list of enabled cameras and one screen size shared by them all, and converts between
 * world space and screen pixels. OnEnable and OnDisable maintain the list that main() searches.
 * Both conversions combine viewMatrix and projectionMatrix, so they follow the screen size set
 * last.
 */
#include "platform/scene/Camera.h"

#include <algorithm>
#include <vector>

#include "platform/scene/Archive.h"
#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(Camera);

namespace {
std::vector<Camera*>& Enabled() {
    static std::vector<Camera*> list;
    return list;
}
Vector2& Screen() {
    static Vector2 s{540, 960};
    return s;
}
}  // namespace

void Camera::Serialize(Archive& a) {
    a.Field("fieldOfView", fieldOfView);
    a.Field("nearClipPlane", nearClipPlane);
    a.Field("farClipPlane", farClipPlane);
    a.Field("backgroundColor", backgroundColor);
    a.Field("isMain", isMain);
}

void Camera::OnEnable() {
    // Erasing first prevents duplicates and moves a camera enabled again to the end, where main()
    // looks first.
    std::erase(Enabled(), this);
    Enabled().push_back(this);
}
void Camera::OnDisable() { std::erase(Enabled(), this); }

Camera* Camera::main() {
    auto& l = Enabled();
    for (auto it = l.rbegin(); it != l.rend(); ++it)
        if ((*it)->isMain && (*it)->IsAlive()) return *it;
    return nullptr;
}

Vector2 Camera::screenSize() { return Screen(); }
void Camera::screenSize(const Vector2& px) { Screen() = px; }

float Camera::aspect() const {
    Vector2 s = Screen();
    return s.y > 0 && s.x > 0 ? s.x / s.y : 1.f;
}

Matrix4 Camera::viewMatrix() const {
    // Eye space looks down -z with +x to the right. Our camera looks down its +z with +x to the
    // right, which is a mirror image of that, so flip z after taking the camera's pose away
    // (Mesh.cpp says what this means for triangle winding).
    Matrix4 pose = glm::translate(Matrix4(1.f), transform().position()) * glm::mat4_cast(transform().rotation());
    Matrix4 mirror = glm::scale(Matrix4(1.f), Vector3(1, 1, -1));
    // For an unrotated camera at the origin, a point at z = 5 lands at eye z = -5.
    return mirror * glm::inverse(pose);
}

Matrix4 Camera::projectionMatrix() const {
    // Keeps 0 < near < far, without which the projection would divide by zero; near 0 becomes
    // 0.0001.
    float nearPlane = std::max(nearClipPlane, 1e-4f);
    float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
    return glm::perspective(glm::radians(std::clamp(fieldOfView, 1.f, 179.f)), aspect(), nearPlane, farPlane);
}

Ray Camera::ScreenPointToRay(const Vector2& px) const {
    Vector2 s = Screen();
    // Maps pixels to -1..1: with a width of 540, x = 270 gives 0. Y needs no flip, as both spaces
    // start at the bottom.
    float nx = s.x > 0 ? px.x / s.x * 2.f - 1.f : 0.f;
    float ny = s.y > 0 ? px.y / s.y * 2.f - 1.f : 0.f;
    Matrix4 inv = glm::inverse(projectionMatrix() * viewMatrix());
    Vector4 nearP = inv * Vector4(nx, ny, -1.f, 1.f);
    Vector4 farP = inv * Vector4(nx, ny, 1.f, 1.f);
    Vector3 a = Vector3(nearP) / nearP.w;
    Vector3 b = Vector3(farP) / farP.w;
    return {a, glm::normalize(b - a)};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    Vector4 clip = projectionMatrix() * viewMatrix() * Vector4(world, 1.f);
    Vector2 s = Screen();
    // A point in the camera's own plane has w near 0 and no projection, so zeros are returned
    // instead of dividing.
    if (std::abs(clip.w) < 1e-12f) return {0, 0, 0};
    Vector3 ndc = Vector3(clip) / clip.w;
    // The perspective matrix puts the negated eye z in w, which is the distance ahead.
    return {(ndc.x + 1.f) * 0.5f * s.x, (ndc.y + 1.f) * 0.5f * s.y, clip.w};
}

}  // namespace Quorvane::Engine
