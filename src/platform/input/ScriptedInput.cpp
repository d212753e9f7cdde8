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
ScriptedInput::TargetLocator& Locator() {
    static ScriptedInput::TargetLocator locator;
    return locator;
}
}  // namespace

void ScriptedInput::SetTargetLocator(TargetLocator locator) { Locator() = std::move(locator); }
namespace {

struct Gesture {
    ScriptedInput::Step step;
    double start;
    bool moved = false;  // the press has had its own frame
};

struct Player {
    std::vector<ScriptedInput::Step> steps;  // sorted by time
    size_t next = 0;
    std::vector<Gesture> active;
};

Player& P() {
    static Player p;
    return p;
}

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

std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s = buf;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    if (s == "-0") s = "0";
    return s;
}

}  // namespace

Vector2 ScriptedInput::Point::Resolve(const Vector2& screen) const {
    return {xPercent ? x * screen.x : x, yPercent ? y * screen.y : y};
}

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
    }
    return "?";
}

std::vector<ScriptedInput::Step> ScriptedInput::Parse(const std::string& text, const std::string& source, int* errors) {
    std::vector<Step> out;
    int bad = 0;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        auto fail = [&](const std::string& why) {
            Log::Error(source + ":" + std::to_string(lineNo) + ": " + why + "; line skipped");
            ++bad;
        };
        std::string line = raw;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        line = Trim(line);
        if (line.empty()) continue;

        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string t; words >> t;) w.push_back(t);
        if (w.empty()) continue;  // only white space the trimming leaves (vertical tabs, form feeds)

        Step st;
        st.source = source;
        st.line = lineNo;
        auto time = Number(w[0]);
        if (!time) {
            fail("\"" + w[0] + "\" is not a time in seconds");
            continue;
        }
        if (*time < 0) {
            fail("the time " + w[0] + " is negative");
            continue;
        }
        st.time = *time;
        if (w.size() < 2) {
            fail("an action is missing after the time");
            continue;
        }
        const std::string& verb = w[1];
        if (verb == "click") {
            // The rest of the line is the name: object names may hold spaces.
            size_t at = line.find("click") + 5;
            st.action = Action::Click;
            st.target = Trim(line.substr(at));
            if (st.target.empty()) {
                fail("'click' needs the name of a UI object");
                continue;
            }
            out.push_back(st);
            continue;
        }

        size_t numbers = 0;
        if (verb == "press")
            st.action = Action::Press, numbers = 2;
        else if (verb == "release")
            st.action = Action::Release, numbers = 2;
        else if (verb == "move")
            st.action = Action::Move, numbers = 2;
        else if (verb == "swipe")
            st.action = Action::Swipe, numbers = 5;
        else if (verb == "hold")
            st.action = Action::Hold, numbers = 3;
        else {
            fail("unknown action \"" + verb + "\" (press, release, move, swipe, hold or click)");
            continue;
        }
        static const char* usage[] = {"x y", "x y", "x y", "x0 y0 x1 y1 duration", "x y duration", ""};
        std::vector<std::string> args(w.begin() + 2, w.end());
        if (args.size() >= 2 && args[args.size() - 2] == "finger") {
            auto f = Number(args.back());
            if (!f || *f < 0 || *f > 31 || std::floor(*f) != *f) {
                fail("\"finger\" needs a whole number from 0 to 31");
                continue;
            }
            st.finger = static_cast<int>(*f);
            args.resize(args.size() - 2);
        }
        if (args.size() != numbers) {
            fail("'" + verb + "' needs " + usage[static_cast<int>(st.action)] + ", got " + std::to_string(args.size()) +
                 " value" + (args.size() == 1 ? "" : "s"));
            continue;
        }
        bool ok = true;
        std::string badWord;
        auto coord = [&](const std::string& s, float& v, bool& pct) {
            if (ok && !Coordinate(s, v, pct)) {
                ok = false;
                badWord = s;
            }
        };
        coord(args[0], st.from.x, st.from.xPercent);
        coord(args[1], st.from.y, st.from.yPercent);
        if (st.action == Action::Swipe) {
            coord(args[2], st.to.x, st.to.xPercent);
            coord(args[3], st.to.y, st.to.yPercent);
        }
        if (!ok) {
            fail("\"" + badWord + "\" is not a coordinate (pixels, or a percentage like 50%)");
            continue;
        }
        if (st.action == Action::Swipe || st.action == Action::Hold) {
            auto d = Number(args.back());
            if (!d || *d < 0 || !std::isfinite(static_cast<float>(*d))) {
                fail("the duration \"" + args.back() + "\" is not a number of seconds of zero or more");
                continue;
            }
            st.duration = static_cast<float>(*d);
        }
        out.push_back(st);
    }
    if (errors) *errors = bad;
    return out;
}

bool ScriptedInput::Load(const std::string& text, const std::string& source) {
    int errors = 0;
    auto steps = Parse(text, source, &errors);
    for (auto& s : steps) Add(s);
    return errors == 0;
}

bool ScriptedInput::LoadFile(const std::string& path) {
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
        if (now + 1e-9 >= g.start + s.duration) {
            Input::Move(b, s.finger);
            Input::Release(b, s.finger);
            p.active.erase(p.active.begin() + static_cast<long>(i));
            continue;
        }
        if (s.action == Action::Swipe) {
            float t = s.duration > 0 ? static_cast<float>((now - g.start) / s.duration) : 1.f;
            Input::Move(a + (b - a) * std::clamp(t, 0.f, 1.f), s.finger);
        }
        ++i;
    }

    // Steps that have played are dropped, so a long run fed event after event does not keep them all.
    if (p.next > 0) {
        p.steps.erase(p.steps.begin(), p.steps.begin() + static_cast<long>(p.next));
        p.next = 0;
    }
    while (p.next < p.steps.size() && p.steps[p.next].time <= now + 1e-9) {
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
        }
    }
}

bool ScriptedInput::finished() { return P().next >= P().steps.size() && P().active.empty(); }

void ScriptedInput::Clear() { P() = Player{}; }

std::string ScriptedInput::Line(double time, Action action, const Vector2& px, int finger) {
    // Rounded down, so playback never puts an event into a later frame than the one it came in.
    char t[32];
    std::snprintf(t, sizeof t, "%.3f", std::floor(time * 1000.0 + 1e-6) / 1000.0);
    std::string s = std::string(t) + " " + ActionName(action) + " " + Num(px.x) + " " + Num(px.y);
    if (finger != 0) s += " finger " + std::to_string(finger);
    return s;
}

}  // namespace Quorvane::Engine
