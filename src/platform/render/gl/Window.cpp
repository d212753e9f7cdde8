#include "platform/render/gl/Window.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <SDL2/SDL.h>
#include <nlohmann/json.hpp>

#include "platform/base/Application.h"
#include "platform/base/DataFiles.h"
#include "platform/base/Log.h"
#include "platform/render/gl/GlApi.h"
#include "platform/render/gl/WindowIcon.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SdlEvents.h"

namespace Quorvane::Engine {
namespace {

Window* gCurrent = nullptr;

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Portrait, as on a phone held upright.
constexpr int kUnitWide = 9, kUnitHigh = 16;
// The kept place is a few dozen bytes; anything much larger is not ours.
constexpr std::size_t kMaxPlaceBytes = 4096;
// Kept values past these are not a window's: a broken or hand-edited file.
constexpr int kMaxSide = 8192, kMaxOffset = 65536;

ScreenRect Centred(const ScreenRect& area, int width, int height) {
    return {area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width, height};
}

bool Contains(const ScreenRect& area, int x, int y) {
    return x >= area.x && y >= area.y && x < area.x + area.width && y < area.y + area.height;
}

bool Inside(const ScreenRect& area, const ScreenRect& r) {
    return r.x >= area.x && r.y >= area.y && r.x + r.width <= area.x + area.width &&
           r.y + r.height <= area.y + area.height;
}

std::string SizeText(const ScreenRect& r) { return std::to_string(r.width) + "x" + std::to_string(r.height); }
std::string RectText(const ScreenRect& r) {
    return SizeText(r) + " at (" + std::to_string(r.x) + ", " + std::to_string(r.y) + ")";
}

// How many event pumps (frames) a fitted window waits for its window manager's frame to be known.
constexpr int kFrameChecks = 60;

// Every display's usable area (less the panels and docks), by SDL's display index; an empty one
// for a display that reports none.
std::vector<ScreenRect> UsableAreas() {
    std::vector<ScreenRect> areas;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect r{};
        if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) r = {};
        areas.push_back({r.x, r.y, r.w, r.h});
    }
    return areas;
}

std::filesystem::path PlaceFile() {
    return std::filesystem::path(Application::persistentDataPath()) / Window::kPlaceFile;
}

// The place kept last time, if any. A file that cannot be read is moved aside, so nothing is lost;
// `mayWrite` is false when it could not be, so that it is not overwritten either.
std::optional<WindowPlace> ReadKeptPlace(bool& mayWrite) {
    mayWrite = true;
    const std::filesystem::path file = PlaceFile();
    const auto read = DataFiles::Read(file, kMaxPlaceBytes);
    if (read.status == DataFiles::Status::Missing) return std::nullopt;
    std::string why = read.error;
    if (read) {
        std::string parseWhy;
        if (auto place = Window::ParsePlace(read.bytes, parseWhy)) return place;
        why = file.string() + " is not a window place: " + parseWhy;
    }
    const std::filesystem::path aside = DataFiles::KeepAside(file);
    mayWrite = !aside.empty();
    Log::Warning(why + (mayWrite ? "; it is kept as " + aside.string() : "; it is left as it is and not written over") +
                 ", and the window opens at its default place");
    return std::nullopt;
}

// Mesa unloads its driver when the last context goes, and LeakSanitizer then reports what the
// driver kept as leaks it can no longer name. Keeping the software driver loaded avoids that.
void KeepSoftwareDriverLoaded() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool done = [] {
        std::vector<std::string> dirs;
        if (const char* env = std::getenv("LIBGL_DRIVERS_PATH")) dirs.emplace_back(env);
        dirs.emplace_back("/usr/lib/x86_64-linux-gnu/dri");
        dirs.emplace_back("/usr/lib/aarch64-linux-gnu/dri");
        dirs.emplace_back("/usr/lib/dri");
        dirs.emplace_back("/usr/lib64/dri");
        for (auto& d : dirs)
            if (dlopen((d + "/swrast_dri.so").c_str(), RTLD_NOW | RTLD_NODELETE)) return true;
        return false;
    }();
    (void)done;
