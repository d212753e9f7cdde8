#pragma once
// The SDL window with its GL context, and the SDL event pump.
//
// Context: GL 3.3 core first, GL ES 3.0 second (or only, when asked for), so the phones' API is
// the fallback and can be forced on desktop. Offscreen, SDL's offscreen video driver gives an EGL
// surface with no display at all.
//
// Events: every event goes to SdlEvents::Dispatch for the input code. Quit asks the application
// to quit; the app going to the background or the window being minimised pauses the engine and
// coming back resumes it. The app events are caught in an SDL event filter, because on phones
// they must be acted on before the event call returns.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/base/Math.h"

struct SDL_Window;
union SDL_Event;

namespace Quorvane::Engine {

struct EngineOptions;

class Window {
public:
    // None, with `error` saying why, when there is no display or no usable GL context.
    static std::unique_ptr<Window> Open(const EngineOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool gles() const { return mGles; }
    bool offscreen() const { return mOffscreen; }
    // The framebuffer keeps an alpha channel.
    bool destinationAlpha() const { return mDestinationAlpha; }
    // What is drawn into the window stays there after a swap: an offscreen surface (a buffer that
    // swapping leaves as it is), or a window whose swaps preserve the picture. A frame may then
    // draw only what changed.
    bool keepsPicture() const { return mKeepsPicture; }
    // "OpenGL ES 3.2 Mesa 22.3.6 (llvmpipe ...)", for the log.
    const std::string& contextDescription() const { return mDescription; }
    // The size drawn to, in pixels; larger than the window's size on high-DPI screens.
    Vector2 drawableSize() const;
    void Swap();

    // Takes every pending event. While the app is hidden it first waits a little for one, so a
    // minimised game does not spin.
    void PumpEvents();
    // The app is in the background, or its window is minimised or hidden.
    bool hidden() const { return mPausedByUs; }

private:
    Window() = default;
    static int Filter(void* self, SDL_Event* e);
    bool HandleAppEvent(const SDL_Event& e);
    void Handle(const SDL_Event& e);
    void UpdatePause();

    SDL_Window* mWindow = nullptr;
    void* mContext = nullptr;
    bool mGles = false;
    bool mOffscreen = false;
    bool mDestinationAlpha = false;
    bool mKeepsPicture = false;
    bool mHandheld = false;
    std::string mDescription;

    std::atomic<bool> mBackground{false};
    bool mMinimised = false;
    bool mFocusLost = false;  // counts on handhelds only: there it means another app came up
    bool mPausedByUs = false;
    std::thread::id mMainThread;
    int (*mPreviousFilter)(void*, SDL_Event*) = nullptr;
    void* mPreviousFilterData = nullptr;
};

}  // namespace Quorvane::Engine
