#include "platform/input/InputSystem.h"

#include <algorithm>
#include <climits>
#include <optional>

#include <SDL2/SDL.h>

#include "platform/base/Log.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/Camera.h"
#include "platform/scene/SdlEvents.h"

namespace Quorvane::Engine {

QV_REGISTER_SYSTEM(10, [](const EngineOptions& o) { return std::make_unique<InputSystem>(o); });

namespace {
constexpr int64_t kMouse = INT64_MIN;  // the mouse, among SDL's finger ids
enum { kPointerDown, kPointerMove, kPointerUp };

double Now() { return EngineCore::HasCurrent() ? EngineCore::Current().unscaledTime() : 0.0; }

// The keys the game answers to, by SDL's key codes (the layout's keys, not their places).
std::optional<Key> KeyOf(SDL_Keycode code) {
    switch (code) {
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_AC_BACK:
            return Key::Back;
        default:
            return std::nullopt;
    }
}
}  // namespace

InputSystem::InputSystem(const EngineOptions& options) {
    Input::Clear();
    ScriptedInput::Clear();
    // Without a window nobody reports a drawable size; the requested one stands in.
    if (options.headless) Camera::screenSize({static_cast<float>(options.width), static_cast<float>(options.height)});
    mHandler = SdlEvents::AddHandler([this](const SDL_Event& e) { HandleSdlEvent(e); });
    if (!options.inputScript.empty()) ScriptedInput::LoadFile(options.inputScript);
    if (!options.recordPath.empty()) {
        mRecord.open(options.recordPath, std::ios::trunc);
        if (!mRecord) {
            Log::Error("Cannot write the input recording " + options.recordPath + "; nothing is recorded");
        } else {
            mRecording = true;
            mRecord << "# Input recorded by quorvane: " << options.width << "x" << options.height << " pixels, "
                    << (options.device == DeviceType::Handheld ? "handheld" : "desktop") << " device\n";
            mRecord.flush();
        }
    }
}

InputSystem::~InputSystem() {
    SdlEvents::RemoveHandler(mHandler);
    FlushMoves();
}

void InputSystem::BeginFrame() {
    FlushMoves();
    ScriptedInput::Update(Now());
    Input::Advance();
}

void InputSystem::Paused(bool paused) {
    if (!paused) return;
    Input::LoseFocus();
    mPointers.clear();
    mPendingMoves.clear();
}

void InputSystem::HandleSdlEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touch screens also send mouse events made from the fingers; the fingers count, not those.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            Pointer(e.type == SDL_MOUSEBUTTONDOWN ? kPointerDown : kPointerUp, kMouse,
                    MousePixels(e.button.windowID, e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            Pointer(kPointerMove, kMouse, MousePixels(e.motion.windowID, e.motion.x, e.motion.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            // And some platforms turn the mouse into a finger; the mouse events count, not those.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
            Pointer(e.type == SDL_FINGERDOWN ? kPointerDown
                    : e.type == SDL_FINGERUP ? kPointerUp
                                             : kPointerMove,
                    e.tfinger.fingerId, FingerPixels(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_KEYDOWN:
            // A held key repeats; the game wants the press.
            if (e.key.repeat) return;
            if (auto key = KeyOf(e.key.keysym.sym)) {
                Input::PressKey(*key);
                if (mRecording) Record(ScriptedInput::KeyLine(Now(), *key));
            }
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Paused(true);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            Paused(true);
            break;
        default:
            break;
    }
}

void InputSystem::Pointer(int kind, int64_t source, const Vector2& px) {
    const bool desktop = Application::deviceType() != DeviceType::Handheld;
    auto it = mPointers.find(source);
    switch (kind) {
        case kPointerDown: {
            if (it != mPointers.end()) return;
            // A desktop has one pointer: the mouse, or the first finger of a touch screen.
            if (desktop && !mPointers.empty()) return;
            int id = 0;  // the lowest id free, so the first finger down is touch 0
            if (!desktop)
                while (std::any_of(mPointers.begin(), mPointers.end(), [&](auto& kv) { return kv.second == id; })) ++id;
            mPointers[source] = id;
            Input::Press(px, id);
            if (mRecording) Record(ScriptedInput::Line(Now(), ScriptedInput::Action::Press, px, id));
            break;
        }
        case kPointerMove:
            if (it == mPointers.end()) {
                if (desktop && source == kMouse) Input::Move(px, 0);  // hovering
                return;
            }
            Input::Move(px, it->second);
            if (mRecording) mPendingMoves[it->second] = {Now(), px};
            break;
        case kPointerUp: {
            if (it == mPointers.end()) return;
            int id = it->second;
            mPointers.erase(it);
            Input::Release(px, id);
            if (mRecording) {
                mPendingMoves.erase(id);
                Record(ScriptedInput::Line(Now(), ScriptedInput::Action::Release, px, id));
            }
            break;
        }
    }
}

Vector2 InputSystem::MousePixels(uint32_t windowId, int x, int y) const {
    // Mouse events come in window coordinates; the game works in drawable pixels (more of them
    // on a high-density screen).
    if (SDL_WasInit(SDL_INIT_VIDEO))
        if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
            int ww = 0, wh = 0, dw = 0, dh = 0;
            SDL_GetWindowSize(w, &ww, &wh);
            SDL_GL_GetDrawableSize(w, &dw, &dh);
            if (ww > 0 && wh > 0 && dw > 0 && dh > 0) {
                float sx = static_cast<float>(dw) / static_cast<float>(ww),
                      sy = static_cast<float>(dh) / static_cast<float>(wh);
                return {static_cast<float>(x) * sx, static_cast<float>(wh - y) * sy};
            }
        }
    Vector2 screen = Camera::screenSize();
    return {static_cast<float>(x), screen.y - static_cast<float>(y)};
}

Vector2 InputSystem::FingerPixels(float x, float y) const {
    // Fingers come normalised to the window: 0..1 from the top left.
    Vector2 screen = Camera::screenSize();
    return {x * screen.x, (1.f - y) * screen.y};
}

void InputSystem::Record(const std::string& line) {
    mRecord << line << '\n';
    mRecord.flush();  // a run that is killed keeps what was played
}

void InputSystem::FlushMoves() {
    if (!mRecording) return;
    for (auto& [id, m] : mPendingMoves) Record(ScriptedInput::Line(m.time, ScriptedInput::Action::Move, m.px, id));
    mPendingMoves.clear();
}

}  // namespace Quorvane::Engine