#endif
}

struct Attempt {
    bool gles;
    int alpha;
};

bool VersionUsable(bool gles) {
#ifdef __EMSCRIPTEN__
    return gles;  // a WebGL 2 context is GL ES 3.0
#else
    // epoxy reads the version of the current context: 33 for 3.3, 30 for ES 3.0.
    if (gles) return !epoxy_is_desktop_gl() && epoxy_gl_version() >= 30;
    return epoxy_is_desktop_gl() && epoxy_gl_version() >= 33;
#endif
}

// Picks the video driver SDL is to start; false when there is no display to use.
bool ChooseVideoDriver(const EngineOptions& options, [[maybe_unused]] std::string& error) {
    if (options.offscreen) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
#if defined(__linux__) && !defined(__ANDROID__)
    else if (!EnvSet("SDL_VIDEODRIVER") && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) {
        // SDL would fall back to its offscreen driver and play on, unseen.
        error = "no display (DISPLAY is not set)";
        return false;
    } else if (!EnvSet("SDL_VIDEODRIVER") && !EnvSet("WAYLAND_DISPLAY")) {
        // Only X is on offer; probing Wayland as well would only print its own complaint.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
#endif
    return true;
}

// Starts SDL's video system and names the driver it runs; false with the reason when there is no
// display.
bool StartVideo(const EngineOptions& options, std::string& driver, std::string& error) {
    if (!ChooseVideoDriver(options, error)) return false;
    KeepSoftwareDriverLoaded();
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // a later start may ask for another driver
    if (started != 0) {
        error = std::string("the video system did not start (") + SDL_GetError() + ")";
        if (EnvSet("DISPLAY")) error += " on display " + std::string(std::getenv("DISPLAY"));
        return false;
    }
    driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        // SDL fell back to a driver nobody asked for: there is no display.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "no display (SDL found only its " + driver + " video driver)";
        return false;
    }
    return true;
}

// The contexts to try, in order: GL 3.3 core unless GL ES is forced, then GL ES 3.0; each with an
// alpha channel first.
std::vector<Attempt> Attempts(bool forceGles) {
#ifdef __EMSCRIPTEN__
    forceGles = true;  // the browser has WebGL 2 only
#endif
    std::vector<Attempt> attempts;
    if (!forceGles) attempts.insert(attempts.end(), {{false, 8}, {false, 0}});
    attempts.insert(attempts.end(), {{true, 8}, {true, 0}});
    return attempts;
}

void SetContextAttributes(const Attempt& a) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.gles ? 0 : 3);
    if (!a.gles) SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);  // blob shadows gather in the alpha channel
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

struct GlWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    int alpha = 0;  // the framebuffer's alpha bits
};

// A window with a current context of one kind; none, with the reason in lastError, when the
// driver has no such context. The EGL configuration is chosen with the window, so each attempt
// gets a window of its own.
GlWindow TryContext(const Attempt& a, const ScreenRect& at, std::string& lastError) {
    SetContextAttributes(a);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_Window* sw = SDL_CreateWindow("Quorvane", at.x, at.y, at.width, at.height, flags);
    if (!sw) {
        lastError = SDL_GetError();
        return {};
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(sw);
    if (!ctx) {
        lastError = SDL_GetError();
        SDL_DestroyWindow(sw);
        return {};
    }
    if (SDL_GL_MakeCurrent(sw, ctx) != 0 || !VersionUsable(a.gles)) {
        lastError = a.gles ? "no GL ES 3.0 context" : "no GL 3.3 core context";
        SDL_GL_DeleteContext(ctx);
        SDL_DestroyWindow(sw);
        return {};
    }
    GlWindow made{sw, ctx, 0};
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &made.alpha);
    return made;
}

// Vsync in a window (adaptive where the driver has it); an offscreen surface is never shown.
void SetSwapInterval(bool offscreen) {
#ifdef __EMSCRIPTEN__
    // The page's animation frames pace the frames; SDL would try to retime a loop not yet handed over.
    (void)offscreen;
    return;
#endif
    if (offscreen)
        SDL_GL_SetSwapInterval(0);
    else if (SDL_GL_SetSwapInterval(-1) != 0)
        SDL_GL_SetSwapInterval(1);
}

