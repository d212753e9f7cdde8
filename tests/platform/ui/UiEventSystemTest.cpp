// The event system: what lies under a point, and clicks on buttons and toggles delivered from
// injected pointer input on both kinds of device.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/input/Input.h"
#include "platform/scene/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Toggle.h"

using namespace Quorvane::Engine;
using QuorvaneTest::EngineTest;

namespace {

// The scene below names this type and its Hit method as strings, so both must be registered under
// exactly these names. Every scene binding targets the one instance on "Manager", so a single
// count covers clicks on any of the buttons.
class ClickCounter : public Behaviour {
public:
    int hits = 0;
    void Hit() { ++hits; }
};
QV_REGISTER_COMPONENT(ClickCounter, QV_METHOD(ClickCounter, Hit));

// On a 540 x 960 screen one canvas unit is half a pixel. "Play" is 480 x 160 units centred 400
// units below the middle: pixels x 150..390, y 240..320. "Hidden" would sit above it.
const char* kScene = R"({"objects": [
  {"name": "Manager", "components": [{"type": "ClickCounter"}]},
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Canvas", "layer": 5, "components": [{"type": "Canvas"}], "children": [
    {"name": "Play", "layer": 5, "components": [
        {"type": "RectTransform", "anchoredPosition": [0, -400], "sizeDelta": [480, 160]},
        {"type": "Image", "color": "#3366ff", "cornerRadius": 40},
        {"type": "Button", "onClick": [{"target": "Manager", "method": "Hit"}]}],
     "children": [
        {"name": "Caption", "layer": 5, "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "Label", "text": "Play", "alignment": "MiddleCenter"}]}]},
    {"name": "Hidden", "layer": 5, "active": false, "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 400], "sizeDelta": [480, 160]},
        {"type": "Image"},
        {"type": "Button", "onClick": [{"target": "Manager", "method": "Hit"}]}]},
    {"name": "Sound", "layer": 5, "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [200, 100]},
        {"type": "Image"},
        {"type": "Toggle", "isOn": true, "graphic": "Knob"}],
     "children": [
        {"name": "Knob", "layer": 5, "components": [{"type": "RectTransform", "sizeDelta": [80, 80]}, {"type": "Image"}]}]}
  ]}
]})";

// Pixel points with y growing upwards from the bottom of the screen. The middle is (270, 480), so
// "Play" at -400 units is centred at 480 - 200 = 280 and "Hidden" at +400 units at 680. kNowhere
// lies outside every element's rectangle.
const Vector2 kOnPlay{270, 280}, kOnHidden{270, 680}, kOnSound{270, 480}, kNowhere{40, 900};

class UiEvents : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Scene("Main", kScene);
        Start();
        // The points above hold only for this screen size. It is set after Start, and the frame
        // that follows runs before any test uses a pixel position.
        Camera::screenSize({540, 960});
        Frames(1);
        counter = FindObjectOfType<ClickCounter>();
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use
        // counter without checking it. The component belongs to the loaded scene.
        ASSERT_NE(counter, nullptr);
    }
    void TearDown() override {
        // The device type is set through a static call and outlives a fixture. Without this reset,
        // a test that chose Handheld would change the conditions of the tests after it.
        Application::deviceType(DeviceType::Desktop);
        EngineTest::TearDown();
    }
    // Keeps the order of RaycastAll, topmost first, so a comparison checks stacking as well as
    // membership.
    std::vector<std::string> NamesAt(const Vector2& p) {
        std::vector<std::string> names;
        for (auto& h : EventSystem::current()->RaycastAll(p)) names.push_back(h.gameObject->name());
        return names;
    }
    // A press at one point and a release at another, a frame apart, as a player's tap.
    void Tap(const Vector2& down, const Vector2& up) {
        // The frame between press and release lets the event system see the button held before the
        // pointer moves. Move comes before Release, so the pointer is already at the second point
        // when the button goes up.
        Input::Press(down);
        Frames(1);
        Input::Move(up);
        Input::Release(up);
        Frames(2);
    }
    ClickCounter* counter = nullptr;
};

