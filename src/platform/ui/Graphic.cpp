#include "platform/ui/Graphic.h"

#include "platform/ui/CanvasGroup.h"

namespace Quorvane::Engine {

void Graphic::Serialize(Archive& a) {
    a.Field("color", mColor);
    a.Field("raycastTarget", raycastTarget);
}

// On an object with a canvas group, alpha fades the group, and with it everything below; whichever
// of the two components comes first.
bool Graphic::SetAnimatedValue(const std::string& property, const Vector4& value) {
    if (property == "alpha")
        if (auto* g = GetComponent<CanvasGroup>()) return g->SetAnimatedValue(property, value);
    if (property == "color")
        mColor = value;
    else if (property == "alpha")
        mColor.a = value.x;
    else
        return false;
    return true;
}

bool Graphic::GetAnimatedValue(const std::string& property, Vector4& value) const {
    if (property == "alpha")
        if (auto* g = GetComponent<CanvasGroup>()) return g->GetAnimatedValue(property, value);
    if (property == "color")
        value = mColor;
    else if (property == "alpha")
        value = {mColor.a, 0, 0, 0};
    else
        return false;
    return true;
}

}  // namespace Quorvane::Engine
