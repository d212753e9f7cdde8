#pragma once
// Where an interface element sits inside its parent's rectangle. The anchors are fractions of
// the parent's rectangle (min and max corner); the element's size is the anchors' span plus
// sizeDelta, and its pivot (a fraction of its own rectangle) sits at the anchors' point plus
// anchoredPosition. Units are those of the canvas. The object's transform scales and turns the
// element about its pivot.
#include <optional>

#include "platform/base/Math.h"
#include "platform/scene/Animatable.h"
#include "platform/scene/Component.h"
#include "platform/ui/Gui.h"

namespace Quorvane::Engine {

class RectTransform : public Component, public IAnimatable {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};

    void Serialize(Archive& a) override;
    // Animation may slide or size it: "anchoredPosition" and "sizeDelta" (two numbers each), or
    // move its anchors, "anchorMin" and "anchorMax", to travel a share of its parent on any screen.
    bool SetAnimatedValue(const std::string& property, const Vector4& value) override;
    bool GetAnimatedValue(const std::string& property, Vector4& value) const override;

    // The pivot's place in the parent's space, for a parent rectangle.
    Vector2 PivotPosition(const Rect& parent) const;
    // The element's rectangle in its own space (origin at the pivot), for a parent rectangle.
    Rect LocalRect(const Rect& parent) const;
    // The element's bounds on screen in pixels (origin bottom left); none unless it is an
    // active element under an active canvas.
    std::optional<Rect> screenRect() const;

    bool PlacesOnScreen() const override { return true; }
    std::optional<Vector2> ScreenPoint() const override;
};

}  // namespace Quorvane::Engine
