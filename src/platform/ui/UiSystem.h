#pragma once
// The interface's frame: lays out every active element under the root canvases, delivers the
// event system's clicks at the start of the frame, and in Render fills UiDrawList with the
// canvases' triangles (canvas order, then parents before children in sibling order) and then the
// immediate-mode overlay's text.
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/render/UiDraw.h"
#include "platform/scene/Engine.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Gui.h"
#include "platform/ui/text/TextRaster.h"

namespace Quorvane::Engine {

class Canvas;

// One active element as laid out this moment.
struct UiElement {
    GameObject* object = nullptr;
    Canvas* canvas = nullptr;  // its root canvas
    glm::mat3 toScreen{1.f};   // the element's own space (canvas units, origin at its pivot) to screen pixels
    Rect rect;                 // its rectangle in its own space
    float alpha = 1;           // the canvas groups' product
    bool interactable = true;  // no canvas group above forbids clicks
    bool blocksRaycasts = true;
    float pixelsPerUnit = 1;  // the canvas scale
};

class UiSystem : public EngineSystem {
public:
    UiSystem();
    ~UiSystem() override;
    void BeginFrame() override;
    void BeforeOverlay() override;
    void Render() override;

    // Every active element in drawing order.
    static void ForEachElement(const std::function<void(const UiElement&)>& fn);
    // Elements that catch pointers under a screen point, topmost first.
    static std::vector<UiHit> Raycast(const Vector2& screenPx);
    // An active element's bounds on screen in pixels; none when it is not laid out under a canvas.
    static std::optional<Rect> ScreenRectOf(const GameObject& go);

    // Clears UiDrawList and fills it for this moment (what Render does).
    void BuildDrawList();

private:
    void AddOverlay(std::vector<UiBatch>& batches);

    struct OverlayText {
        TextRaster raster;
        int frame = 0;
    };
    // Overlay lines are given anew each frame; their rendering is kept while they stay the same.
    std::map<std::tuple<std::string, int, int, int>, OverlayText> mOverlay;
    int mFrame = 0;
};

}  // namespace Quorvane::Engine
