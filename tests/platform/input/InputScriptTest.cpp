// Scripted input: the line format, its error messages, playback through the input state on each
// device, clicks on named elements, and recordings that play back as they were made.
#include <fstream>
#include <random>
#include <sstream>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/Camera.h"
#include "platform/ui/Button.h"

using namespace Quorvane::Engine;
using QuorvaneTest::EngineTest;
using Action = ScriptedInput::Action;

namespace {

TEST(InputScriptParse, ReadsEveryActionCommentsPercentagesAndFingers) {
    Log::SetConsole(false);
    Log::Clear();
    int errors = -1;
    auto steps = ScriptedInput::Parse(R"(# a comment line

0.5 press 540 300
0.6   move 541.5 320    # trailing comment
0.7 release 50% 25%
1.0 swipe 540 200 560 1200 0.25
2 hold 10 20 0.8 finger 2
3.0 click Play Button
4 key Escape
4.5 key back   # a phone's back button, in any case
)",
                                      "t.txt", &errors);
    EXPECT_EQ(errors, 0);
    ASSERT_EQ(steps.size(), 8u);
    EXPECT_EQ(steps[0].action, Action::Press);
    EXPECT_DOUBLE_EQ(steps[0].time, 0.5);
    EXPECT_EQ(steps[0].from.Resolve({1080, 1920}), Vector2(540, 300));
    EXPECT_EQ(steps[0].line, 3);
    // Pixels resolve to themselves on a screen of any size, even one of zero by zero; a percentage
    // would come out as 0 here.
    EXPECT_EQ(steps[1].from.Resolve({0, 0}), Vector2(541.5f, 320));
    // Percentages are taken from the screen handed to Resolve: 50% of 1080 is 540 and 25% of 1920
    // is 480.
    EXPECT_EQ(steps[2].from.Resolve({1080, 1920}), Vector2(540, 480));
    EXPECT_EQ(steps[3].action, Action::Swipe);
    EXPECT_EQ(steps[3].to.Resolve({0, 0}), Vector2(560, 1200));
    EXPECT_FLOAT_EQ(steps[3].duration, 0.25f);
    EXPECT_EQ(steps[4].finger, 2);
    EXPECT_FLOAT_EQ(steps[4].duration, 0.8f);
    EXPECT_EQ(steps[5].action, Action::Click);
    // The name runs to the end of the line, so its space is kept and needs no quotes.
    EXPECT_EQ(steps[5].target, "Play Button");
    EXPECT_EQ(steps[6].action, Action::Key);
    EXPECT_EQ(steps[6].key, Key::Escape);
    EXPECT_DOUBLE_EQ(steps[6].time, 4);
    EXPECT_EQ(steps[7].key, Key::Back);
    EXPECT_TRUE(Log::Entries().empty());
}

