// The desktop window's size and place: the portrait size chosen for a display, where it opens
// given what was kept last time, the kept file's text; then real windows on a virtual screen of
// 1366 x 768: fitted, kept between runs, moved, full screen by F11, --size, a bad file, offscreen.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "XvfbScreen.h"
#include "platform/base/Application.h"
#include "platform/base/Log.h"
#include "platform/render/gl/Window.h"
#include "platform/scene/Engine.h"

using namespace Quorvane::Engine;

namespace Quorvane::Engine {
// Tests how the desktop window picks, keeps and restores its place. The first half calls Window's
// static functions on plain rectangles and text: fitting a portrait size, choosing between a kept
// place and the default, and writing and parsing the kept text. The second half opens real windows
// through SDL on an Xvfb screen, with the data folder pointed at a temporary one; closing a window
// writes the file that the next one reads. The PrintTo functions give readable failure messages
// and have to stand in the namespace of the type they print, or GoogleTest does not find them.
void PrintTo(const ScreenRect& r, std::ostream* os) {
    *os << r.width << "x" << r.height << " at (" << r.x << ", " << r.y << ")";
}
void PrintTo(const WindowPlace& p, std::ostream* os) {
    PrintTo(p.rect, os);
    *os << (p.fullScreen ? ", full screen" : "");
}
}  // namespace Quorvane::Engine

