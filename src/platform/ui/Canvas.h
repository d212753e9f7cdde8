#pragma once
// The root of a scene's interface. Its children are laid out on a reference canvas of 1080 x 1920
// units (portrait) scaled to fit the screen: one unit is scaleFactor() pixels, and the canvas
// reaches to the screen's edges, so whichever side of the screen is relatively longer gets extra
// units. Root canvases draw in sortingOrder, then in scene order.
#include <optional>
#include <vector>

#include "platform/base/Math.h"
#include "platform/scene/Component.h"

namespace Quorvane::Engine {

class Canvas : public Behaviour {
public:
    Vector2 referenceResolution{1080, 1920};
    int sortingOrder = 0;

    void Serialize(Archive& a) override;
    void OnEnable() override;
    void OnDisable() override;

    // Screen pixels per canvas unit, for the current screen size.
    float scaleFactor() const;
    // The canvas in its own units: the whole screen.
    Vector2 size() const;
    // Whether this canvas is a root (no canvas above it); nested canvases lay out as plain elements.
    bool isRootCanvas() const;

    static float ScaleFor(const Vector2& screen, const Vector2& reference);
    // Enabled root canvases on active objects, in drawing order.
    static std::vector<Canvas*> Roots();

    // A root canvas covers the screen: the dump puts it at the screen's middle.
    bool PlacesOnScreen() const override { return true; }
    std::optional<Vector2> ScreenPoint() const override;
};

}  // namespace Quorvane::Engine