// One faulty script line and a piece of the error it must cause. The piece is searched for inside
// the logged line, so it may leave out the file prefix and the closing words.
struct BadLine {
    const char* line;
    const char* message;
};
// GoogleTest finds this by argument lookup and prints the script line for a failing case instead
// of the bytes of the struct.
void PrintTo(const BadLine& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class InputScriptErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(InputScriptErrors, BadLineIsNamedWithFileAndLineAndSkipped) {
    Log::SetConsole(false);
    Log::Clear();
    int errors = 0;
    auto steps = ScriptedInput::Parse(std::string("0.1 press 1 2\n") + GetParam().line + "\n0.3 release 1 2\n",
                                      "demo.txt", &errors);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(steps.size(), 2u);  // the good lines around it still count
    auto lines = Log::Lines();
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this is a check
    // that the message begins with the file and line.
    EXPECT_EQ(lines[0].rfind("demo.txt:2: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(GetParam().message), std::string::npos) << lines[0];
    EXPECT_EQ(Log::Entries()[0].level, LogLevel::Error);
}

// Some cases guard less obvious paths. "1e999" is too large for a double, "nan" would slip past a
// plain test for less than zero, and "key Escape finger 1" shows that a key takes no finger
// suffix: all three words count as its name. In the last case the time is missing, so the action's
// word is read as the time.
INSTANTIATE_TEST_SUITE_P(
    Lines, InputScriptErrors,
    ::testing::Values(BadLine{"soon press 1 2", "\"soon\" is not a time in seconds"},
                      BadLine{"-1 press 1 2", "the time -1 is negative"}, BadLine{"0.2", "an action is missing"},
                      BadLine{"0.2 jump 1 2", "unknown action \"jump\""},
                      BadLine{"0.2 press 1", "'press' needs x y, got 1 value"},
                      BadLine{"0.2 swipe 1 2 3 4", "'swipe' needs x0 y0 x1 y1 duration, got 4 values"},
                      BadLine{"0.2 press left 2", "\"left\" is not a coordinate"},
                      BadLine{"0.2 hold 1 2 -0.5", "the duration \"-0.5\""},
                      BadLine{"0.2 hold 1 2 nan", "the duration \"nan\""},
                      BadLine{"0.2 press 1 2 finger x", "\"finger\" needs a whole number"},
                      BadLine{"0.2 click", "'click' needs the name"}, BadLine{"1e999 press 1 2", "is not a time"},
                      BadLine{"0.2 key", "'key' needs the name of one key (Escape or Back), got 0 words"},
                      BadLine{"0.2 key Escape Back", "'key' needs the name of one key (Escape or Back), got 2 words"},
                      BadLine{"0.2 key Escape finger 1", "got 3 words"},
                      BadLine{"0.2 key Enter", "unknown key \"Enter\" (Escape or Back)"},
                      BadLine{"key Escape", "\"key\" is not a time in seconds"}));

// The seed is fixed, so a failure comes back with the same text on every run. Each round makes 1
// to 8 lines of 0 to 29 characters, drawn from digits, signs and letters of the actions plus two
// bytes that are not printable ASCII.
TEST(InputScriptParse, GarbageNeverCrashesAndEveryLineIsEitherReadOrReported) {
    Log::SetConsole(false);
    std::mt19937 rng(7);
    const std::string alphabet = "0123456789 .-%#\tpressmoveclickswipehold\xff\x01";
    for (int round = 0; round < 200; ++round) {
        Log::Clear();
        std::string text;
        int lines = 1 + static_cast<int>(rng() % 8);
        for (int l = 0; l < lines; ++l) {
            int len = static_cast<int>(rng() % 30);
            // The alphabet holds no line break, so the text has exactly as many lines as the outer
            // loop makes, which the bound below relies on.
            for (int i = 0; i < len; ++i) text += alphabet[rng() % alphabet.size()];
            text += '\n';
        }
        int errors = 0;
        auto steps = ScriptedInput::Parse(text, "fuzz", &errors);
        // Each rejected line must log exactly one message; a second message for the same line
        // would break this equality.
        EXPECT_EQ(errors, static_cast<int>(Log::Lines().size()));
        // This is a bound and not an equality because blank lines and comments count as neither a
        // step nor an error.
        EXPECT_LE(steps.size() + static_cast<size_t>(errors), static_cast<size_t>(lines));
    }
}

// Runs scripts against a live engine with one button on a canvas. Tests that record or replay swap
// the engine for a fresh one through Restart, so a pointer taken from the old engine must not be
// used after that.
class InputScript : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Scene("Main", R"({"objects": [{"name": "Canvas", "layer": 5, "components": [{"type": "Canvas"}], "children": [
            {"name": "Play", "layer": 5, "components": [{"type": "RectTransform", "anchoredPosition": [0, -400], "sizeDelta": [480, 160]},
                                                       {"type": "Image"}, {"type": "Button"}]}]},
            {"name": "EventSystem", "components": [{"type": "EventSystem"}]}]})");
        Start();
        // A fixed screen size makes percentages and finger fractions come out as known pixels: 50%
        // 50% is (270, 480). Restart has to set it again for its new engine.
        Camera::screenSize({540, 960});
    }
    void TearDown() override {
        // The device type is set through a static call and not on the fixture, so it is put back
        // here lest a handheld test change the tests after it.
        Application::deviceType(DeviceType::Desktop);
        EngineTest::TearDown();
    }
    // A new run over the test's scene, recording to `record` when it is named.
    EngineOptions RunOptions(DeviceType device, const std::string& record = {}) const {
        EngineOptions o;
        o.resourcesDir = mRes.string();
        o.dataDir = mData.string();
        o.firstScene = "Main";
        o.device = device;
        // Without a name the path keeps its default, so a replay run does not write over the
        // recording it came from.
        if (!record.empty()) o.recordPath = (mData / record).string();
        return o;
    }
    void Restart(const EngineOptions& o) {
        // The old engine is destroyed first. Assigning the new one directly would construct it
        // while the old one was still alive.
        engine.reset();
        engine = std::make_unique<EngineCore>(o);
        engine->Boot();
        Camera::screenSize({540, 960});
    }
    // Reads the whole recording back. Callers destroy the recording engine first, so that nothing
    // is still being written when the file is opened.
    std::string Recorded(const EngineOptions& o) const {
        std::ifstream in(o.recordPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    struct Seen {
        TouchPhase phase;
        Vector2 position;
    };
    // The first touch in every frame until the script is done and the touch gone.
    std::vector<Seen> PlayTouches() {
        std::vector<Seen> seen;
        // The condition on i makes sure at least one frame runs, and the cap of 200 frames ends
        // the loop if the script never finishes. The touch must be gone as well, so the frame that
        // shows its end is always collected before a normal exit.
        for (int i = 0; i < 200 && !(ScriptedInput::finished() && Input::touchCount() == 0 && i > 0); ++i) {
            Frames(1);
            // Frames without a touch leave no entry, so the size of the result is the number of
            // frames in which the touch was visible.
            if (Input::touchCount()) seen.push_back({Input::GetTouch(0).phase, Input::GetTouch(0).position});
        }
        return seen;
    }
};

TEST_F(InputScript, SwipeOnAHandheldIsBeganThenMovesAlongTheLineThenEndedAtTheEnd) {
    Application::deviceType(DeviceType::Handheld);
    ASSERT_TRUE(ScriptedInput::Load("0.1 swipe 100 100 100 400 0.2\n"));
    auto seen = PlayTouches();
    // Stops the test before front() and back() are called on a list that may be empty.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.front().phase, TouchPhase::Began);
    EXPECT_EQ(seen.front().position, Vector2(100, 100));
    EXPECT_EQ(seen.back().phase, TouchPhase::Ended);
    EXPECT_EQ(seen.back().position, Vector2(100, 400));
    // Frames of 1/30 s: the release comes 0.2 s (6 frames) after the press; in between, each
    // frame is further up the line.
    EXPECT_EQ(seen.size(), 1u + 6u);
    // Only the five frames between press and release are walked. The first has no earlier position
    // to compare with, and the last is the release, which sits on the end point itself.
    for (size_t i = 1; i + 1 < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].phase, TouchPhase::Moved);
        EXPECT_FLOAT_EQ(seen[i].position.x, 100);
        EXPECT_GT(seen[i].position.y, seen[i - 1].position.y);
        EXPECT_LT(seen[i].position.y, 400);
    }
    EXPECT_TRUE(Input::touches().empty());
}

