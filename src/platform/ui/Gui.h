#pragma once
// The immediate-mode overlay: behaviours' OnGUI draws styled text lines each frame. Coordinates
// are screen pixels with the origin at the top left, as overlays are laid out.
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace Quorvane::Engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

struct GuiStyle {
    int fontSize = 24;
    Color color{1, 1, 1, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;
};

struct GuiLabel {
    Rect rect;
    std::string text;
    GuiStyle style;
};

class Gui {
public:
    static void Label(const Rect& rect, const std::string& text, const GuiStyle& style);
    // What the overlay drew this frame (the renderer draws it; tests read it).
    static const std::vector<GuiLabel>& Labels();
    static void BeginFrame();
};

}  // namespace Quorvane::Engine
