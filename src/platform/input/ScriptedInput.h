#pragma once
// Input played from a script, for tests and for trying things by hand (`--input FILE`), and the
// line format that `--record FILE` writes. One event a line, at a time in seconds since the run
// started (unscaled, so a paused game still receives the click that resumes it):
//
//   # comments start with '#'
//   0.5 press 540 300            pointer down at pixel (540, 300), origin bottom left
//   0.6 move 540 420             drag to a point (or hover, with nothing pressed)
//   0.7 release 540 420          pointer up
//   1.0 swipe 540 200 560 1200 0.25   press, glide over 0.25 s, release at the end point
//   2.0 hold 540 300 0.8         press and keep still for 0.8 s, then release
//   3.0 click PlayButton         press and release at the centre of the active UI object so named
//   4.0 key Escape               a key goes down (Escape, or Back: a phone's back button)
//
// A coordinate may be a percentage of the screen ("50%"). Pointer actions take an optional
// "finger N" at the end (default 0) for multi-touch scripts. Events go through Input like real
// ones, so the device type decides whether they become touches or the mouse.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/input/Input.h"

namespace Quorvane::Engine {

class ScriptedInput {
public:
    enum class Action { Press, Release, Move, Swipe, Hold, Click, Key };

    // A coordinate pair; each part in pixels or as a fraction of the screen.
    struct Point {
        float x = 0, y = 0;
        bool xPercent = false, yPercent = false;
        Vector2 Resolve(const Vector2& screen) const;
    };

    struct Step {
        double time = 0;
        Action action = Action::Press;
        Point from, to;                         // `to` for swipes
        float duration = 0;                     // swipes and holds
        std::string target;                     // clicks: the object's name
        Engine::Key key = Engine::Key::Escape;  // keys
        int finger = 0;
        std::string source;  // where it came from, for messages
        int line = 0;
    };

    // Reads a script. Bad lines are logged as errors naming the source and line number and are
    // skipped; `errors` (when given) receives how many there were.
    static std::vector<Step> Parse(const std::string& text, const std::string& source, int* errors = nullptr);
    // Parses and queues the steps to play. False when any line was bad (the good ones still play).
    static bool Load(const std::string& text, const std::string& source = "input script");
    static bool LoadFile(const std::string& path);
    static void Add(const Step& step);

    // Injects everything due by `now` (seconds since start); the input system calls it each frame.
    static void Update(double now);
    static bool finished();  // nothing queued and no gesture in progress
    static void Clear();

    // One line of the format, as the recorder writes it (no newline): a pointer's, or a key's.
    static std::string Line(double time, Action action, const Vector2& px, int finger = 0);
    static std::string KeyLine(double time, Key key);
    static const char* ActionName(Action a);

    // Where a click on a named object lands (screen pixels), or none when no such object is shown.
    // The UI installs it, so input knows nothing of the UI's layout.
    using TargetLocator = std::function<std::optional<Vector2>(const std::string& name)>;
    static void SetTargetLocator(TargetLocator locator);
};

}  // namespace Quorvane::Engine