// The same script as the handheld swipe, read through the mouse instead. Twenty frames of 1/30 s
// last about 0.67 s, well past the release at 0.3 s.
TEST_F(InputScript, SwipeOnADesktopDragsTheMouseAndMakesNoTouches) {
    ASSERT_TRUE(ScriptedInput::Load("0.1 swipe 100 100 100 400 0.2\n"));
    int downs = 0, ups = 0, held = 0, touches = 0;
    Vector3 last;
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        // Each query adds 0 or 1, so the totals count the frames in which it was true.
        downs += Input::GetMouseButtonDown(0);
        ups += Input::GetMouseButtonUp(0);
        held += Input::GetMouseButton(0);
        touches += Input::touchCount();
        // The position is taken in the frame of the release, to show that the drag ends on the
        // last point of the swipe.
        if (Input::GetMouseButtonUp(0)) last = Input::mousePosition();
    }
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(held, 6);  // from the press to the frame before the release, 0.2 s later
    EXPECT_EQ(touches, 0);
    EXPECT_EQ(last, Vector3(100, 400, 0));
}

// The script names finger 1, yet the touch is read at index 0: the index is the place in the list
// of touches, not the finger's id.
TEST_F(InputScript, HoldKeepsTheTouchStillForItsDuration) {
    Application::deviceType(DeviceType::Handheld);
    ASSERT_TRUE(ScriptedInput::Load("0 hold 50% 50% 0.5 finger 1\n"));
    auto seen = PlayTouches();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().phase, TouchPhase::Began);
    EXPECT_EQ(seen.back().phase, TouchPhase::Ended);
    for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i].phase, TouchPhase::Stationary);
    for (auto& s : seen) EXPECT_EQ(s.position, Vector2(270, 480));
    EXPECT_EQ(seen.size(), 1u + 15u);  // released 0.5 s (15 frames) after the frame it went down in
}

