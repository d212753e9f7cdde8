#pragma once
// The drawing system: owns the window (none in headless runs), its event pump and a backend,
// gathers what the scene shows each frame and hands it to the backend.
//
// PollEvents pumps the SDL events and keeps Camera::screenSize equal to the drawable size.
// Render (priority 50, after the UI system has filled UiDrawList at 40) draws the 3D scene and
// the UI batches, takes the screenshot when one is due, then swaps.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/RenderScale.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Engine.h"

namespace Quorvane::Engine {

class Window;
class MeshRenderer;

class RendererSystem : public EngineSystem {
public:
    explicit RendererSystem(const EngineOptions& options);
    ~RendererSystem() override;

    void PollEvents() override;
    void Render() override;
    void SceneUnloading(Scene& scene) override;

    // Why drawing could not start for the most recent engine (no display, no GL context), as one
    // line with what to do about it; empty when it started. The engine is asked to quit then.
    static const std::string& startupFailure();

    bool drawing() const { return mWindow != nullptr; }
    bool gles() const;
    Renderer& backend() { return *mBackend; }
    // What the last frame drew. The pointers in it are only good within that frame.
    const RenderFrame& lastFrame() const { return mFrame; }
    // The screenshot asked for in the options has been written.
    bool screenshotWritten() const { return mScreenshotWritten; }
    // Average time to draw and present one frame, in milliseconds (0 before the first frame).
    double averageFrameMs() const { return mFramesTimed ? mDrawSeconds * 1000.0 / mFramesTimed : 0.0; }
    // Frames drawn, those of them that drew the 3D scene (the others drew the interface over the
    // scene's kept picture), and frames not drawn because their picture was the one on screen.
    int framesDrawn() const { return mFramesTimed; }
    int scenesDrawn() const { return mScenesDrawn; }
    int framesUnchanged() const { return mFramesUnchanged; }
    // The 3D scene's resolution against the screen's for the next frame.
    float renderScale() const { return mScale.value(); }

private:
public:
    // An interface batch as a key (texture, texture coordinates, colours, indices), its vertices'
    // places, and where it lands on the screen.
    struct UiBatchKey {
        std::vector<uint8_t> bytes;
        std::vector<Vector2> positions;
        PixelRect footprint;
    };
    static void UiKeysOf(const RenderFrame& frame, std::vector<UiBatchKey>& keys);
    // Where the screen shows something else when the batches `now` replace `shown`: a batch whose
    // key differs, or one of whose vertices moved by `least` pixels or more. Over a still scene
    // the screen then keeps a batch that moved by less than `least` (a title that breathes by a
    // fraction of a pixel a frame) as it is until the move adds up.
    static void UiChanged(const std::vector<UiBatchKey>& shown, const std::vector<UiBatchKey>& now, float least,
                          std::vector<PixelRect>& parts);
    // After drawing `parts` of the screen again: what the screen now shows of each batch (`shown`
    // becomes `now` in every batch that reaches into a part drawn).
    static void UiShown(std::vector<UiBatchKey>& shown, const std::vector<UiBatchKey>& now,
                        const std::vector<PixelRect>& parts);
    // Over a still scene, the least move of the interface that is drawn (pixels).
    static constexpr float kLeastMove = 1.f;

private:
    void Gather(RenderFrame& frame);
    void GatherShadows(RenderFrame& frame, const std::vector<MeshRenderer*>& renderers);
    bool FlatTop(const Mesh& mesh);
    void TakeScreenshot();

    EngineOptions mOptions;
    std::unique_ptr<Window> mWindow;
    std::unique_ptr<Renderer> mBackend;
    RenderFrame mFrame;
    std::unordered_map<uint64_t, bool> mFlatTops;
    bool mScreenshotDone = false;
    bool mScreenshotWritten = false;
    double mDrawSeconds = 0;
    int mFramesTimed = 0;
    int mFramesUnchanged = 0;
    int mScenesDrawn = 0;
    RenderScale mScale;
    // What this frame and the frame on screen show: the 3D scene, and each interface batch.
    std::vector<uint8_t> mSceneKey, mShownSceneKey;
    std::vector<UiBatchKey> mUiKeys, mShownUiKeys;
    bool mMustDraw = true;
    int mEvents = -1;
};

}  // namespace Quorvane::Engine
