// The throw input: gestures read from the mouse and from touches turned into headings and
// strengths, the hold on the charged fruit, and the presses it must not read.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ThrowFixture.h"
#include "platform/scene/Camera.h"
#include "play/ThrowManager.h"

using namespace Quorvane;
using Quorvane::Engine::DeviceType;
using Quorvane::Engine::Input;
using Quorvane::Engine::Log;
using QuorvaneTest::HandlerLog;

namespace {

constexpr float kW = 1080.f, kH = 1920.f;

const char* Name(DeviceType d) { return d == DeviceType::Desktop ? "mouse" : "touch"; }

class ThrowInputTest : public QuorvaneTest::ThrowWorld {
protected:
    // A scene with nothing but the throw input and a handler that records what it hears.
    HandlerLog& Bare(DeviceType device) {
        Boot("Empty", device);
        ThrowManager::Init(ThrowManager::Mode::Swipe);
        return *Quorvane::Engine::GameObject::Create("Handler")->AddComponent<HandlerLog>();
    }
    // The throwing bench: a thrower with a charged fruit, a camera, a UI element, and a recorder.
    HandlerLog& Bench(DeviceType device) {
        Boot("ThrowTest", device);
        Frames(1);
        return *Quorvane::Engine::GameObject::Create("Handler")->AddComponent<HandlerLog>();
    }
    Thrower& BenchThrower() { return *Quorvane::Engine::FindObjectOfType<Thrower>(); }
    // Where the charged fruit is on the screen.
    Vector2 FruitOnScreen() {
        Throwable* fruit = BenchThrower().Charged.get();
        EXPECT_NE(fruit, nullptr);
        Vector3 p = Quorvane::Engine::Camera::main()->WorldToScreenPoint(fruit->transform().position());
        return {p.x, p.y};
    }
    // Press, one frame down, release at the end point, one frame for the release.
    void Gesture(const Vector2& from, const Vector2& to, int finger = 0) {
        Input::Press(from, finger);
        Frames(1);
        Input::Release(to, finger);
        Frames(1);
    }
};

TEST_F(ThrowInputTest, GesturesBecomeAHeadingAndAStrength) {
    const double r30 = 30 * M_PI / 180, r60 = 60 * M_PI / 180, r10 = 10 * M_PI / 180;
    const float L = 900;
    struct Case {
        const char* what;
        Vector2 gesture;  // pixels, up the screen is +y
        bool thrown;
        float heading, speed;
    };
    const std::vector<Case> cases = {
        {"straight up half the screen", {0, kH * 0.5f}, true, 0, 0.5f},
        {"straight up the whole screen", {0, kH}, true, 0, 1},
        {"10 degrees left",
         {float(-L * std::sin(r10)), float(L * std::cos(r10))},
         true,
         -10,
         float(L * std::cos(r10) / kH)},
        {"30 degrees right",
         {float(L * std::sin(r30)), float(L * std::cos(r30))},
         true,
         20,
         float(L * std::cos(r30) / kH)},
        {"30 degrees left",
         {float(-L * std::sin(r30)), float(L * std::cos(r30))},
         true,
         -20,
         float(L * std::cos(r30) / kH)},
        {"45 degrees right", {600, 600}, true, 20, 600 / kH},
        {"60 degrees right", {float(L * std::sin(r60)), float(L * std::cos(r60))}, false, 0, 0},
        {"60 degrees left", {float(-L * std::sin(r60)), float(L * std::cos(r60))}, false, 0, 0},
        {"straight down", {0, -600}, false, 0, 0},
        {"down and right", {300, -600}, false, 0, 0},
        {"sideways right", {700, 0}, false, 0, 0},
        {"sideways left", {-700, 0}, false, 0, 0},
        {"released where it began", {0, 0}, true, 0, 0},
    };
    for (DeviceType device : {DeviceType::Desktop, DeviceType::Handheld}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Name(device)) + ": " + c.what);
            HandlerLog& log = Bare(device);
            const Vector2 from = Vector2{kW * 0.5f, kH * 0.5f} - c.gesture * 0.5f;
            Gesture(from, from + c.gesture);
            if (!c.thrown) {
                EXPECT_TRUE(log.throws.empty());
                continue;
            }
            ASSERT_EQ(log.throws.size(), 1u);
            EXPECT_NEAR(log.throws[0].horizontal, c.heading, 1e-3);
            EXPECT_NEAR(log.throws[0].speed, c.speed, 1e-4);
        }
    }
}

