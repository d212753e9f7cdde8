/*
 * Keeps a list of the enabled cameras and one screen size they share, and derives view and
 * projection matrices from them. OnEnable and OnDisable maintain the list that main() searches,
 * while aspect() feeds the shared size into the projection. ScreenPointToRay and
 * WorldToScreenPoint run the same two matrices in opposite directions.
 */
#include "platform/Camera.h"

#include <algorithm>
#include <vector>

#include "platform/Archive.h"
#include "platform/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(Camera);

namespace {
// Holds plain pointers in enabling order and owns none of them, so a camera has to leave the list
// before it is destroyed.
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

void Camera::OnEnable() { Enabled().push_back(this); }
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
    return s.y > 0 ? s.x / s.y : 1.f;
}

Matrix4 Camera::viewMatrix() const {
    // The camera looks along its +z; GL's view looks along -z, so turn it about y.
    Matrix4 world = glm::translate(Matrix4(1.f), transform().position()) * glm::mat4_cast(transform().rotation());
    Matrix4 flip = glm::rotate(Matrix4(1.f), glm::pi<float>(), Vector3(0, 1, 0));
    return glm::inverse(world * flip);
}

Matrix4 Camera::projectionMatrix() const {
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

// Unprojects the pixel at the near and far planes to get the direction, but starts the ray at the
// camera itself. On a 540 wide screen px.x = 270 gives nx = 0.
Ray Camera::ScreenPointToRay(const Vector2& px) const {
    Vector2 s = Screen();
    float nx = s.x > 0 ? px.x / s.x * 2.f - 1.f : 0.f;
    float ny = s.y > 0 ? px.y / s.y * 2.f - 1.f : 0.f;
    Matrix4 inv = glm::inverse(projectionMatrix() * viewMatrix());
    Vector4 nearP = inv * Vector4(nx, ny, -1.f, 1.f);
    Vector4 farP = inv * Vector4(nx, ny, 1.f, 1.f);
    Vector3 a = Vector3(nearP) / nearP.w;
    Vector3 b = Vector3(farP) / farP.w;
    return {transform().position(), glm::normalize(b - a)};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    Vector4 clip = projectionMatrix() * viewMatrix() * Vector4(world, 1.f);
    Vector2 s = Screen();
    // A point level with the camera has w = 0 and cannot be divided; one behind it returns a
    // negative z.
    if (clip.w == 0) return {0, 0, 0};
    Vector3 ndc = Vector3(clip) / clip.w;
    return {(ndc.x + 1.f) * 0.5f * s.x, (ndc.y + 1.f) * 0.5f * s.y, clip.w};
}

}  // namespace Quorvane::Engine
