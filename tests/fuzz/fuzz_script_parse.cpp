// The scripted-input reader on arbitrary text: no crash; every step it keeps is playable (a
// finite, non-negative time; finite coordinates; a finger from 0 to 31; a duration of zero or
// more); every line is either kept or reported; and a step written back in the recorder's line
// form reads again as one good step of the same action.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzCheck.h"
#include "platform/base/Log.h"
#include "platform/input/ScriptedInput.h"

using Quorvane::Engine::Log;
using Quorvane::Engine::ScriptedInput;
using Quorvane::Engine::Vector2;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetConsole(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Log::Clear();
    const std::string text(reinterpret_cast<const char*>(data), size);
    int errors = -1;
    const auto steps = ScriptedInput::Parse(text, "fuzz", &errors);
    FUZZ_CHECK(errors >= 0);
    FUZZ_CHECK(Log::Lines().size() == static_cast<std::size_t>(errors));

    std::size_t lines = 0;
    {
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) ++lines;
    }
    FUZZ_CHECK(steps.size() + static_cast<std::size_t>(errors) <= lines);

    const Vector2 screen{1080, 1920};
    int previousLine = 0;
    for (const auto& s : steps) {
        FUZZ_CHECK(std::isfinite(s.time) && s.time >= 0);
        FUZZ_CHECK(s.finger >= 0 && s.finger <= 31);
        FUZZ_CHECK(std::isfinite(s.duration) && s.duration >= 0);
        FUZZ_CHECK(s.line > previousLine && static_cast<std::size_t>(s.line) <= lines);
        previousLine = s.line;
        const Vector2 from = s.from.Resolve(screen), to = s.to.Resolve(screen);
        FUZZ_CHECK(std::isfinite(from.x) && std::isfinite(from.y) && std::isfinite(to.x) && std::isfinite(to.y));
        if (s.action == ScriptedInput::Action::Click) {
            FUZZ_CHECK(!s.target.empty());
            continue;
        }
        if (s.action == ScriptedInput::Action::Swipe || s.action == ScriptedInput::Action::Hold) continue;
        // The recorder writes times and pixels of real sessions: check its lines over that range.
        if (s.time > 1e6 || std::fabs(from.x) > 1e6 || std::fabs(from.y) > 1e6) continue;
        const bool key = s.action == ScriptedInput::Action::Key;
        int again = -1;
        const auto back = ScriptedInput::Parse(
            key ? ScriptedInput::KeyLine(s.time, s.key) : ScriptedInput::Line(s.time, s.action, from, s.finger), "line",
            &again);
        FUZZ_CHECK(again == 0 && back.size() == 1);
        FUZZ_CHECK(back[0].action == s.action && back[0].finger == s.finger && back[0].key == s.key);
        FUZZ_CHECK(back[0].time <= s.time + 1e-9);
    }
    return 0;
}
