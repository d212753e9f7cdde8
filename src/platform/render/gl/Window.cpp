#include "platform/render/gl/Window.h"

#include <dlfcn.h>

#include <cstdlib>
#include <vector>

#include <SDL2/SDL.h>
#ifndef __EMSCRIPTEN__
#include <epoxy/egl.h>
#endif

#include "platform/base/Application.h"
#include "platform/render/gl/GlApi.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SdlEvents.h"

namespace Quorvane::Engine {
namespace {

Window* gCurrent = nullptr;

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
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
    // The 3D scene is drawn offscreen with a depth buffer of its own; the window only shows it.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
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
GlWindow TryContext(const Attempt& a, const EngineOptions& options, std::string& lastError) {
    SetContextAttributes(a);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_Window* sw = SDL_CreateWindow("Quorvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                      options.height, flags);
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

// Whether the current EGL window surface keeps its picture across swaps (GLX and the browser do
// not say; their swaps are taken to lose it).
bool SwapsPreserve() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    if (!epoxy_has_egl()) return false;
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    EGLint behaviour = 0;
    return display != EGL_NO_DISPLAY && surface != EGL_NO_SURFACE &&
           eglQuerySurface(display, surface, EGL_SWAP_BEHAVIOR, &behaviour) && behaviour == EGL_BUFFER_PRESERVED;
#endif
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

    std::string lastError = "no attempt made";
    for (const Attempt& a : Attempts(options.forceGles)) {
        const GlWindow made = TryContext(a, options, lastError);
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
    // SDL's offscreen driver draws into an EGL pbuffer, which a swap does not touch.
    w->mKeepsPicture = w->mOffscreen || SwapsPreserve();
    w->mDescription = Describe(w->mGles, driver);

    SDL_GetEventFilter(&w->mPreviousFilter, &w->mPreviousFilterData);
    SDL_SetEventFilter(&Window::Filter, w.get());
    gCurrent = w.get();
    return w;
}

Window::~Window() {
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
                default:
                    break;
            }
            break;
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
}

}  // namespace Quorvane::Engine
