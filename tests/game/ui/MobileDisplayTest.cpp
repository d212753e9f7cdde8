// The developer overlay: its smoothed timing, the three views, the line's geometry, and when the
// game brings it up.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "SceneFlowFixture.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Gui.h"
#include "ui/MobileDisplay.h"

namespace {

using Quorvane::MobileDisplay;
using Quorvane::Engine::GameObject;
using Quorvane::Engine::Gui;
using Quorvane::Engine::GuiLabel;

class MobileDisplayTest : public QuorvaneTest::EngineTest {
protected:
    // A bare engine with a screen of the given size and the overlay made by its first message.
    void StartWithOverlay(int width = 1080, int height = 1920, const std::string& message = "hello") {
        Scene("Main", R"({"objects": []})");
        Quorvane::Engine::EngineOptions o;
        o.resourcesDir = mRes.string();
        o.dataDir = mData.string();
        o.firstScene = "Main";
        o.width = width;
        o.height = height;
        engine = std::make_unique<Quorvane::Engine::EngineCore>(o);
        engine->Boot();
        MobileDisplay::Log(message);
    }
    // The overlay's line as drawn in the last frame.
    GuiLabel Line() {
        const auto& labels = Gui::Labels();
        EXPECT_EQ(labels.size(), 1u);
        return labels.empty() ? GuiLabel{} : labels.front();
    }
    // The milliseconds the frame-time view shows.
    double ShownMilliseconds() {
        const std::string text = Line().text;
        EXPECT_NE(text.find(" ms ("), std::string::npos) << text;
        return std::strtod(text.c_str(), nullptr);
    }
};

TEST_F(MobileDisplayTest, TheFirstLogMakesOneOverlayThatOutlivesSceneChanges) {
    Scene("Other", R"({"objects": []})");
    Start();
    EXPECT_EQ(Quorvane::Engine::FindObjectOfType<MobileDisplay>(), nullptr);
    MobileDisplay::Log("one");
    MobileDisplay::Log("two");
    int overlays = 0;
    engine->ForEachObject(
        [&](GameObject& go) { overlays += go.IsAlive() && go.GetComponent<MobileDisplay>() != nullptr; });
    EXPECT_EQ(overlays, 1);
    MobileDisplay* overlay = MobileDisplay::Instance();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->gameObject().name(), "Quorvane.MobileDisplay");

    Quorvane::Engine::SceneManager::LoadSceneAsync("Other");
    Frames(10);
    ASSERT_EQ(Quorvane::Engine::SceneManager::ActiveSceneName(), "Other");
    EXPECT_EQ(MobileDisplay::Instance(), overlay);
    EXPECT_TRUE(overlay->IsAlive());
}

// The filter takes a tenth of each new frame time: from 0 it climbs to within 5 % of a steady
// 30 frames a second in about 30 frames, and shows 33.3 ms at 30 fps once settled.
TEST_F(MobileDisplayTest, TheFrameTimeIsSmoothedTowardsASteadyRate) {
    StartWithOverlay();
    engine->Frame();
    EXPECT_EQ(Line().text, "3.3 ms (300 fps)");  // a tenth of 33.3 ms
    double previous = ShownMilliseconds();
    for (int frame = 2; frame <= 29; ++frame) {
        engine->Frame();
        const double shown = ShownMilliseconds();
        EXPECT_GE(shown, previous);
        previous = shown;
    }
    EXPECT_NEAR(previous, 1000.0 / 30, 1000.0 / 30 * 0.05);
    EXPECT_LT(previous, 1000.0 / 30 - 0.5);  // still climbing

    // The frame-time view comes back between 5 and 7 seconds.
    Seconds(6.0 - 29.0 / 30);
    EXPECT_EQ(Line().text, "33.3 ms (30 fps)");
}

TEST_F(MobileDisplayTest, TheViewsTakeTurnsEveryTwoSeconds) {
    StartWithOverlay(1080, 1920, "last words");
    struct Case {
        double at;             // seconds of overlay time
        std::string expected;  // "ms": the frame-time view
    };
    const std::vector<Case> cases = {
        {0.5, "ms"}, {2.0, "Size 1080x1920 px"}, {4.0, "last words"},
        {6.0, "ms"}, {8.0, "Size 1080x1920 px"}, {10.0, "last words"},
    };
    for (const auto& c : cases) {
        Seconds(c.at - engine->unscaledTime());
        SCOPED_TRACE(c.at);
        if (c.expected == "ms")
            EXPECT_NE(Line().text.find(" ms ("), std::string::npos) << Line().text;
        else
            EXPECT_EQ(Line().text, c.expected);
    }
}