// A quick flick on a slow frame: the press arrives with the first part of the swipe. Its strength
// is still measured from where the finger went down.
TEST_F(ThrowInputTest, AFlickWhoseFirstMovesComeWithThePressKeepsItsWholeLength) {
    for (DeviceType device : {DeviceType::Desktop, DeviceType::Handheld}) {
        SCOPED_TRACE(Name(device));
        HandlerLog& log = Bare(device);
        const Vector2 from{kW * 0.5f, kH * 0.2f}, to{kW * 0.5f, kH * 0.8f};
        Input::Press(from);
        Input::Move({kW * 0.5f, kH * 0.4f});
        Input::Move({kW * 0.5f, kH * 0.6f});
        Frames(1);
        Input::Move(to);
        Input::Release(to);
        Frames(2);
        ASSERT_EQ(log.throws.size(), 1u);
        EXPECT_NEAR(log.throws[0].horizontal, 0, 1e-3);
        EXPECT_NEAR(log.throws[0].speed, 0.6f, 1e-4);
    }
}

TEST_F(ThrowInputTest, HoldingTheChargedFruitSignalsOneHoldPerPressAndTheReleaseStillThrows) {
    for (DeviceType device : {DeviceType::Desktop, DeviceType::Handheld}) {
        SCOPED_TRACE(Name(device));
        HandlerLog& log = Bench(device);
        Throwable* fruit = BenchThrower().Charged.get();
        ASSERT_NE(fruit, nullptr);
        const Vector2 at = FruitOnScreen();
        // A finger kept still on the fruit for five seconds, from a script as a player's would be.
        const double start = engine->unscaledTime() + 0.1;
        char line[96];
        std::snprintf(line, sizeof line, "%.3f hold %.1f %.1f 5\n", start, at.x, at.y);
        ASSERT_TRUE(Quorvane::Engine::ScriptedInput::Load(line, "hold"));

        Seconds(0.1 + 0.45);
        EXPECT_EQ(log.holds, 0) << "not yet half a second";
        Seconds(0.1);
        EXPECT_EQ(log.holds, 1);
        EXPECT_TRUE(fruit->IsCrazy()) << "the thrower turns the held fruit crazy";
        Seconds(4.3);
        EXPECT_EQ(log.holds, 1) << "five seconds on the fruit is still one hold";
        EXPECT_TRUE(log.throws.empty());
        EXPECT_TRUE(BenchThrower().IsCharged());

        Seconds(0.2);  // the script lifts the finger where it was
        ASSERT_EQ(log.throws.size(), 1u);
        EXPECT_FLOAT_EQ(log.throws[0].horizontal, 0);
        EXPECT_FLOAT_EQ(log.throws[0].speed, 0);
        EXPECT_FALSE(BenchThrower().IsCharged()) << "the release threw the fruit";
        EXPECT_EQ(fruit->gameObject().layer(), 0);
        // Only the mouse path says so in the log.
        EXPECT_EQ(Log::Count("Fruit touched"), device == DeviceType::Desktop ? 1 : 0);
    }
}