// The current context, for the log.
std::string Describe(bool gles, const std::string& driver) {
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return (gles ? "" : "OpenGL ") + str(GL_VERSION) + " (" + str(GL_RENDERER) + ", SDL driver " + driver + ")";
}

}  // namespace

std::unique_ptr<Window> Window::Open(const EngineOptions& options, std::string& error) {
    error.clear();
    std::string driver;
    if (!StartVideo(options, driver, error)) return nullptr;

    std::unique_ptr<Window> w(new Window());
    w->mOffscreen = driver == "offscreen";
    w->mHandheld = options.device == DeviceType::Handheld;
    w->mMainThread = std::this_thread::get_id();

    // Where it opens: the size asked for, centred, unless a desktop window fits its display.
    ScreenRect at{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED), options.width,
                  options.height};
    std::optional<WindowPlace> chosen;
    std::string how;
#ifdef __EMSCRIPTEN__
    const bool fit = false;  // the page sizes the canvas
#else
    const bool fit = !w->mOffscreen && !options.sizeAsked;
#endif
    std::vector<ScreenRect> usable;
    if (fit) usable = UsableAreas();
    if (!usable.empty()) {
        w->mKeptPlace = ReadKeptPlace(w->mRemember);
        chosen = ChoosePlace(usable, w->mKeptPlace, how);
        at = chosen->rect;
    }

    std::string lastError = "no attempt made";
    for (const Attempt& a : Attempts(options.forceGles)) {
        const GlWindow made = TryContext(a, at, lastError);
        if (!made.window) continue;
        w->mWindow = made.window;
        w->mContext = made.context;
        w->mGles = a.gles;
        w->mDestinationAlpha = made.alpha >= 8;
        break;
    }
    if (!w->mWindow) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = std::string(options.forceGles ? "no GL ES 3.0 context" : "no GL 3.3 core or GL ES 3.0 context") + " (" +
                lastError + ")";
        return nullptr;
    }
    SetSwapInterval(w->mOffscreen);
#ifndef __EMSCRIPTEN__
    w->mIcon = WindowIcon::Apply(w->mWindow);  // a browser tab shows the page's icon instead
#endif
    w->mDescription = Describe(w->mGles, driver);
    if (chosen) {
        w->mWindowed = w->place().rect;
        Log::Info("Window " + RectText(w->mWindowed) + ": " + how + (chosen->fullScreen ? "; full screen" : ""));
        // The window manager's frame is known a little after the window shows; until then the
        // window may sit a frame's height off where it was put.
        const int display = SDL_GetWindowDisplayIndex(w->mWindow);
        w->mIntended = chosen->rect;
        w->mFitted = display >= 0 && display < static_cast<int>(usable.size()) &&
                     chosen->rect == FitPortrait(usable[static_cast<size_t>(display)]);
        if (w->mFitted) w->mFrameArea = usable[static_cast<size_t>(display)];
        w->mFrameChecks = kFrameChecks;
        w->CheckFrame();
        if (chosen->fullScreen) w->ToggleFullScreen();
    }

    SDL_GetEventFilter(&w->mPreviousFilter, &w->mPreviousFilterData);
    SDL_SetEventFilter(&Window::Filter, w.get());
    gCurrent = w.get();
    return w;
}