// Halves round to the even neighbour: at exactly 1 s the first view is still shown and at
// exactly 5 s the message view, where rounding halves up would have moved on.
TEST_F(MobileDisplayTest, ViewsChangeOnHalvesRoundedToEven) {
    StartWithOverlay(1080, 1920, "msg");
    engine->SetSimulatedStep(0.5f);  // exact binary fractions, so the halves are hit exactly
    const std::vector<std::string> expected = {
        "ms",   "ms",                          // 0.5, 1.0
        "size", "size", "size",                // 1.5, 2.0, 2.5
        "msg",  "msg",  "msg",  "msg", "msg",  // 3.0 .. 5.0
        "ms",                                  // 5.5
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        engine->Frame();
        SCOPED_TRACE(0.5 * static_cast<double>(i + 1));
        const std::string text = Line().text;
        if (expected[i] == "ms")
            EXPECT_NE(text.find(" ms ("), std::string::npos) << text;
        else if (expected[i] == "size")
            EXPECT_EQ(text, "Size 1080x1920 px");
        else
            EXPECT_EQ(text, expected[i]);
    }
}

TEST_F(MobileDisplayTest, TheLineIsSizedFromTheScreenHeight) {
    struct Case {
        int width, height;
        int fontSize;
        float areaHeight;
    };
    const std::vector<Case> cases = {
        {1080, 1920, 96, 38},  // (2 x 1920) / 100 = 38 in whole pixels
        {540, 960, 48, 19},
        {1920, 1080, 54, 21},
        {720, 1280, 64, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        engine.reset();
        StartWithOverlay(c.width, c.height);
        engine->Frame();
        const GuiLabel line = Line();
        EXPECT_EQ(line.style.fontSize, c.fontSize);
        EXPECT_EQ(line.rect.height, c.areaHeight);
        EXPECT_EQ(line.rect.width, static_cast<float>(c.width));
        EXPECT_EQ(line.rect.x, 0.f);
        EXPECT_EQ(line.rect.y, 0.f);
        EXPECT_EQ(line.style.alignment, Quorvane::Engine::TextAnchor::UpperLeft);
        EXPECT_EQ(line.style.color, (Quorvane::Engine::Color{1, 1, 1, 1}));
        Seconds(2);
        EXPECT_EQ(Line().text, "Size " + std::to_string(c.width) + "x" + std::to_string(c.height) + " px");
    }
}

TEST_F(MobileDisplayTest, AnEmptyMessageShowsAnEmptyLine) {
    StartWithOverlay(1080, 1920, "something first");
    MobileDisplay::Log("");
    Seconds(4);
    EXPECT_EQ(Line().text, "");
}

// At start-up the remote configuration decides: the overlay comes with an answer that says
// "ShowMobileDisplay": true, and not otherwise.
class MobileDisplayGameTest : public QuorvaneTest::GameRun {};

TEST_F(MobileDisplayGameTest, ShownWhenTheRemoteConfigurationSaysSo) {
    struct Case {
        const char* answer;  // nullptr: the service never answers
        bool shown;
    };
    const std::vector<Case> cases = {
        {R"({"ShowMobileDisplay": true})", true},
        {R"({"ShowMobileDisplay": false})", false},
        {R"({"MaxTargets": 3})", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "no answer");
        std::filesystem::remove_all(mData);  // nor a kept answer from the case before
        QuorvaneTest::LoopbackConfigServer server;
        if (c.answer)
            server.Answer(c.answer);
        else
            server.Hold();
        Boot("Loader", server.Url());
        if (c.answer)
            ASSERT_TRUE(WaitFor([] { return Quorvane::Engine::Log::Contains("Remote Config request succeeded"); }));
        else
            Run(1);
        Run(0.2);
        MobileDisplay* overlay = Quorvane::Engine::FindObjectOfType<MobileDisplay>();
        EXPECT_EQ(overlay != nullptr, c.shown);
        if (overlay) {
            EXPECT_TRUE(InScene("Intro"));
            EXPECT_TRUE(overlay->gameObject().scene()->persistent());
        }
        engine.reset();  // before the server goes
    }
}

}  // namespace
