#include "platform/scene/HostLoop.h"

#include <emscripten.h>

#include "platform/base/Application.h"
#include "platform/scene/Engine.h"

namespace Quorvane::Engine {

namespace {

struct Loop {
    EngineCore* engine = nullptr;
    int maxFrames = 0;
    double maxSeconds = 0;
    int frames = 0;
    double lastFrameMs = 0;
    std::function<void()> finished;
};
Loop gLoop;

bool Over() {
    const Loop& l = gLoop;
    return l.engine->quitRequested() || Application::quitRequested() || (l.maxFrames > 0 && l.frames >= l.maxFrames) ||
           (l.maxSeconds > 0 && l.engine->unscaledTime() >= l.maxSeconds - 1e-9);
}

void OneFrame() {
    Loop& l = gLoop;
    if (Over()) {
        emscripten_cancel_main_loop();
        if (auto done = std::move(l.finished)) done();
        return;
    }
    // The page calls at its display's rate; the game keeps its own cap (30 frames a second).
    const int fps = l.engine->targetFrameRate();
    const double now = emscripten_get_now();
    if (fps > 0 && !l.engine->options().simulatedClock && l.frames > 0) {
        const double period = 1000.0 / fps;
        // A little early counts as due, so a 60 Hz display gives every second frame, not every third.
        if (now - l.lastFrameMs < period - 4.0) return;
    }
    l.lastFrameMs = now;
    l.engine->Frame();
    // The page takes its loading screen away once the game has drawn.
    if (++l.frames == 1)
        EM_ASM({
            if (Module.quorvaneFirstFrame) Module.quorvaneFirstFrame();
        });
}

}  // namespace

// The page calls this the moment its tab is hidden or shown (web/runtime.js): no frame runs while
// a tab is hidden, so waiting for the next frame to notice would leave the music playing.
extern "C" EMSCRIPTEN_KEEPALIVE void quorvane_page_hidden(int hidden) {
    if (EngineCore::HasCurrent()) EngineCore::Current().SetPaused(hidden != 0);
}

void HostLoop::Run(EngineCore& engine, int maxFrames, double maxUnscaledSeconds, std::function<void()> finished) {
    gLoop = Loop{&engine, maxFrames, maxUnscaledSeconds, 0, 0, std::move(finished)};
    engine.Boot();
    emscripten_set_main_loop(OneFrame, 0, false);
}

}  // namespace Quorvane::Engine
