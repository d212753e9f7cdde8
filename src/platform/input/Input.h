#pragma once
// The player's pointer input as the game reads it: touches on handheld devices, the left mouse
// button and pointer on desktops. Positions are pixels of the drawable area with the origin at
// the bottom left.
//
// Everything that produces input (SDL's fingers and mouse, scripted input, tests) feeds pointer
// events in through Press / Move / Release; they are queued and take effect when the input
// system advances the state at the start of a frame. The device type decides what they become:
// on a handheld every pointer is a touch; on a desktop pointer 0 is the mouse and other pointers
// are dropped. A pointer goes down for at least one frame: a press and a release that arrive in
// the same frame show as Began in one frame and Ended in the next, and the press frame shows the
// position it went down at, with the moves that came along in the next.
//
// Keys are only the few the game answers to. A key pressed between two frames is down in the
// next frame, for that frame only; held keys do not repeat.
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Application.h"
#include "platform/base/Math.h"

namespace Quorvane::Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{0, 0};       // pixels, origin bottom left
    Vector2 deltaPosition{0, 0};  // since the previous frame
    TouchPhase phase = TouchPhase::Canceled;
};

// Escape on a keyboard; Back is a phone's back button, which SDL reports as a key.
enum class Key { Escape, Back };

class Input {
public:
    // What the game reads, fixed for the whole frame.
    static DeviceType deviceType();
    static int touchCount();
    // A touch of this frame, in the order the fingers went down; out of range: a Canceled touch at (0, 0).
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();
    // Only the left button (0) exists; other buttons are never down.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);  // went down this frame
    static bool GetMouseButtonUp(int button);    // came up this frame
    static Vector3 mousePosition();              // z is 0
    static Vector2 screenSize();                 // the drawable area in pixels
    static bool GetKeyDown(Key key);             // went down this frame

    // Feeding the state. Pointer ids are small numbers; on a desktop only pointer 0 counts.
    static void Press(const Vector2& px, int pointer = 0);
    static void Move(const Vector2& px, int pointer = 0);  // a drag, or hovering with nothing pressed
    static void Release(const Vector2& px, int pointer = 0);
    // Focus lost or the app went to the background: every touch is Canceled and the mouse button
    // goes up without a GetMouseButtonUp (nothing should read it as a release at the pointer).
    static void LoseFocus();
    static void PressKey(Key key);

    // "Escape", "Back": the names scripts and recordings use.
    static const char* KeyName(Key key);
    // The key of a name, in any case; none for a name no key has.
    static std::optional<Key> KeyNamed(const std::string& name);
    // The names of every key, for messages: "Escape or Back".
    static std::string KeyNames();

    // The engine's side: once a frame, before anything reads input.
    static void Advance();
    // A fresh state for a new engine.
    static void Clear();
};

}  // namespace Quorvane::Engine