namespace {

// A display's usable area, which may start away from (0, 0), and the rectangle expected for it.
struct Display {
    const char* name;
    ScreenRect usable;
    ScreenRect chosen;
};
void PrintTo(const Display& d, std::ostream* os) { *os << d.name; }

class PortraitFit : public ::testing::TestWithParam<Display> {};

// Chosen exactly 9:16, inside the usable area, and a step larger would not fit; a display too
// small for the smallest window gets the smallest, its top left on the display.
TEST_P(PortraitFit, IsTheLargestPortraitSizeThatFitsCentred) {
    const Display& d = GetParam();
    const ScreenRect r = Window::FitPortrait(d.usable);
    // The exact rectangle comes first; the checks after it state the rule itself, so they also
    // hold for a row added later.
    EXPECT_EQ(r, d.chosen);
    EXPECT_EQ(r.width * 16, r.height * 9);
    // On such a display the smallest window sticks out, 135 x 240 on 100 x 100 for example, so the
    // checks for lying inside cannot apply.
    const bool tiny = d.usable.width < Window::kSmallest.width || d.usable.height < Window::kSmallest.height;
    if (tiny) {
        EXPECT_EQ(r.width, Window::kSmallest.width);
        return;
    }
    EXPECT_GE(r.x, d.usable.x);
    EXPECT_GE(r.y, d.usable.y);
    EXPECT_LE(r.x + r.width, d.usable.x + d.usable.width);
    EXPECT_LE(r.y + r.height, d.usable.y + d.usable.height);
    // Exact 9:16 sizes grow in steps of 9 x 16, and one side that no longer fits is enough. On
    // 1366 x 768 the next step, 441 x 784, is narrow enough but too tall.
    EXPECT_TRUE(r.width + 9 > d.usable.width || r.height + 16 > d.usable.height);
}

// For 1920 x 1080, 1080 / 16 gives 67 whole steps, so 603 x 1072. Centring leaves 1317 / 2 = 658
// on the left and 8 / 2 = 4 at the top, rounded down. An area that starts elsewhere adds its
// origin: the second display gives 1920 + 875 = 2795.
INSTANTIATE_TEST_SUITE_P(Displays, PortraitFit,
                         ::testing::Values(Display{"Laptop1366x768", {0, 0, 1366, 768}, {467, 0, 432, 768}},
                                           Display{"FullHd1920x1080", {0, 0, 1920, 1080}, {658, 4, 603, 1072}},
                                           Display{"Qhd2560x1440", {0, 0, 2560, 1440}, {875, 0, 810, 1440}},
                                           Display{"Uhd3840x2160", {0, 0, 3840, 2160}, {1312, 0, 1215, 2160}},
                                           Display{"Old800x600", {0, 0, 800, 600}, {233, 4, 333, 592}},
                                           Display{"Portrait1080x1920", {0, 0, 1080, 1920}, {0, 0, 1080, 1920}},
                                           // A panel along the top, and a second display to the right of the first.
                                           Display{"UnderAPanel", {0, 27, 1366, 741}, {476, 29, 414, 736}},
                                           Display{"SecondDisplay", {1920, 0, 2560, 1440}, {2795, 0, 810, 1440}},
                                           Display{"Tiny320x240", {0, 0, 320, 240}, {92, 0, 135, 240}},
                                           Display{"Tinier100x100", {0, 0, 100, 100}, {0, 0, 135, 240}}),
                         [](const auto& info) { return std::string(info.param.name); });

// `kept` is what the last run left, nullopt for nothing, and `how` is a part of the explanation
// expected beside the chosen place.
struct Kept {
    const char* name;
    std::optional<WindowPlace> kept;
    WindowPlace chosen;
    const char* how;
};
void PrintTo(const Kept& k, std::ostream* os) { *os << k.name; }

class KeptPlace : public ::testing::TestWithParam<Kept> {};

// Two displays side by side: a laptop's 1366 x 768 (the main one) and 1920 x 1080 to its right.
TEST_P(KeptPlace, IsTakenWhileItFitsItsDisplay) {
    const std::vector<ScreenRect> usable = {{0, 0, 1366, 768}, {1366, 0, 1920, 1080}};
    std::string how;
    EXPECT_EQ(Window::ChoosePlace(usable, GetParam().kept, how), GetParam().chosen);
    EXPECT_NE(how.find(GetParam().how), std::string::npos) << how;
}

// A window that sticks out keeps its size and is pushed back: x = 1366 - 432 = 934, and y goes
// from -20 to 0. One taller than the display, 1072 against 768, gets the default size instead. x =
// 4000 lies past the right edge of both displays, 1366 + 1920 = 3286, so the default place is
// taken, yet full screen is carried over.
INSTANTIATE_TEST_SUITE_P(
    Places, KeptPlace,
    ::testing::Values(
        Kept{"NoneKept",
             std::nullopt,
             {{467, 0, 432, 768}},
             "largest portrait size for the usable 1366x768 of display 0"},
        Kept{"OnTheMainDisplay", WindowPlace{{100, 50, 300, 500}}, {{100, 50, 300, 500}}, "as it was last time"},
        Kept{"OnTheSecondDisplay",
             WindowPlace{{2000, 100, 600, 900}, true},
             {{2000, 100, 600, 900}, true},
             "as it was last time"},
        Kept{"StickingOut", WindowPlace{{1100, -20, 432, 768}}, {{934, 0, 432, 768}}, "moved onto display 0"},
        Kept{"TooLargeNow", WindowPlace{{0, 0, 603, 1072}}, {{467, 0, 432, 768}}, "smaller now than the size"},
        Kept{
            "OnNoDisplayNow", WindowPlace{{4000, 0, 432, 768}, true}, {{467, 0, 432, 768}, true}, "on no display now"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeptPlaceText, ReadsBackWhatItWrites) {
    // The second place has a negative origin, as on a display left of or above the main one, and
    // the smallest and largest sizes the parser takes, 16 and 8192.
    for (const WindowPlace& place : {WindowPlace{{467, 0, 432, 768}}, WindowPlace{{-1200, -30, 16, 8192}, true}}) {
        std::string why;
        const auto back = Window::ParsePlace(Window::PlaceText(place), why);
        ASSERT_TRUE(back) << why;
        EXPECT_EQ(*back, place);
    }
    std::string why;
    // "fullScreen" may be absent and then reads as false; the four numbers are required.
    EXPECT_EQ(Window::ParsePlace(R"({"x": 1, "y": 2, "width": 300, "height": 500})", why),
              (WindowPlace{{1, 2, 300, 500}, false}));
}

// A text that must be refused and a part of the reason expected for it.
struct BadText {
    const char* name;
    const char* text;
    const char* why;
};
void PrintTo(const BadText& b, std::ostream* os) { *os << b.text; }

class KeptPlaceBadText : public ::testing::TestWithParam<BadText> {};

TEST_P(KeptPlaceBadText, IsRefusedWithTheReason) {
    std::string why;
    EXPECT_EQ(Window::ParsePlace(GetParam().text, why), std::nullopt);
    EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
}

// 1e12, 300.5 and 99999999999 are valid JSON numbers, so they get past the JSON parser and have to
// be stopped by the check for a whole number in range. Sizes go from 16 to 8192, positions from
// -65536 to 65536.
INSTANTIATE_TEST_SUITE_P(
    Texts, KeptPlaceBadText,
    ::testing::Values(
        BadText{"Empty", "", "not JSON"}, BadText{"Cut", R"({"x": 1, "y": 2, "wid)", "not JSON"},
        BadText{"AList", "[1, 2, 300, 500]", "not a JSON object"},
        BadText{"NoWidth", R"({"x": 1, "y": 2, "height": 500})", "\"width\" is not a whole number from 16 to 8192"},
        BadText{"WidthZero", R"({"x": 1, "y": 2, "width": 0, "height": 500})", "\"width\" is not a whole number"},
        BadText{"HeightHuge", R"({"x": 1, "y": 2, "width": 300, "height": 1e12})", "\"height\" is not a whole number"},
        BadText{"HalfAPixel", R"({"x": 1, "y": 2, "width": 300.5, "height": 500})", "\"width\" is not a whole number"},
        BadText{"XText", R"({"x": "left", "y": 2, "width": 300, "height": 500})",
                "\"x\" is not a whole number from -65536 to 65536"},
        BadText{"YFarAway", R"({"x": 1, "y": 99999999999, "width": 300, "height": 500})",
                "\"y\" is not a whole number"},
        BadText{"FullScreenText", R"({"x": 1, "y": 2, "width": 300, "height": 500, "fullScreen": "yes"})",
                "\"fullScreen\" is not true or false"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- real windows on a virtual 1366 x 768 screen ----

class WindowOnAScreen : public ::testing::Test {
protected:
    // The data path and the environment are saved before anything is changed. That has to come
    // before the skip as well, because TearDown runs after a skipped SetUp too and restores from
    // what was saved.
    void SetUp() override {
        Log::SetConsole(false);
        Log::Clear();
        mData = QuorvaneTest::MakeTempDir("window");
        mDataBefore = Application::persistentDataPath();
        Application::persistentDataPath(mData.string());
        for (const char* var : {"DISPLAY", "SDL_VIDEODRIVER"})
            if (const char* v = std::getenv(var)) mEnv.emplace_back(var, v);
        mScreen = std::make_unique<QuorvaneTest::XvfbScreen>(1366, 768);
        if (!mScreen->display()) GTEST_SKIP() << "Xvfb could not be started";
        setenv("DISPLAY", mScreen->display()->c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);  // an offscreen run before may have left its driver
    }
    // Both variables are cleared first and only the saved ones set again, so one that was unset
    // before the test ends up unset.
    void TearDown() override {
        unsetenv("DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        for (auto& [var, value] : mEnv) setenv(var.c_str(), value.c_str(), 1);
        // The tests hold their windows in local variables, so these are closed before the screen
        // they were on goes away.
        mScreen.reset();
        Application::persistentDataPath(mDataBefore);
        // With an error code, a folder that cannot be removed does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(mData, ec);
    }

    // Returns null when the window does not open, having recorded only a non-fatal failure, so
    // callers assert on the result before using it.
    std::unique_ptr<Window> Open(EngineOptions o = {}) {
        o.headless = false;
        std::string error;
        auto w = Window::Open(o, error);
        EXPECT_TRUE(w) << error;
        return w;
    }
    std::filesystem::path KeptFile() const { return mData / Window::kPlaceFile; }
    // A file that is not there reads as an empty string.
    std::string Read(const std::filesystem::path& file) const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A missing or malformed file gives nullopt, which is unequal to any place, so comparing the
    // result also checks that the file was written.
    std::optional<WindowPlace> Kept() const {
        std::string why;
        return Window::ParsePlace(Read(KeptFile()), why);
    }
    // Stands in for an earlier run; call it before Open(), which reads the file.
    void Keep(const WindowPlace& place) { QuorvaneTest::WriteFile(KeptFile(), Window::PlaceText(place)); }
    // Puts a key press into SDL's queue and has the window handle it at once, so no keyboard focus
    // is needed. The window's ID is taken from the window whose GL context is current, which works
    // while `w` is the one opened last.
    static void PressF11(Window& w) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_F11;
        e.key.keysym.scancode = SDL_SCANCODE_F11;
        e.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        SDL_PushEvent(&e);
        w.PumpEvents();
    }

    std::filesystem::path mData;
    std::string mDataBefore;
    // Only variables that were set before the test are listed here.
    std::vector<std::pair<std::string, std::string>> mEnv;
    std::unique_ptr<QuorvaneTest::XvfbScreen> mScreen;
};

TEST_F(WindowOnAScreen, OpensAtTheLargestPortraitSizeAndKeepsItsPlace) {
    auto w = Open();
    ASSERT_TRUE(w);
    // 768 / 16 = 48 steps, so 432 x 768, centred at (1366 - 432) / 2 = 467.
    EXPECT_EQ(w->place(), (WindowPlace{{467, 0, 432, 768}}));
    EXPECT_EQ(w->drawableSize(), Vector2(432, 768));
    EXPECT_TRUE(
        Log::Contains("Window 432x768 at (467, 0): the largest portrait size for the usable 1366x768 of display 0"))
        << ::testing::PrintToString(Log::Lines());
    EXPECT_FALSE(std::filesystem::exists(KeptFile()));  // written when the window closes
    w.reset();
    EXPECT_EQ(Kept(), (WindowPlace{{467, 0, 432, 768}}));
}

TEST_F(WindowOnAScreen, OpensWhereItWasLeftAndKeepsWhereItIsMoved) {
    Keep({{100, 50, 300, 500}});
    auto w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->place(), (WindowPlace{{100, 50, 300, 500}}));
    EXPECT_EQ(w->drawableSize(), Vector2(300, 500));
    EXPECT_TRUE(Log::Contains("Window 300x500 at (100, 50): as it was last time"));

    // The SDL handle is reached through the current GL context. Moving and resizing go straight to
    // SDL, past Window, as when a user drags the frame.
    SDL_Window* sdl = SDL_GL_GetCurrentWindow();
    SDL_SetWindowPosition(sdl, 700, 20);
    SDL_SetWindowSize(sdl, 360, 640);
    // Lets the window take in the move and resize events before it closes and writes its place.
    w->PumpEvents();
    w.reset();
    EXPECT_EQ(Kept(), (WindowPlace{{700, 20, 360, 640}}));

    w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->place(), (WindowPlace{{700, 20, 360, 640}}));
}

TEST_F(WindowOnAScreen, F11TogglesFullScreenWhichIsKeptWithThePlaceOutOfIt) {
    auto w = Open();
    ASSERT_TRUE(w);
    PressF11(*w);
    EXPECT_TRUE(w->place().fullScreen);
    EXPECT_EQ(w->drawableSize(), Vector2(1366, 768));
    w.reset();
    // What is kept is the rectangle from before full screen, not 1366 x 768, so that a later run
    // has a window size to go back to.
    EXPECT_EQ(Kept(), (WindowPlace{{467, 0, 432, 768}, true}));

    w = Open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->place().fullScreen);
    EXPECT_TRUE(Log::Contains("Window 432x768 at (467, 0): as it was last time; full screen"));
    // This window opened in full screen, so its windowed rectangle can only have come from the
    // file.
    PressF11(*w);
    EXPECT_EQ(w->place(), (WindowPlace{{467, 0, 432, 768}, false}));
    EXPECT_EQ(w->drawableSize(), Vector2(432, 768));
    w.reset();
    EXPECT_EQ(Kept(), (WindowPlace{{467, 0, 432, 768}, false}));
}

// The kept file is compared byte for byte, and the window is moved before closing so that there is
// a new place it could have written.
TEST_F(WindowOnAScreen, TheSizeAskedForWinsAndLeavesTheKeptPlaceAlone) {
    Keep({{100, 50, 300, 500}});
    const std::string before = Read(KeptFile());
    EngineOptions o;
    o.width = 270;
    o.height = 480;
    o.sizeAsked = true;
    auto w = Open(o);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->drawableSize(), Vector2(270, 480));
    SDL_SetWindowPosition(SDL_GL_GetCurrentWindow(), 5, 5);
    w.reset();
    EXPECT_EQ(Read(KeptFile()), before);
}

TEST_F(WindowOnAScreen, AnUnreadableKeptFileIsALogLineAndKeptAsideAndTheWindowTakesItsDefault) {
    const std::string bad = "{\"x\": 100, \"y\": oops";
    QuorvaneTest::WriteFile(KeptFile(), bad);
    auto w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->place(), (WindowPlace{{467, 0, 432, 768}}));
    const std::filesystem::path aside = mData / (std::string(Window::kPlaceFile) + ".unreadable");
    int warnings = 0;
    // Each entry adds 0 or 1, and the test wants exactly one: the warning has to name the file,
    // the reason and the name it is kept under, all in one entry.
    for (const auto& e : Log::Entries())
        warnings += e.level == LogLevel::Warning &&
                    e.text.find(KeptFile().string() + " is not a window place: it is not JSON; it is kept as " +
                                aside.string()) != std::string::npos;
    EXPECT_EQ(warnings, 1) << ::testing::PrintToString(Log::Lines());
    // The unreadable text survives unchanged under the new name, while closing the window writes a
    // good file under the usual one.
    EXPECT_EQ(Read(aside), bad);
    w.reset();
    EXPECT_EQ(Kept(), (WindowPlace{{467, 0, 432, 768}}));
}

// No size is set here, so 540 x 960 is what EngineOptions holds by default. The screen's 768 rows
// do not limit it, as they would a window on the display.
TEST_F(WindowOnAScreen, OffscreenTheSizeAskedForIsTheSizeAndNothingIsKept) {
    EngineOptions o;
    o.offscreen = true;
    auto w = Open(o);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->offscreen());
    EXPECT_EQ(w->drawableSize(), Vector2(540, 960));
    w.reset();
    EXPECT_FALSE(std::filesystem::exists(KeptFile()));
}

}  // namespace