// A name is looked up when its step plays and not when the script loads. Load therefore succeeds
// with the unknown name in it, and the error appears during the frames that follow.
TEST_F(InputScript, ClickPressesTheCentreOfANamedElementAndMissingNamesAreReported) {
    int clicks = 0;
    GameObject::Find("Play")->GetComponent<Button>()->clicked += [&] { ++clicks; };
    ASSERT_TRUE(ScriptedInput::Load("0.1 click Play\n0.2 click Nothing Here\n", "clicks.txt"));
    // Twelve frames are 0.4 s, enough to pass both steps, the later of which is due at 0.2 s.
    Frames(12);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(Log::Contains("clicks.txt:2: no active UI object named \"Nothing Here\" to click"));
}

TEST_F(InputScript, RecordingOfSdlInputPlaysBackTheSamePhases) {
    // A windowed run with --record; the SDL events are made up here.
    EngineOptions o = RunOptions(DeviceType::Handheld, "rec.txt");
    Restart(o);
    // Taken after Restart, because the system belongs to the engine that is running. The pointer
    // is dead once that engine is reset below.
    auto* sys = engine->GetSystem<InputSystem>();
    ASSERT_TRUE(sys);
    // The touch and finger ids stay the same in all events, so they describe one finger. Positions
    // are fractions of the screen with y measured from the top.
    auto finger = [&](Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 9;
        e.tfinger.x = x;
        e.tfinger.y = y;
        sys->HandleSdlEvent(e);
    };
    std::vector<std::pair<TouchPhase, Vector2>> live;
    // The list is a parameter so that the live run and the replay are gathered by the same rule
    // and can be compared entry by entry.
    auto note = [&](auto& out) {
        if (Input::touchCount()) out.push_back({Input::GetTouch(0).phase, Input::GetTouch(0).position});
    };
    Frames(2);
    finger(SDL_FINGERDOWN, 0.5f, 0.9f);
    Frames(1);
    note(live);
    for (float y : {0.8f, 0.7f, 0.6f}) {
        finger(SDL_FINGERMOTION, 0.5f, y + 0.02f);
        finger(SDL_FINGERMOTION, 0.5f, y);  // two moves in a frame: the last one counts
        Frames(1);
        note(live);
    }
    finger(SDL_FINGERUP, 0.5f, 0.6f);
    Frames(1);
    note(live);
    // Ends the recording run before its file is read.
    engine.reset();

    const std::string text = Recorded(o);
    int errors = 0;
    auto steps = ScriptedInput::Parse(text, "rec.txt", &errors);
    EXPECT_EQ(errors, 0) << text;
    // Six motion events were sent but only three moves are written, one for each frame, just as
    // the game saw them.
    ASSERT_EQ(steps.size(), 5u) << text;  // press, three moves, release
    EXPECT_EQ(steps.front().action, Action::Press);
    EXPECT_EQ(steps.back().action, Action::Release);

    Restart(RunOptions(DeviceType::Handheld));
    ASSERT_TRUE(ScriptedInput::Load(text, "rec.txt"));
    std::vector<std::pair<TouchPhase, Vector2>> replay;
    for (int i = 0; i < 12; ++i) {
        Frames(1);
        note(replay);
    }
    ASSERT_EQ(replay.size(), live.size());
    // Phases must match exactly. Positions have been through the text of the recording, so they
    // may differ by up to about a twentieth of a pixel.
    for (size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(replay[i].first, live[i].first) << i;
        EXPECT_NEAR(replay[i].second.x, live[i].second.x, 0.051f) << i;
        EXPECT_NEAR(replay[i].second.y, live[i].second.y, 0.051f) << i;
    }
}

