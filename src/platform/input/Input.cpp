#include "platform/input/Input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <deque>
#include <set>

#include "platform/base/Log.h"
#include "platform/scene/Camera.h"

namespace Quorvane::Engine {
namespace {

enum class Kind { Down, Move, Up };

struct Pending {
    Kind kind;
    bool mouse;   // routed to the mouse (desktop) or to a touch (handheld)
    int pointer;  // the touch's finger id
    Vector2 px;
};

struct KeyEntry {
    Key key;
    const char* name;
};
constexpr KeyEntry kKeys[] = {{Key::Escape, "Escape"}, {Key::Back, "Back"}};
constexpr size_t kKeyCount = std::size(kKeys);

struct State {
    std::deque<Pending> queue;
    std::vector<Key> keyQueue;
    std::array<bool, kKeyCount> keyDown{};
    bool focusLost = false;
    std::vector<Touch> touches;
    bool mouseHeld = false, mouseDown = false, mouseUp = false;
    Vector2 mousePos{0, 0};
    bool overflowWarned = false;
};

State& S() {
    static State s;
    return s;
}

// A frame's worth of scripted or real input is a few dozen events; far more means nobody advances.
constexpr size_t kQueueLimit = 4096;
// A key counts once a frame however often it came, so a frame needs at most one of each.
constexpr size_t kKeyQueueLimit = 64;

void Queue(Kind kind, const Vector2& px, int pointer) {
    if (!std::isfinite(px.x) || !std::isfinite(px.y)) return;
    State& s = S();
    Pending p{kind, false, pointer, px};
    if (Application::deviceType() == DeviceType::Handheld) {
        if (pointer < 0) return;
    } else {
        if (pointer != 0) return;  // a desktop has one pointer: the mouse
        p.mouse = true;
    }
    if (s.queue.size() >= kQueueLimit) {
        if (!s.overflowWarned) Log::Warning("Input: too many pointer events queued; dropping the oldest");
        s.overflowWarned = true;
        s.queue.pop_front();
    }
    s.queue.push_back(p);
}

bool Finished(const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }

}  // namespace

DeviceType Input::deviceType() { return Application::deviceType(); }
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int index) {
    auto& t = S().touches;
    if (index < 0 || index >= static_cast<int>(t.size())) return Touch{};
    return t[static_cast<size_t>(index)];
}
const std::vector<Touch>& Input::touches() { return S().touches; }
bool Input::GetMouseButton(int button) { return button == 0 && S().mouseHeld; }
bool Input::GetMouseButtonDown(int button) { return button == 0 && S().mouseDown; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && S().mouseUp; }
Vector3 Input::mousePosition() { return {S().mousePos.x, S().mousePos.y, 0.f}; }
Vector2 Input::screenSize() { return Camera::screenSize(); }
bool Input::GetKeyDown(Key key) {
    const auto i = static_cast<size_t>(key);
    return i < kKeyCount && S().keyDown[i];
}

void Input::PressKey(Key key) {
    auto& q = S().keyQueue;
    if (q.size() < kKeyQueueLimit && static_cast<size_t>(key) < kKeyCount) q.push_back(key);
}

const char* Input::KeyName(Key key) {
    for (const KeyEntry& k : kKeys)
        if (k.key == key) return k.name;
    return "?";
}