TEST_F(UiEvents, RaycastFindsActiveElementsTopmostFirstAndNotHiddenOnes) {
    ASSERT_NE(EventSystem::current(), nullptr);
    EXPECT_EQ(NamesAt(kOnPlay), (std::vector<std::string>{"Caption", "Play"}));
    for (auto& h : EventSystem::current()->RaycastAll(kOnPlay)) EXPECT_EQ(h.gameObject->layer(), 5);
    EXPECT_TRUE(NamesAt(kOnHidden).empty());
    EXPECT_TRUE(NamesAt(kNowhere).empty());
    // Just outside the button's edge.
    EXPECT_TRUE(NamesAt({270, 238}).empty());
    // "Play" ends at x 390 and starts at y 240, so these two points miss it by two pixels each,
    // one below and one to the right.
    EXPECT_TRUE(NamesAt({392, 280}).empty());

    GameObject::Find("Canvas")->transform().Find("Hidden")->gameObject().SetActive(true);
    // No frame runs between the activation and this ray cast, so the change must count at once.
    // The same holds for raycastTarget below.
    EXPECT_EQ(NamesAt(kOnHidden), (std::vector<std::string>{"Hidden"}));

    // A label that does not catch pointers lets the button below take them.
    GameObject::Find("Caption")->GetComponent<Graphic>()->raycastTarget = false;
    EXPECT_EQ(NamesAt(kOnPlay), (std::vector<std::string>{"Play"}));
}

// The expected count applies both to the binding from the scene and to a listener added in C++.
struct ClickCase {
    const char* name;
    DeviceType device;
    Vector2 down, up;
    int expected;
};
// googletest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ClickCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class UiClicks : public UiEvents, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(UiClicks, ReleaseOverThePressedButtonCallsItsBindingOnce) {
    const ClickCase& c = GetParam();
    Application::deviceType(c.device);
    int cpp = 0;
    // The listener captures a local by reference, so it must not be called after the test body
    // returns.
    GameObject::Find("Play")->GetComponent<Button>()->clicked += [&] { ++cpp; };
    Tap(c.down, c.up);
    EXPECT_EQ(counter->hits, c.expected);
    EXPECT_EQ(cpp, c.expected);
    Frames(3);  // nothing more arrives later
    EXPECT_EQ(counter->hits, c.expected);
}