// Records two keys, checks the script that comes out and plays it in a new run. Frame numbers are
// compared within a run by their distance, which does not depend on when the first key came.
TEST_F(InputScript, KeysPlayOnTheirFrameAndRecordedKeysPlayBackTheSame) {
    const EngineOptions o = RunOptions(DeviceType::Desktop, "keys.txt");
    Restart(o);
    auto* sys = engine->GetSystem<InputSystem>();
    ASSERT_TRUE(sys);
    auto key = [&](SDL_Keycode code, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = code;
        e.key.repeat = repeat;
        sys->HandleSdlEvent(e);
    };
    // The frames in which Escape and Back are down.
    std::vector<int> escape, back;
    // Writes into the two lists captured by reference, which is why the live results are copied
    // before the lists are cleared for the replay.
    auto note = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            if (Input::GetKeyDown(Key::Escape)) escape.push_back(engine->frameCount());
            if (Input::GetKeyDown(Key::Back)) back.push_back(engine->frameCount());
        }
    };
    // Three idle frames come first, so the first key is not recorded at the very start. Back then
    // follows Escape by three frames.
    note(3);
    key(SDLK_ESCAPE);
    key(SDLK_ESCAPE, 1);  // held: not recorded
    note(3);
    key(SDLK_q);  // no key of the game's: not recorded
    key(SDLK_AC_BACK);
    note(4);
    engine.reset();
    ASSERT_EQ(escape.size(), 1u);
    ASSERT_EQ(back.size(), 1u);
    const std::vector<int> liveEscape = escape, liveBack = back;

    const std::string text = Recorded(o);
    int errors = 0;
    auto steps = ScriptedInput::Parse(text, "keys.txt", &errors);
    EXPECT_EQ(errors, 0) << text;
    ASSERT_EQ(steps.size(), 2u) << text;
    EXPECT_EQ(steps[0].key, Key::Escape);
    EXPECT_EQ(steps[1].key, Key::Back);
    // The line ends right after the name, so the recorder adds nothing that the reader would count
    // as a second word.
    EXPECT_NE(text.find(" key Escape\n"), std::string::npos) << text;

    // Played back from the start of a new run: the same keys, as many frames apart. A recorded time
    // is rounded down, so a key may come a frame sooner than it did, never later.
    Restart(RunOptions(DeviceType::Desktop));
    ASSERT_TRUE(ScriptedInput::Load(text, "keys.txt"));
    escape.clear();
    back.clear();
    // Ten frames, as many as the live run had in all.
    note(10);
    ASSERT_EQ(escape.size(), 1u);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0] - escape[0], liveBack[0] - liveEscape[0]);
    EXPECT_LE(escape[0], liveEscape[0]);
    EXPECT_GE(escape[0], liveEscape[0] - 1);
}

}  // namespace
