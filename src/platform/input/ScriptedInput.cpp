/*
 * Turns timed text lines into pointer and key events for Input, and formats such events back into
 * lines of the same form. Text passes through Parse into steps, Add keeps these in time order, and
 * Update plays the due ones into Input's queue. A swipe or hold becomes a gesture that later
 * Update calls carry to its release. Update must run before Input::Advance in a frame for its
 * events to count in that frame, which is the order InputSystem::BeginFrame uses. Pending steps
 * and gestures live in one Player shared by the static methods, while the target locator is stored
 * apart from it.
 */
#include "platform/input/ScriptedInput.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/base/Log.h"
#include "platform/input/Input.h"

namespace Quorvane::Engine {

namespace {
// Held outside Player, so ScriptedInput::Clear leaves an installed locator in place.
ScriptedInput::TargetLocator& Locator() {
    static ScriptedInput::TargetLocator locator;
    return locator;
}
}  // namespace

void ScriptedInput::SetTargetLocator(TargetLocator locator) { Locator() = std::move(locator); }
namespace {

struct Gesture {
    ScriptedInput::Step step;
    // The time given to the Update that sent the press, which can be later than the step's own
    // time.
    double start;
    bool moved = false;  // the press has had its own frame
};

struct Player {
    std::vector<ScriptedInput::Step> steps;  // sorted by time
    // Index of the first step not yet played. Steps before it are spent and stay only until the
    // next Update erases them.
    size_t next = 0;
    std::vector<Gesture> active;
};

Player& P() {
    static Player p;
    return p;
}

// Accepts s only if strtod consumes all of it, so "12px" fails. errno is zeroed first because
// strtod sets it on a range error such as "1e999" but does not reset it on success. The isfinite
// test turns away "inf" and "nan", which strtod reads without complaint.
std::optional<double> Number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Coordinates further out than this are typing errors; they would also overflow the float maths.
constexpr double kMaxCoordinate = 1e6;

// "540" or "50%".
bool Coordinate(const std::string& s, float& v, bool& percent) {
    // A percentage is stored as a fraction: "50%" gives v = 0.5 with percent set. A lone "%"
    // leaves an empty string, which Number refuses. The limit is tested on the number as written,
    // before the division by 100.
    percent = !s.empty() && s.back() == '%';
    auto n = Number(percent ? s.substr(0, s.size() - 1) : s);
    if (!n || std::fabs(*n) > kMaxCoordinate) return false;
    v = static_cast<float>(percent ? *n / 100.0 : *n);
    return true;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// One decimal at most, with a trailing ".0" dropped: 540 gives "540" and 12.34 gives "12.3". A
// value like -0.04 prints as "-0.0", shrinks to "-0" and ends as "0".
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s = buf;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    if (s == "-0") s = "0";
    return s;
}

}  // namespace

// Percentages are resolved at playback against the current screen, so one script fits different
// sizes: 50% of a width of 1920 is 960. Plain pixel values pass through unscaled.
Vector2 ScriptedInput::Point::Resolve(const Vector2& screen) const {
    return {xPercent ? x * screen.x : x, yPercent ? y * screen.y : y};
}

// These words must match the ones ReadStep compares against, or recorded lines could not be read
// back.
const char* ScriptedInput::ActionName(Action a) {
    switch (a) {
        case Action::Press:
            return "press";
        case Action::Release:
            return "release";
        case Action::Move:
            return "move";
        case Action::Swipe:
            return "swipe";
        case Action::Hold:
            return "hold";
        case Action::Click:
            return "click";
        case Action::Key:
            return "key";
    }
    return "?";
}

namespace {

using Step = ScriptedInput::Step;
using Action = ScriptedInput::Action;
using Words = std::vector<std::string>;

// Returns false so that a reader can set the reason and fail in a single return statement.
bool Reject(std::string& why, std::string reason) {
    why = std::move(reason);
    return false;
}

bool ReadCoordinate(const std::string& s, float& v, bool& percent, std::string& why) {
    if (Coordinate(s, v, percent)) return true;
    return Reject(why, "\"" + s + "\" is not a coordinate (pixels, or a percentage like 50%)");
}

// The two words from `first` on as a point.
bool ReadPoint(const Words& args, size_t first, ScriptedInput::Point& p, std::string& why) {
    return ReadCoordinate(args[first], p.x, p.xPercent, why) && ReadCoordinate(args[first + 1], p.y, p.yPercent, why);
}

bool ReadDuration(const std::string& s, float& duration, std::string& why) {
    auto d = Number(s);
    // The value is tested again as a float because a finite double such as 1e300 is beyond a
    // float's range.
    if (!d || *d < 0 || !std::isfinite(static_cast<float>(*d)))
        return Reject(why, "the duration \"" + s + "\" is not a number of seconds of zero or more");
    duration = static_cast<float>(*d);
    return true;
}

bool ReadAt(const Words& args, Step& st, std::string& why) { return ReadPoint(args, 0, st.from, why); }

bool ReadHold(const Words& args, Step& st, std::string& why) {
    return ReadPoint(args, 0, st.from, why) && ReadDuration(args[2], st.duration, why);
}

bool ReadSwipe(const Words& args, Step& st, std::string& why) {
    return ReadPoint(args, 0, st.from, why) && ReadPoint(args, 2, st.to, why) &&
           ReadDuration(args[4], st.duration, why);
}

// The pointer actions: how many values each takes after its word (besides a "finger N" at the
// end) and what reads them into the step.
struct PointerSyntax {
    const char* word;
    Action action;
    size_t values;
    const char* usage;
    bool (*read)(const Words& args, Step& st, std::string& why);
};

// ReadStep looks the action word up here, and ReadPointer checks the count before calling the
// reader. A row's values must therefore cover every index its reader uses: ReadSwipe goes up to
// args[4], hence 5.
constexpr PointerSyntax kPointerActions[] = {
    {"press", Action::Press, 2, "x y", ReadAt},
    {"release", Action::Release, 2, "x y", ReadAt},
    {"move", Action::Move, 2, "x y", ReadAt},
    {"swipe", Action::Swipe, 5, "x0 y0 x1 y1 duration", ReadSwipe},
    {"hold", Action::Hold, 3, "x y duration", ReadHold},
};

// Takes a trailing "finger N" off the values.
bool TakeFinger(Words& args, int& finger, std::string& why) {
    // Without the word "finger" in the second to last place, args and finger stay untouched and
    // this still succeeds. For "10 20 finger 2" the finger becomes 2 and args shrinks to "10 20",
    // so the count check sees coordinates alone. The size test also keeps size() - 2 from wrapping
    // around.
    if (args.size() < 2 || args[args.size() - 2] != "finger") return true;
    auto f = Number(args.back());
    if (!f || *f < 0 || *f > 31 || std::floor(*f) != *f)
        return Reject(why, "\"finger\" needs a whole number from 0 to 31");
    finger = static_cast<int>(*f);
    args.resize(args.size() - 2);
    return true;
}

bool ReadPointer(const PointerSyntax& syntax, const Words& w, Step& st, std::string& why) {
    st.action = syntax.action;
    // Skips the time and the action word; ReadStep has made sure both are there.
    Words args(w.begin() + 2, w.end());
    if (!TakeFinger(args, st.finger, why)) return false;
    if (args.size() != syntax.values)
        return Reject(why, "'" + std::string(syntax.word) + "' needs " + syntax.usage + ", got " +
                               std::to_string(args.size()) + " value" + (args.size() == 1 ? "" : "s"));
    return syntax.read(args, st, why);
}

// The rest of the line is the name: object names may hold spaces.
bool ReadClick(const std::string& line, Step& st, std::string& why) {
    // Searches the line rather than using the split words, which would lose runs of spaces inside
    // a name. The first "click" is the action word, since the text before it has already parsed as
    // a finite number.
    size_t at = line.find("click") + 5;
    st.action = Action::Click;
    st.target = Trim(line.substr(at));
    if (st.target.empty()) return Reject(why, "'click' needs the name of a UI object");
    return true;
}

bool ReadKey(const Words& w, Step& st, std::string& why) {
    st.action = Action::Key;
    if (w.size() != 3)
        return Reject(why, "'key' needs the name of one key (" + Input::KeyNames() + "), got " +
                               std::to_string(w.size() - 2) + " words");
    auto key = Input::KeyNamed(w[2]);
    if (!key) return Reject(why, "unknown key \"" + w[2] + "\" (" + Input::KeyNames() + ")");
    st.key = *key;
    return true;
}

// A line's step from its words: the time, the action word, what the action takes.
bool ReadStep(const std::string& line, const Words& w, Step& st, std::string& why) {
    // Parse passes only lines with at least one word, so w[0] exists.
    auto time = Number(w[0]);
    if (!time) return Reject(why, "\"" + w[0] + "\" is not a time in seconds");
    if (*time < 0) return Reject(why, "the time " + w[0] + " is negative");
    st.time = *time;
    if (w.size() < 2) return Reject(why, "an action is missing after the time");
    const std::string& verb = w[1];
    if (verb == "click") return ReadClick(line, st, why);
    if (verb == "key") return ReadKey(w, st, why);
    for (const PointerSyntax& syntax : kPointerActions)
        if (verb == syntax.word) return ReadPointer(syntax, w, st, why);
    return Reject(why, "unknown action \"" + verb + "\" (press, release, move, swipe, hold, click or key)");
}

// The line without its comment, trimmed.
std::string Content(const std::string& raw) {
    std::string line = raw;
    // The cut is made at the first '#' wherever it stands, so the name after "click" cannot
    // contain one.
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    return Trim(line);
}

Words Split(const std::string& line) {
    std::istringstream words(line);
    Words w;
    for (std::string t; words >> t;) w.push_back(t);
    return w;
}

}  // namespace

std::vector<ScriptedInput::Step> ScriptedInput::Parse(const std::string& text, const std::string& source, int* errors) {
    std::vector<Step> out;
    int bad = 0;
    std::istringstream in(text);
    std::string raw;
    for (int lineNo = 1; std::getline(in, raw); ++lineNo) {
        const std::string line = Content(raw);
        // Blank lines and comments, and lines of only the white space the trimming leaves (vertical
        // tabs, form feeds), have no words.
        const Words w = Split(line);
        if (w.empty()) continue;
        Step st;
        // Kept with the step so that an error found during playback, such as a missing click
        // target, can still point to its line.
        st.source = source;
        st.line = lineNo;
        std::string why;
        if (ReadStep(line, w, st, why)) {
            out.push_back(st);
        } else {
            Log::Error(source + ":" + std::to_string(lineNo) + ": " + why + "; line skipped");
            ++bad;
        }
    }
    if (errors) *errors = bad;
    return out;
}

// Good lines are added even when others are rejected, so false means that some lines were skipped,
// not that nothing was loaded.
bool ScriptedInput::Load(const std::string& text, const std::string& source) {
    int errors = 0;
    auto steps = Parse(text, source, &errors);
    for (auto& s : steps) Add(s);
    return errors == 0;
}

bool ScriptedInput::LoadFile(const std::string& path) {
    // Binary mode can leave the '\r' of Windows line ends in the text; Trim removes it from each
    // line.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("Input script " + path + " cannot be read; no scripted input");
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    bool ok = Load(ss.str(), path);
    Log::Info("Input script " + path + ": " + std::to_string(P().steps.size() - P().next) + " events");
    return ok;
}

// The search starts at next, so a step whose time has already passed lands among the unplayed ones
// and runs in the next Update instead of being lost behind it.
void ScriptedInput::Add(const Step& step) {
    auto& p = P();
    // Keep file order among equal times: insert after every step not later than this one.
    auto it = std::upper_bound(p.steps.begin() + static_cast<long>(p.next), p.steps.end(), step,
                               [](const Step& a, const Step& b) { return a.time < b.time; });
    p.steps.insert(it, step);
}

void ScriptedInput::Update(double now) {
    auto& p = P();
    const Vector2 screen = Input::screenSize();

    // Gestures under way first, so a gesture never moves in the frame its press went down.
    for (size_t i = 0; i < p.active.size();) {
        Gesture& g = p.active[i];
        const Step& s = g.step;
        Vector2 a = s.from.Resolve(screen), b = s.action == Action::Swipe ? s.to.Resolve(screen) : a;
        // The small tolerance lets a gesture end on time when rounding leaves now a hair short. A
        // gesture of zero duration ends here in the Update after its press.
        if (now + 1e-9 >= g.start + s.duration) {
            Input::Move(b, s.finger);
            Input::Release(b, s.finger);
            p.active.erase(p.active.begin() + static_cast<long>(i));
            // The erase moves the following gesture into slot i, so i must not advance; g and s no
            // longer refer to this gesture.
            continue;
        }
        if (s.action == Action::Swipe) {
            float t = s.duration > 0 ? static_cast<float>((now - g.start) / s.duration) : 1.f;
            // Position follows elapsed time, not frame count: a swipe from x 100 to 300 over 0.5 s
            // that started at 2.0 is at 200 when now is 2.25.
            Input::Move(a + (b - a) * std::clamp(t, 0.f, 1.f), s.finger);
        }
        ++i;
    }

    // Steps that have played are dropped, so a long run fed event after event does not keep them all.
    if (p.next > 0) {
        p.steps.erase(p.steps.begin(), p.steps.begin() + static_cast<long>(p.next));
        p.next = 0;
    }
    // Stops at the first step still in the future, which relies on the order Add keeps. After a
    // slow frame, all overdue steps play in this one call.
    while (p.next < p.steps.size() && p.steps[p.next].time <= now + 1e-9) {
        // Copied, so the step stays valid even if the vector's storage moves while it plays.
        const Step s = p.steps[p.next++];
        Vector2 at = s.from.Resolve(screen);
        switch (s.action) {
            case Action::Press:
                Input::Press(at, s.finger);
                break;
            case Action::Release:
                Input::Release(at, s.finger);
                break;
            case Action::Move:
                Input::Move(at, s.finger);
                break;
            case Action::Swipe:
            case Action::Hold:
                // Timed from the frame the press lands in, so a hold lasts at least its duration.
                Input::Press(at, s.finger);
                p.active.push_back(Gesture{s, now});
                break;
            case Action::Click: {
                // The target is looked up when the click plays, so the object need not exist when
                // the script is loaded. With no locator set, the click ends in the same error as
                // an unknown name.
                auto centre = Locator() ? Locator()(s.target) : std::nullopt;
                if (!centre) {
                    Log::Error(s.source + ":" + std::to_string(s.line) + ": no active UI object named \"" + s.target +
                               "\" to click");
                    break;
                }
                const Vector2 c = *centre;
                // Released in the next frame: the input state keeps a press down for one frame.
                Input::Press(c, 0);
                Input::Release(c, 0);
                break;
            }
            case Action::Key:
                Input::PressKey(s.key);
                break;
        }
    }
}

// Looks only at steps and gestures: after a click this can be true while Input still holds the
// release for the next frame.
bool ScriptedInput::finished() { return P().next >= P().steps.size() && P().active.empty(); }

void ScriptedInput::Clear() { P() = Player{}; }

namespace {
// Rounded down, so playback never puts an event into a later frame than the one it came in.
std::string Seconds(double time) {
    char t[32];
    // A time of 1.2349 becomes "1.234". The added 1e-6 keeps a product that rounding left just
    // under a whole millisecond from losing that millisecond.
    std::snprintf(t, sizeof t, "%.3f", std::floor(time * 1000.0 + 1e-6) / 1000.0);
    return t;
}
}  // namespace

// Time 1.2349, Press, (540, 12.34) and finger 2 give "1.234 press 540 12.3 finger 2". Only Press,
// Release and Move produce a line Parse accepts, as the other actions take different values.
std::string ScriptedInput::Line(double time, Action action, const Vector2& px, int finger) {
    std::string s = Seconds(time) + " " + ActionName(action) + " " + Num(px.x) + " " + Num(px.y);
    if (finger != 0) s += " finger " + std::to_string(finger);
    return s;
}

std::string ScriptedInput::KeyLine(double time, Key key) {
    return Seconds(time) + " " + ActionName(Action::Key) + " " + Input::KeyName(key);
}

}  // namespace Quorvane::Engine
