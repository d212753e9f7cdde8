#include "platform/render/Renderer.h"

namespace Quorvane::Engine {

void RenderFrame::Clear() {
    // Keeps the vectors' storage: the frame is rebuilt every frame.
    hasCamera = false;
    opaque.clear();
    transparent.clear();
    blobs.clear();
    trailVertices.clear();
    trailIndices.clear();
    ui = nullptr;
}

}  // namespace Quorvane::Engine