std::optional<Key> Input::KeyNamed(const std::string& name) {
    auto same = [&](const char* known) {
        return std::equal(name.begin(), name.end(), known, known + std::strlen(known), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    for (const KeyEntry& k : kKeys)
        if (same(k.name)) return k.key;
    return std::nullopt;
}

std::string Input::KeyNames() {
    std::string text;
    for (size_t i = 0; i < kKeyCount; ++i) {
        if (i > 0) text += i + 1 == kKeyCount ? " or " : ", ";
        text += kKeys[i].name;
    }
    return text;
}

void Input::Press(const Vector2& px, int pointer) { Queue(Kind::Down, px, pointer); }
void Input::Move(const Vector2& px, int pointer) { Queue(Kind::Move, px, pointer); }
void Input::Release(const Vector2& px, int pointer) { Queue(Kind::Up, px, pointer); }

void Input::LoseFocus() {
    // What was queued before the focus went belongs to a press that is now abandoned.
    S().queue.clear();
    S().focusLost = true;
}

void Input::Clear() { S() = State{}; }

void Input::Advance() {
    State& s = S();
    // Touches that ended last frame are gone; the rest hold still until an event moves them.
    std::erase_if(s.touches, Finished);
    std::vector<Vector2> before;
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        before.push_back(t.position);
    }
    s.mouseDown = s.mouseUp = false;
    s.keyDown = {};
    for (Key k : s.keyQueue) s.keyDown[static_cast<size_t>(k)] = true;
    s.keyQueue.clear();

    if (s.focusLost) {
        s.focusLost = false;
        for (auto& t : s.touches) t.phase = TouchPhase::Canceled;
        s.mouseHeld = false;
    }

    // Apply events in order. An event that would hide a phase from the game (a release in the
    // frame its press began, a press in the frame the same pointer ended) waits for the next
    // frame, and so does everything after it for that pointer. So does a move in the frame of its
    // press: the press frame shows where the pointer went down, which a swipe is measured from,
    // however many moves a slow frame gathers.
    std::deque<Pending> later;
    std::set<int> blocked;
    bool mouseBlocked = false;
    for (auto& e : s.queue) {
        if (e.mouse) {
            if (mouseBlocked) {
                later.push_back(e);
                continue;
            }
            switch (e.kind) {
                case Kind::Down:
                    if (s.mouseHeld) break;
                    if (s.mouseUp) {
                        mouseBlocked = true;
                        later.push_back(e);
                        break;
                    }
                    s.mouseHeld = s.mouseDown = true;
                    s.mousePos = e.px;
                    break;
                case Kind::Move:
                    if (s.mouseDown) {
                        mouseBlocked = true;
                        later.push_back(e);
                        break;
                    }
                    s.mousePos = e.px;
                    break;
                case Kind::Up:
                    if (!s.mouseHeld) break;
                    if (s.mouseDown) {
                        mouseBlocked = true;
                        later.push_back(e);
                        break;
                    }
                    s.mouseHeld = false;
                    s.mouseUp = true;
                    s.mousePos = e.px;
                    break;
            }
            continue;
        }
        if (blocked.count(e.pointer)) {
            later.push_back(e);
            continue;
        }
        auto it =
            std::find_if(s.touches.begin(), s.touches.end(), [&](const Touch& t) { return t.fingerId == e.pointer; });
        Touch* t = it == s.touches.end() ? nullptr : &*it;
        auto defer = [&] {
            blocked.insert(e.pointer);
            later.push_back(e);
        };
        switch (e.kind) {
            case Kind::Down:
                if (t && Finished(*t))
                    defer();
                else if (!t) {
                    s.touches.push_back(Touch{e.pointer, e.px, {0, 0}, TouchPhase::Began});
                    before.push_back(e.px);
                }
                break;
            case Kind::Move:
                if (!t) break;  // hovering: touches exist only while down
                if (Finished(*t) || t->phase == TouchPhase::Began)
                    defer();
                else
                    t->position = e.px;
                break;
            case Kind::Up:
                if (!t || Finished(*t)) break;
                if (t->phase == TouchPhase::Began) {
                    defer();
                    break;
                }
                t->position = e.px;
                t->phase = TouchPhase::Ended;
                break;
        }
    }
    s.queue.swap(later);

    for (size_t i = 0; i < s.touches.size(); ++i) {
        Touch& t = s.touches[i];
        t.deltaPosition = t.phase == TouchPhase::Began ? Vector2{0, 0} : t.position - before[i];
        if (t.phase == TouchPhase::Stationary && t.deltaPosition != Vector2{0, 0}) t.phase = TouchPhase::Moved;
    }
}

}  // namespace Quorvane::Engine
