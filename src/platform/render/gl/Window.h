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
//
// Size and place, on a desktop: the window opens portrait, at the largest 9:16 size that fits the
// usable area of its display, unless --size says otherwise; its size and place (and whether it
// was full screen) are kept in the data folder when it closes and taken again next time, while
// they still fit a display. F11 toggles full screen. Offscreen, and in a browser (where the page
// sizes the canvas), the size asked for is the size.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Math.h"

struct SDL_Window;
union SDL_Event;

namespace Quorvane::Engine {

struct EngineOptions;

// A rectangle on the desktop, in the screen coordinates SDL places windows in.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// What the window keeps between runs: its place out of full screen, and whether it was full screen.
struct WindowPlace {
    ScreenRect rect;
    bool fullScreen = false;
    bool operator==(const WindowPlace&) const = default;
};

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
    // The application's icon was set on the window (WindowIcon).
    bool hasIcon() const { return mIcon; }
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

    // The window's place now, and whether it is full screen.
    WindowPlace place() const;

    // The largest portrait 9:16 size that fits the usable area, centred in it; never smaller than
    // kSmallest, which is larger than the area on a tiny display.
    static ScreenRect FitPortrait(const ScreenRect& usable);
    static constexpr ScreenRect kSmallest{0, 0, 135, 240};
    // Where the window opens, given the displays' usable areas (the first is the main display)
    // and what was kept last time: that place while it still fits the display its centre is on
    // (moved onto it when it sticks out), else the main display's fit. `how` says which, for the log.
    static WindowPlace ChoosePlace(const std::vector<ScreenRect>& usable, const std::optional<WindowPlace>& kept,
                                   std::string& how);
    // The kept place as the file holds it, and back; none, with the reason, for a text that is not one.
    static std::string PlaceText(const WindowPlace& place);
    static std::optional<WindowPlace> ParsePlace(const std::string& text, std::string& why);
    static constexpr const char* kPlaceFile = "window.json";

private:
    Window() = default;
    static int Filter(void* self, SDL_Event* e);
    bool HandleAppEvent(const SDL_Event& e);
    void Handle(const SDL_Event& e);
    void UpdatePause();
    void CheckFrame();
    void NoteWindowedPlace();
    void ToggleFullScreen();
    void KeepPlace();

    SDL_Window* mWindow = nullptr;
    void* mContext = nullptr;
    bool mGles = false;
    bool mOffscreen = false;
    bool mDestinationAlpha = false;
    bool mIcon = false;
    bool mHandheld = false;
    std::string mDescription;

    bool mRemember = false;                 // a desktop window sized by the display, not by --size
    std::optional<WindowPlace> mKeptPlace;  // as read at the start; written again only if it changed
    ScreenRect mWindowed;                   // the last place out of full screen
    ScreenRect mIntended;                   // where the window was put when it opened
    bool mFitted = false;                   // to the display's usable area, which its frame is to fit in too
    ScreenRect mFrameArea;
    int mFrameChecks = 0;  // pumps left to look for the frame

    std::atomic<bool> mBackground{false};
    bool mMinimised = false;
    bool mFocusLost = false;  // counts on handhelds only: there it means another app came up
    bool mPausedByUs = false;
    std::thread::id mMainThread;
    int (*mPreviousFilter)(void*, SDL_Event*) = nullptr;
    void* mPreviousFilterData = nullptr;
};

}  // namespace Quorvane::Engine