Window::~Window() {
    KeepPlace();
    if (gCurrent == this) {
        SDL_SetEventFilter(mPreviousFilter, mPreviousFilterData);
        gCurrent = nullptr;
    }
    if (mContext) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(mContext));
    if (mWindow) SDL_DestroyWindow(mWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Vector2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(mWindow, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void Window::Swap() { SDL_GL_SwapWindow(mWindow); }

WindowPlace Window::place() const {
    WindowPlace p;
    SDL_GetWindowPosition(mWindow, &p.rect.x, &p.rect.y);
    SDL_GetWindowSize(mWindow, &p.rect.width, &p.rect.height);
    p.fullScreen = (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN) != 0;
    return p;
}

ScreenRect Window::FitPortrait(const ScreenRect& usable) {
    const int units = std::max({std::min(usable.width / kUnitWide, usable.height / kUnitHigh),
                                kSmallest.width / kUnitWide, kSmallest.height / kUnitHigh});
    ScreenRect r = Centred(usable, units * kUnitWide, units * kUnitHigh);
    // Larger than a tiny display, the title bar at least stays on it.
    r.x = std::max(r.x, usable.x);
    r.y = std::max(r.y, usable.y);
    return r;
}

WindowPlace Window::ChoosePlace(const std::vector<ScreenRect>& usable, const std::optional<WindowPlace>& kept,
                                std::string& how) {
    const ScreenRect main = usable.empty() ? ScreenRect{} : usable.front();
    std::string note;
    if (kept) {
        const ScreenRect& r = kept->rect;
        for (size_t i = 0; i < usable.size(); ++i) {
            const ScreenRect& area = usable[i];
            if (!Contains(area, r.x + r.width / 2, r.y + r.height / 2)) continue;
            const std::string display = "display " + std::to_string(i);
            if (r.width > area.width || r.height > area.height) {
                how = "the largest portrait size for the usable " + SizeText(area) + " of " + display +
                      ", smaller now than the size of last time";
                return {FitPortrait(area), kept->fullScreen};
            }
            if (Inside(area, r)) {
                how = "as it was last time";
                return *kept;
            }
            // Sticking out (a display's panel grew, say): moved just far enough to be whole again.
            how = "the size of last time, moved onto " + display;
            const ScreenRect moved{std::clamp(r.x, area.x, area.x + area.width - r.width),
                                   std::clamp(r.y, area.y, area.y + area.height - r.height), r.width, r.height};
            return {moved, kept->fullScreen};
        }
        note = "; the place of last time is on no display now";
    }
    how = "the largest portrait size for the usable " + SizeText(main) + " of display 0" + note;
    return {FitPortrait(main), kept && kept->fullScreen};
}

std::string Window::PlaceText(const WindowPlace& place) {
    nlohmann::ordered_json j;
    j["x"] = place.rect.x;
    j["y"] = place.rect.y;
    j["width"] = place.rect.width;
    j["height"] = place.rect.height;
    j["fullScreen"] = place.fullScreen;
    return j.dump() + "\n";
}

std::optional<WindowPlace> Window::ParsePlace(const std::string& text, std::string& why) {
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        why = "it is not JSON";
        return std::nullopt;
    }
    if (!j.is_object()) {
        why = "it is not a JSON object";
        return std::nullopt;
    }
    WindowPlace place;
    struct Field {
        const char* name;
        int* value;
        int least, most;
    };
    const Field fields[] = {{"x", &place.rect.x, -kMaxOffset, kMaxOffset},
                            {"y", &place.rect.y, -kMaxOffset, kMaxOffset},
                            {"width", &place.rect.width, 16, kMaxSide},
                            {"height", &place.rect.height, 16, kMaxSide}};
    for (const Field& f : fields) {
        const auto it = j.find(f.name);
        if (it == j.end() || !it->is_number_integer() || it->get<long long>() < f.least ||
            it->get<long long>() > f.most) {
            why = std::string("\"") + f.name + "\" is not a whole number from " + std::to_string(f.least) + " to " +
                  std::to_string(f.most);
            return std::nullopt;
        }
        *f.value = it->get<int>();
    }
    if (const auto it = j.find("fullScreen"); it != j.end()) {
        if (!it->is_boolean()) {
            why = "\"fullScreen\" is not true or false";
            return std::nullopt;
        }
        place.fullScreen = it->get<bool>();
    }
    return place;
}

void Window::CheckFrame() {
    if (mFrameChecks <= 0) return;
    --mFrameChecks;
    if (SDL_GetWindowFlags(mWindow) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) return;
    // Nothing known yet, or no window manager to draw a frame: try again next time.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(mWindow, &top, &left, &bottom, &right) != 0 || top + left + bottom + right == 0)
        return;
    mFrameChecks = 0;
    // Where the window was put, as the window's own area; a fitted one fits its frame in as well.
    ScreenRect want = mIntended;
    const ScreenRect frame{want.x - left, want.y - top, want.width + left + right, want.height + top + bottom};
    const ScreenRect& area = mFrameArea;
    if (mFitted && !Inside(area, frame))
        want = FitPortrait({area.x + left, area.y + top, area.width - left - right, area.height - top - bottom});
    if (place().rect == want) return;
    SDL_SetWindowSize(mWindow, want.width, want.height);
    SDL_SetWindowPosition(mWindow, want.x, want.y);
    mWindowed = want;
    Log::Info("Window " + RectText(want) + ", inside its frame of " + std::to_string(top) + " pixels above, " +
              std::to_string(bottom) + " below and " + std::to_string(left + right) + " beside");
}

void Window::NoteWindowedPlace() {
    const Uint32 aside = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN;
    if (SDL_GetWindowFlags(mWindow) & aside) return;
    mWindowed = place().rect;
}

void Window::ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN) != 0;
    if (!full) NoteWindowedPlace();
    // The desktop's own mode: no mode switch, and the game draws at the screen's size.
    if (SDL_SetWindowFullscreen(mWindow, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        Log::Warning(std::string("Full screen could not be ") + (full ? "left" : "entered") + ": " + SDL_GetError());
        return;
    }
    // Not every window manager (nor the lack of one) gives the old size back by itself.
    if (full) {
        SDL_SetWindowSize(mWindow, mWindowed.width, mWindowed.height);
        SDL_SetWindowPosition(mWindow, mWindowed.x, mWindowed.y);
    }
}

