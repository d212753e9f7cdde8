/*
 * Turns angles in degrees into quaternions and back; Euler and EulerAngles must keep the same axis
 * order, y * x * z, or a round trip changes the rotation.
 */
#include "platform/base/Math.h"

#include <cmath>

namespace Quorvane::Engine {

Quaternion AngleAxis(float deg, const Vector3& axis) { return glm::angleAxis(glm::radians(deg), glm::normalize(axis)); }

Quaternion Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, kUp) * AngleAxis(xDeg, kRight) * AngleAxis(zDeg, kForward);
}

Vector3 EulerAngles(const Quaternion& q) {
    // Decompose R = Ry * Rx * Rz.
    glm::mat3 m = glm::mat3_cast(q);
    float sx = -m[2][1];
    // Rounding can push the sine just past 1, where asin gives NaN.
    sx = std::fmax(-1.f, std::fmin(1.f, sx));
    float x = std::asin(sx);
    float y, z;
    // Near x = ±90 degrees y and z turn about the same axis, so z is set to 0 and y takes the
    // whole turn.
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    auto wrap = [](float d) { return d < 0 ? d + 360.f : d; };
    return {wrap(glm::degrees(x)), wrap(glm::degrees(y)), wrap(glm::degrees(z))};
}

}  // namespace Quorvane::Engine