TEST_F(ThrowInputTest, APressThatSlidesOntoTheFruitIsNeverTimed) {
    for (DeviceType device : {DeviceType::Desktop, DeviceType::Handheld}) {
        SCOPED_TRACE(Name(device));
        HandlerLog& log = Bench(device);
        const Vector2 at = FruitOnScreen();
        Input::Press(at + Vector2{300, 0});
        Frames(1);
        Input::Move(at);
        Seconds(2);
        EXPECT_EQ(log.holds, 0);
        EXPECT_FALSE(BenchThrower().Charged->IsCrazy());
        Input::Release(at);
        Frames(1);
        EXPECT_TRUE(log.throws.empty()) << "a sideways slide is no throw";
        EXPECT_TRUE(BenchThrower().IsCharged());
    }
}

TEST_F(ThrowInputTest, APressOnTheInterfaceIsNotReadWhileItStaysThere) {
    // The bench's "Blocker" image sits in the bottom right corner, 180 px square, 60 px from the
    // right edge and 120 px from the bottom.
    const Vector2 onUi{930, 210}, besideUi{700, 210};
    struct Case {
        const char* what;
        Vector2 from, to;
        size_t throws;
    };
    const std::vector<Case> cases = {
        {"pressed and released on the interface", onUi, onUi, 0},
        {"a swipe up inside the interface", onUi, onUi + Vector2{0, 60}, 0},
        {"the same press beside it", besideUi, besideUi, 1},
    };
    for (DeviceType device : {DeviceType::Desktop, DeviceType::Handheld}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Name(device)) + ": " + c.what);
            HandlerLog& log = Bench(device);
            Input::Press(c.from);
            Frames(3);
            Input::Move(c.to);
            Frames(3);
            Input::Release(c.to);
            Frames(2);
            EXPECT_EQ(log.throws.size(), c.throws);
        }
    }
}

TEST_F(ThrowInputTest, WithTwoFingersDownOnlyTheFirstIsRead) {
    HandlerLog& log = Bare(DeviceType::Handheld);
    Input::Press({300, 200}, 0);
    Frames(1);
    Input::Press({800, 200}, 1);
    Frames(1);
    // The second finger flicks hard and lifts; nothing is read from it.
    Input::Move({800, 1500}, 1);
    Frames(1);
    Input::Release({800, 1700}, 1);
    Frames(2);
    EXPECT_TRUE(log.throws.empty());
    // The first finger's own gesture is the throw.
    Input::Move({300, 500}, 0);
    Frames(1);
    Input::Release({300, 680}, 0);
    Frames(1);
    ASSERT_EQ(log.throws.size(), 1u);
    EXPECT_FLOAT_EQ(log.throws[0].horizontal, 0);
    EXPECT_NEAR(log.throws[0].speed, 480 / kH, 1e-6);
}

TEST_F(ThrowInputTest, TapModeLeansFromTheBottomCentreOfTheScreen) {
    // A touch tap: its heading is its lean from the bottom centre, its strength its height.
    HandlerLog& log = Bare(DeviceType::Handheld);
    ThrowManager::Init(ThrowManager::Mode::Tap);
    EXPECT_EQ(Quorvane::Engine::FindObjectsOfType<ThrowManager>().size(), 1u) << "Init finds the one manager";
    const float up = 800;
    Gesture({kW * 0.5f + up * std::tan(float(10 * M_PI / 180)), up}, {0, 0});
    ASSERT_EQ(log.throws.size(), 1u) << "a tap throws on its touch, not on its release";
    EXPECT_NEAR(log.throws[0].horizontal, 10, 1e-3);
    EXPECT_NEAR(log.throws[0].speed, up / kH, 1e-6);

    // The mouse held down taps on every second frame.
    HandlerLog& mouse = Bare(DeviceType::Desktop);
    ThrowManager::Init(ThrowManager::Mode::Tap);
    Input::Press({kW * 0.5f, 960});
    Frames(4);
    Input::Release({kW * 0.5f, 960});
    Frames(1);
    ASSERT_EQ(mouse.throws.size(), 2u);
    EXPECT_FLOAT_EQ(mouse.throws[1].horizontal, 0);
    EXPECT_FLOAT_EQ(mouse.throws[1].speed, 0.5f);
}

}  // namespace