void Window::KeepPlace() {
    if (!mRemember || !mWindow) return;
    NoteWindowedPlace();
    const WindowPlace now{mWindowed, (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN) != 0};
    if (mKeptPlace == now) return;
    std::string reason;
    if (!DataFiles::Write(PlaceFile(), PlaceText(now), reason))
        Log::Warning("The window's place is not kept: " + reason);
}

int Window::Filter(void* self, SDL_Event* e) {
    auto* w = static_cast<Window*>(self);
    if (w->HandleAppEvent(*e)) {
        if (std::this_thread::get_id() == w->mMainThread) {
            w->UpdatePause();
        } else if (EngineCore::HasCurrent()) {
            // Some platforms send these from their own thread; the engine is only touched on the main one.
            EngineCore::Current().Post([] {
                if (gCurrent) gCurrent->UpdatePause();
            });
        }
    }
    // Every event stays in the queue, so the input code sees the app events too.
    return w->mPreviousFilter ? w->mPreviousFilter(w->mPreviousFilterData, e) : 1;
}

bool Window::HandleAppEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            mBackground = true;
            return true;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            mBackground = false;
            return true;
        default:
            return false;
    }
}

void Window::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            Application::Quit();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    mMinimised = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    mMinimised = false;
                    break;
                // On a desktop another window taking the focus leaves the game in view, so it plays on.
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    mFocusLost = mHandheld;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    mFocusLost = false;
                    break;
                case SDL_WINDOWEVENT_MOVED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    NoteWindowedPlace();
                    break;
                default:
                    break;
            }
            break;
#ifndef __EMSCRIPTEN__
        // A browser keeps F11 for its own full screen.
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat && !mOffscreen) ToggleFullScreen();
            break;
#endif
        default:
            HandleAppEvent(e);
            break;
    }
    UpdatePause();
}

void Window::UpdatePause() {
    const bool hide = mBackground || mMinimised || mFocusLost;
    if (hide == mPausedByUs || !EngineCore::HasCurrent()) return;
    mPausedByUs = hide;
    EngineCore::Current().SetPaused(hide);
}

void Window::PumpEvents() {
#ifndef __EMSCRIPTEN__
    // Paused, a desktop waits for events; a browser stops calling while the tab is hidden anyway.
    if (mPausedByUs) SDL_WaitEventTimeout(nullptr, 100);
#endif
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        Handle(e);
        SdlEvents::Dispatch(e);
    }
    CheckFrame();
}

}  // namespace Quorvane::Engine
