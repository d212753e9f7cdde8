/*
 * Computes an element's place from its parent's rectangle, and exposes the layout fields to scene
 * data and animation. PivotPosition gives the pivot in the parent's space and LocalRect the
 * rectangle around that pivot, so the two together place the element. Bounds on screen come from
 * UiSystem instead.
 */
#include "platform/ui/RectTransform.h"

#include "platform/scene/Archive.h"
#include "platform/scene/Registry.h"
#include "platform/ui/UiSystem.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(RectTransform);

void RectTransform::Serialize(Archive& a) {
    a.Field("anchorMin", anchorMin);
    a.Field("anchorMax", anchorMax);
    a.Field("pivot", pivot);
    a.Field("anchoredPosition", anchoredPosition);
    a.Field("sizeDelta", sizeDelta);
}

// Uses the first two numbers of the value. The pivot is serialized but not animated, so it returns
// false like an unknown name.
bool RectTransform::SetAnimatedValue(const std::string& property, const Vector4& value) {
    if (property == "anchoredPosition")
        anchoredPosition = Vector2(value);
    else if (property == "anchorMin")
        anchorMin = Vector2(value);
    else if (property == "anchorMax")
        anchorMax = Vector2(value);
    else if (property == "sizeDelta")
        sizeDelta = Vector2(value);
    else
        return false;
    return true;
}

bool RectTransform::GetAnimatedValue(const std::string& property, Vector4& value) const {
    if (property == "anchoredPosition")
        value = {anchoredPosition, 0, 0};
    else if (property == "anchorMin")
        value = {anchorMin, 0, 0};
    else if (property == "anchorMax")
        value = {anchorMax, 0, 0};
    else if (property == "sizeDelta")
        value = {sizeDelta, 0, 0};
    else
        return false;
    return true;
}

// In a 400 by 200 parent at (0, 0), anchors (0, 0) to (1, 0), pivot (0.5, 0) and position (0, 20)
// give (200, 20).
Vector2 RectTransform::PivotPosition(const Rect& parent) const {
    Vector2 origin{parent.x, parent.y}, size{parent.width, parent.height};
    Vector2 lo = origin + anchorMin * size, hi = origin + anchorMax * size;
    return lo + (hi - lo) * pivot + anchoredPosition;
}

Rect RectTransform::LocalRect(const Rect& parent) const {
    Vector2 span = (anchorMax - anchorMin) * Vector2{parent.width, parent.height};
    // With those anchors, a sizeDelta of (-40, 50) makes it 360 by 50, starting at (-180, 0).
    Vector2 size = span + sizeDelta;
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

std::optional<Rect> RectTransform::screenRect() const { return UiSystem::ScreenRectOf(gameObject()); }

std::optional<Vector2> RectTransform::ScreenPoint() const {
    const auto r = screenRect();
    if (!r) return std::nullopt;
    return Vector2(r->x + r->width / 2, r->y + r->height / 2);
}

}  // namespace Quorvane::Engine
