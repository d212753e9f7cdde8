#pragma once
// The backend of headless runs: draws nothing and keeps a count, so the frame loop and the
// scene gathering run the same way as with a window.
#include "platform/render/Renderer.h"

namespace Quorvane::Engine {

class NullRenderer : public Renderer {
public:
    std::string description() const override { return "none (headless)"; }
    void Draw(const RenderFrame& frame) override;
    bool ReadPixels(int, int, std::vector<uint8_t>&) override { return false; }

    int framesDrawn() const { return mFrames; }

private:
    int mFrames = 0;
};

}  // namespace Quorvane::Engine
