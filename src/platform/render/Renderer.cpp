/*
 * Joins screen rectangles and empties a RenderFrame for reuse.
 */
#include "platform/render/Renderer.h"

#include <algorithm>

namespace Quorvane::Engine {

PixelRect PixelRect::Union(const PixelRect& o) const {
    // An empty rectangle may still have an x and y, which must not stretch the result.
    if (o.empty()) return *this;
    if (empty()) return o;
    const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    const int x1 = std::max(x + width, o.x + o.width), y1 = std::max(y + height, o.y + o.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Size, renderScale, camera and light values stay as they were.
void RenderFrame::Clear() {
    // Keeps the vectors' storage: the frame is rebuilt every frame.
    hasCamera = false;
    sceneUnchanged = false;
    uiChanged.clear();
    opaque.clear();
    transparent.clear();
    blobs.clear();
    trailVertices.clear();
    trailIndices.clear();
    ui = nullptr;
}

}  // namespace Quorvane::Engine
