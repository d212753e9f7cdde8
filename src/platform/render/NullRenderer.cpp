/*
 * Draw ignores the frame and adds one to the counter behind framesDrawn().
 */
#include "platform/render/NullRenderer.h"

namespace Quorvane::Engine {

void NullRenderer::Draw(const RenderFrame&) { ++mFrames; }

}  // namespace Quorvane::Engine