// A click needs both ends on the same button. In "SlidWithinButton" the pointer travels from (160,
// 250) to (380, 310), and both points are inside x 150..390 and y 240..320, so it still counts.
INSTANTIATE_TEST_SUITE_P(Taps, UiClicks,
                         ::testing::Values(ClickCase{"DesktopOnButton", DeviceType::Desktop, kOnPlay, kOnPlay, 1},
                                           ClickCase{"HandheldOnButton", DeviceType::Handheld, kOnPlay, kOnPlay, 1},
                                           ClickCase{"SlidOffBeforeRelease", DeviceType::Desktop, kOnPlay, kNowhere, 0},
                                           ClickCase{"SlidOnFromOutside", DeviceType::Handheld, kNowhere, kOnPlay, 0},
                                           ClickCase{
                                               "SlidWithinButton", DeviceType::Handheld, {160, 250}, {380, 310}, 1},
                                           ClickCase{"OnHiddenButton", DeviceType::Desktop, kOnHidden, kOnHidden, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both edges fall between two frames, so no frame ever sees the button held. An event system that
// looked only at the held state would miss this click.
TEST_F(UiEvents, PressAndReleaseInOneFrameStillClicksOnce) {
    Input::Press(kOnPlay);
    Input::Release(kOnPlay);
    Frames(3);
    EXPECT_EQ(counter->hits, 1);
}

TEST_F(UiEvents, ButtonShrinksWhilePressedAndNotWhenNotInteractable) {
    auto* play = GameObject::Find("Play")->GetComponent<Button>();
    // Reads the rectangle afresh on each call, since the press scale changes it. At rest it is 480
    // units at half a pixel each, 240 pixels.
    auto width = [&] { return GameObject::Find("Play")->GetComponent<RectTransform>()->screenRect()->width; };
    const float rest = width();
    Input::Press(kOnPlay);
    // The scale is compared for equality afterwards, so the six frames must be enough for it to
    // settle fully on its end value.
    Frames(6);
    EXPECT_FLOAT_EQ(play->pressScale(), Button::kPressedScale);
    EXPECT_NEAR(width(), rest * Button::kPressedScale, 0.01f);
    Input::Move(kNowhere);  // sliding off lets it spring back while still held
    Frames(6);
    EXPECT_FLOAT_EQ(play->pressScale(), 1.f);
    // Ends the first press before interactable changes, so the Tap below starts from a released
    // button.
    Input::Release(kNowhere);
    Frames(1);

    play->interactable = false;
    Tap(kOnPlay, kOnPlay);
    EXPECT_FLOAT_EQ(play->pressScale(), 1.f);
    // Covers both presses: the first was released off the button, the second fell on a button that
    // was not interactable.
    EXPECT_EQ(counter->hits, 0);
}

TEST_F(UiEvents, CanvasGroupThatForbidsInteractionStopsClicksBelowIt) {
    auto* group = GameObject::Find("Canvas")->AddComponent<CanvasGroup>();
    group->interactable = false;
    Tap(kOnPlay, kOnPlay);
    EXPECT_EQ(counter->hits, 0);
    group->interactable = true;
    Tap(kOnPlay, kOnPlay);
    // A total of exactly 1 also shows that the tap made while the group forbade interaction was
    // dropped, not held back until it was allowed again.
    EXPECT_EQ(counter->hits, 1);
    // Not blocking ray casts lets pointers through to the scene.
    group->blocksRaycasts = false;
    EXPECT_TRUE(NamesAt(kOnPlay).empty());
}

TEST_F(UiEvents, FocusLostDuringAPressDeliversNoClick) {
    Input::Press(kOnPlay);
    Frames(2);
    Input::LoseFocus();
    Frames(1);
    EXPECT_FALSE(Input::GetMouseButton(0));
    // Losing focus clears the held button without reporting a release. A reported release here
    // would look like the end of a click, as the pointer is still over "Play".
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    // A release that arrives after the focus was lost has no press to match, so it must not
    // complete a click either.
    Input::Release(kOnPlay);
    Frames(2);
    EXPECT_EQ(counter->hits, 0);
}

TEST_F(UiEvents, ToggleRaisesItsEventOnlyWhenTheStateChanges) {
    auto* toggle = GameObject::Find("Sound")->GetComponent<Toggle>();
    GameObject* knob = GameObject::Find("Knob");
    ASSERT_TRUE(knob);
    std::vector<bool> seen;
    toggle->onValueChanged += [&](bool on) { seen.push_back(on); };

    toggle->isOn(true);  // already on
    EXPECT_TRUE(seen.empty());
    toggle->isOn(false);
    EXPECT_EQ(seen, (std::vector<bool>{false}));
    EXPECT_FALSE(knob->activeSelf());
    toggle->isOn(false);
    EXPECT_EQ(seen.size(), 1u);
    // Updates the state and the knob but skips the listeners, so the list keeps its single entry.
    toggle->SetIsOnWithoutNotify(true);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(knob->activeSelf());

    // A click flips it. The knob lies on top of the track but belongs to the toggle, so a click on
    // it counts; once off, the knob is hidden and the track takes the click.
    Application::deviceType(DeviceType::Handheld);
    Tap(kOnSound, kOnSound);
    EXPECT_FALSE(toggle->isOn());
    // The first false came from the isOn(false) call and the second from this click. The silent
    // switch to on in between left no entry.
    EXPECT_EQ(seen, (std::vector<bool>{false, false}));
    // The track is 200 x 100 units, so it covers pixels x 220..320 and y 455..505, and this point
    // is inside it.
    Tap({280, 480}, {280, 480});
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(seen, (std::vector<bool>{false, false, true}));
}

TEST_F(UiEvents, ButtonBindingToAMissingMethodIsLoggedAndOthersStillRun) {
    auto* play = GameObject::Find("Play")->GetComponent<Button>();
    MethodBinding wrong;
    wrong.target = Ref<GameObject>(GameObject::Find("Manager"));
    wrong.method = "NoSuchMethod";
    // Put first, so the binding that fails is tried before the valid one from the scene. Appended
    // at the end, it could not show that the later bindings still run.
    play->onClick.insert(play->onClick.begin(), wrong);
    Tap(kOnPlay, kOnPlay);
    EXPECT_EQ(counter->hits, 1);
    EXPECT_TRUE(Log::Contains("Button \"Play\": no behaviour on \"Manager\" has the method \"NoSuchMethod\""));
}

}  // namespace
