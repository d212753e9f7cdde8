/*
 * Holds a group's alpha and flags; loading and animation both set alpha through the one setter
 * that bounds it.
 */
#include "platform/ui/CanvasGroup.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Archive.h"
#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(CanvasGroup);

// 1.7 becomes 1; NaN, which clamp would let through, and infinity become 0.
void CanvasGroup::alpha(float a) { mAlpha = std::isfinite(a) ? std::clamp(a, 0.f, 1.f) : 0.f; }

bool CanvasGroup::SetAnimatedValue(const std::string& property, const Vector4& value) {
    if (property != "alpha") return false;
    alpha(value.x);
    return true;
}

bool CanvasGroup::GetAnimatedValue(const std::string& property, Vector4& value) const {
    if (property != "alpha") return false;
    value = {mAlpha, 0, 0, 0};
    return true;
}

void CanvasGroup::Serialize(Archive& a) {
    // Goes through a local so that a loaded value is bounded too.
    float v = mAlpha;
    a.Field("alpha", v);
    alpha(v);
    a.Field("interactable", interactable);
    a.Field("blocksRaycasts", blocksRaycasts);
}

}  // namespace Quorvane::Engine
