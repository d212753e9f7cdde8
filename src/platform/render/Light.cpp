/*
 * Boils a light component down to plain settings for drawing: the direction comes from its
 * object's transform, the colours from its serialized fields, and a fixed set serves when there is
 * no light.
 */
#include "platform/render/Light.h"

#include <algorithm>

#include "platform/scene/Archive.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(Light);

void Light::Serialize(Archive& a) {
    a.Field("color", color);
    a.Field("intensity", intensity);
    a.Field("ambientColor", ambientColor);
}

Vector3 Light::direction() const {
    Vector3 d = transform().forward();
    float len = glm::length(d);
    // A forward vector of length 1e-6 or less gives straight down, so the division never meets
    // zero.
    return len > 1e-6f ? d / len : Vector3(0, -1, 0);
}

Light::Settings Light::settings() const {
    // A negative intensity counts as 0. The product scales alpha too, so it goes back to 1.
    Color c = color * std::max(intensity, 0.f);
    c.a = 1;
    return {direction(), c, ambientColor};
}

Light::Settings Light::Default() {
    static const Settings settings = [] {
        Light defaults;  // the field defaults, without an object
        Color c = defaults.color * defaults.intensity;
        c.a = 1;
        return Settings{glm::normalize(Euler(50, 30, 0) * kForward), c, defaults.ambientColor};
    }();
    return settings;
}

Light* Light::Find() {
    if (!EngineCore::HasCurrent()) return nullptr;
    for (Behaviour* b : EngineCore::Current().Behaviours())
        if (auto* l = dynamic_cast<Light*>(b); l && l->isActiveAndEnabled()) return l;
    return nullptr;
}

}  // namespace Quorvane::Engine
