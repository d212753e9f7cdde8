// The input state: touch phases frame by frame, the mouse, the keys, what each device type shows,
// and how SDL's fingers, mouse and keys map onto it.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/scene/Camera.h"

using namespace Quorvane::Engine;
using QuorvaneTest::EngineTest;

namespace {

// Drives the input state without a scene. Press, Move, Release and SDL events only queue what
// happened; a call to Frames makes it visible, so the checks come after a frame.
class InputState : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Start();
        // Finger fractions are scaled by this size and y is flipped by its height, so the expected
        // positions below depend on 540 by 960.
        Camera::screenSize({540, 960});
    }
    void TearDown() override {
        // Undoes the handheld setting, which is not held by the fixture and could otherwise reach
        // the next test.
        Application::deviceType(DeviceType::Desktop);
        EngineTest::TearDown();
    }
    void Device(DeviceType d) { Application::deviceType(d); }
};

TEST_F(InputState, TouchGoesThroughBeganMovedStationaryEndedAndIsThenRemoved) {
    Device(DeviceType::Handheld);
    Input::Press({100, 200});
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(100, 200));

    Input::Move({110, 230});
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta is measured from the position shown in the frame before: (110, 230) less (100,
    // 200).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(10, 30));

    // A frame with no new event turns the touch stationary and clears its delta.
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 0));

    // A move and a release in the same frame show as one phase, Ended, at the place of the
    // release. The touch stays readable for that frame and leaves the list in the next.
    Input::Move({120, 260});
    Input::Release({120, 260});
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(120, 260));
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);
    // With no touches left, index 0 still gives a touch, and its phase is Canceled.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);  // out of range
}

// Four events arrive before any frame, yet none may be lost. They are spread out one phase to a
// frame, since a tap whose start and end fell together would be invisible to code that looks once
// a frame.
TEST_F(InputState, PressAndReleaseWithinOneFrameStillShowBothPhases) {
    Device(DeviceType::Handheld);
    Input::Press({50, 60});
    Input::Release({50, 60});
    Input::Press({70, 80});  // and a second tap of the same finger, all before the next frame
    Input::Release({70, 80});
    std::vector<TouchPhase> phases;
    // Four frames hold the phases; the other two would catch a touch that lingers or repeats.
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        if (Input::touchCount()) phases.push_back(Input::GetTouch(0).phase);
    }
    EXPECT_EQ(phases,
              (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended, TouchPhase::Began, TouchPhase::Ended}));

    Device(DeviceType::Desktop);
    Input::Press({50, 60});
    Input::Release({50, 60});
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // In the frame of the press the button counts as both pressed and held, and in the frame of
    // the release it is no longer held.
    EXPECT_TRUE(Input::GetMouseButton(0));
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    Frames(1);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

// A slow frame gathers a press with the moves after it; the press frame still shows where the
// pointer went down, and the moves show in the next.
TEST_F(InputState, MovesThatComeWithThePressShowInTheNextFrame) {
    Device(DeviceType::Handheld);
    Input::Press({100, 200});
    Input::Move({100, 400});
    Input::Move({100, 700});
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(100, 200));
    // This joins the two moves still waiting from the frame before. Only the last position shows,
    // so the delta is 800 less the 200 of the press.
    Input::Move({100, 800});
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(100, 800));
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 600));
    Input::Release({100, 900});
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(100, 900));

    Device(DeviceType::Desktop);
    Input::Press({50, 60});
    Input::Move({50, 300});
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // The mouse follows the same rule as a touch: the press frame keeps the place where the button
    // went down, and the move waits a frame.
    EXPECT_EQ(Input::mousePosition(), Vector3(50, 60, 0));
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(50, 300, 0));
    Input::Release({50, 320});
    Frames(2);
    EXPECT_FALSE(Input::GetMouseButton(0));
}

// The index follows the order of the presses and not the ids: finger 3 went down first and comes
// before finger 1.
TEST_F(InputState, FingersKeepTheOrderTheyWentDownIn) {
    Device(DeviceType::Handheld);
    Input::Press({10, 10}, 3);
    Frames(1);
    Input::Press({20, 20}, 1);
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    Input::Release({10, 10}, 3);
    // The first frame shows finger 3 as ended and the second removes it, which moves finger 1 up
    // to index 0. An index is therefore no lasting name for a finger.
    Frames(2);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
}

// Losing focus must not look like a finished tap or click. A touch shows Canceled for one frame
// instead of Ended, and the mouse is simply no longer held.
TEST_F(InputState, LosingFocusCancelsTouchesAndLiftsTheMouseWithoutARelease) {
    Device(DeviceType::Handheld);
    Input::Press({10, 10});
    // Two frames take the press past its first phase, so the loss of focus meets a touch that is
    // already resting.
    Frames(2);
    Input::LoseFocus();
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);

    Device(DeviceType::Desktop);
    Input::Press({10, 10});
    Frames(2);
    Input::LoseFocus();
    Frames(1);
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

// The same gesture on each device: it must show on its own channel and never on the other.
class InputDevices : public InputState, public ::testing::WithParamInterface<DeviceType> {};

// Runs one gesture with hovering, two fingers and a drag, and remembers whether either channel
// ever showed anything. The two final checks demand activity on the device's own channel as well
// as silence on the other.
TEST_P(InputDevices, DesktopIsOnlyTheMouseAndHandheldOnlyTouches) {
    const bool handheld = GetParam() == DeviceType::Handheld;
    Device(GetParam());
    bool sawTouch = false, sawMouse = false;
    // The flags are only ever raised, so something seen in one frame is not forgotten later. A
    // mouse position other than the origin counts as mouse activity, because hovering shows
    // nowhere else.
    auto look = [&] {
        sawTouch = sawTouch || Input::touchCount() > 0;
        sawMouse = sawMouse || Input::GetMouseButton(0) || Input::GetMouseButtonDown(0) || Input::GetMouseButtonUp(0) ||
                   Input::mousePosition() != Vector3(0, 0, 0);
    };
    Input::Move({5, 5});  // hovering
    Frames(1);
    look();
    Input::Press({100, 100});
    Input::Press({300, 300}, 1);  // a second finger
    Frames(1);
    look();
    if (handheld) {
        EXPECT_EQ(Input::touchCount(), 2);
    }
    Input::Move({150, 400});
    Frames(1);
    look();
    if (!handheld) {
        EXPECT_EQ(Input::mousePosition(), Vector3(150, 400, 0));
    }
    Input::Release({150, 400});
    Input::Release({300, 300}, 1);
    // One frame for the release and one more for the ended touches to go.
    Frames(2);
    look();
    EXPECT_EQ(sawTouch, handheld);
    EXPECT_EQ(sawMouse, !handheld);
}

// The generator gives the cases readable names in place of numbers.
INSTANTIATE_TEST_SUITE_P(Both, InputDevices, ::testing::Values(DeviceType::Desktop, DeviceType::Handheld),
                         [](const auto& info) {
                             return std::string(info.param == DeviceType::Handheld ? "Handheld" : "Desktop");
                         });

// SDL events as the window's pump hands them over; without a window, mouse coordinates are
// taken as drawable pixels from the top left.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}
// Builds a finger event at a fraction of the screen. The default ids let a down and a later up
// belong to the same finger without naming it.
SDL_Event Finger(Uint32 type, float x, float y, SDL_TouchID touch = 7, SDL_FingerID finger = 42) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST_F(InputState, SdlFingersBecomeTouchesScaledToTheScreenAndTheirMouseEchoesAreDropped) {
    Device(DeviceType::Handheld);
    auto* sys = engine->GetSystem<InputSystem>();
    ASSERT_NE(sys, nullptr);
    // A touch screen reports the finger and then a made-up mouse press for it.
    sys->HandleSdlEvent(Finger(SDL_FINGERDOWN, 0.25f, 0.75f));
    // The echo lies on the very spot of the finger: 0.25 of 540 is 135 and 0.75 of 960 is 720. If
    // it were taken for a press, a handheld would see two.
    sys->HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 135, 720, SDL_TOUCH_MOUSEID));
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(135, 240));  // y from the bottom
    // The game's ids are small numbers handed out from 0, not SDL's own, which is 42 here.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    // A second finger takes the next id; the first one lifting frees id 0 for the next finger.
    sys->HandleSdlEvent(Finger(SDL_FINGERDOWN, 0.5f, 0.5f, 7, 43));
    // The first finger lifts in the same frame as the second goes down. Its id is still taken
    // then, so the second gets 1, and the ended touch is counted for this frame.
    sys->HandleSdlEvent(Finger(SDL_FINGERUP, 0.25f, 0.75f));
    sys->HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONUP, 135, 720, SDL_TOUCH_MOUSEID));
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(270, 480));
    sys->HandleSdlEvent(Finger(SDL_FINGERDOWN, 0.1f, 0.1f, 7, 44));
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 2);
    // The new finger reuses id 0 but stands at index 1, behind the finger that was already down.
    EXPECT_EQ(Input::GetTouch(1).fingerId, 0);
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputState, OnAHandheldTheMouseIsTheFirstTouchAndFingersMadeFromTheMouseAreDropped) {
    Device(DeviceType::Handheld);
    auto* sys = engine->GetSystem<InputSystem>();
    sys->HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 900));
    // SDL can also make a finger out of the mouse, marked SDL_MOUSE_TOUCHID. Counting it beside
    // the press itself would give two touches for one click.
    sys->HandleSdlEvent(Finger(SDL_FINGERDOWN, 0.2f, 0.9f, SDL_MOUSE_TOUCHID));
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    // 960 less 900 is 60, since the game measures y from the bottom.
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(100, 60));
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 120;
    move.motion.y = 800;
    sys->HandleSdlEvent(move);
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    sys->HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONUP, 120, 800));
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // The gesture came from a real mouse, but on a handheld it shows as a touch alone.
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

// Sends both the real press and an echo of it on a desktop, then takes the focus away with the
// button still down.
TEST_F(InputState, OnADesktopTheMouseCountsAndFocusLossLiftsIt) {
    auto* sys = engine->GetSystem<InputSystem>();
    sys->HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 900));
    sys->HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 900, SDL_TOUCH_MOUSEID));  // an echo: ignored
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(100, 60, 0));
    EXPECT_EQ(Input::touchCount(), 0);
    // This goes through the window event, so it also covers the path from SDL to the loss of focus
    // and not just the input state's own call.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    sys->HandleSdlEvent(focus);
    Frames(1);
    EXPECT_FALSE(Input::GetMouseButton(0));
    // After the focus comes back, a new press works as usual.
    sys->HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
}

// Builds a key press. A repeat other than 0 marks the events SDL sends while a key is held down.
SDL_Event KeyDown(SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

// Down in the frame after the press and only then; a held key's repeats are not presses, nor are
// keys the game has no use for.
TEST_F(InputState, SdlKeysAreDownForOneFrameAndRepeatsAndOtherKeysAreDropped) {
    auto* sys = engine->GetSystem<InputSystem>();
    ASSERT_NE(sys, nullptr);
    // Reads Escape and Back together, so each check also shows that the other key stayed up.
    auto down = [] { return std::make_pair(Input::GetKeyDown(Key::Escape), Input::GetKeyDown(Key::Back)); };
    using Seen = std::pair<bool, bool>;

    sys->HandleSdlEvent(KeyDown(SDLK_ESCAPE));
    EXPECT_EQ(down(), Seen(false, false));  // not before the frame
    Frames(1);
    EXPECT_EQ(down(), Seen(true, false));
    // The repeat is the only event of this frame, so if it were taken for a press Escape would be
    // down again.
    sys->HandleSdlEvent(KeyDown(SDLK_ESCAPE, 1));
    Frames(1);
    EXPECT_EQ(down(), Seen(false, false));

    sys->HandleSdlEvent(KeyDown(SDLK_AC_BACK));
    sys->HandleSdlEvent(KeyDown(SDLK_AC_BACK));  // twice in a frame is still one frame down
    Frames(1);
    EXPECT_EQ(down(), Seen(false, true));
    Frames(1);
    EXPECT_EQ(down(), Seen(false, false));

    // Backspace is among these because it is easily mistaken for Back, which comes from
    // SDLK_AC_BACK.
    for (SDL_Keycode other : {SDLK_a, SDLK_RETURN, SDLK_F11, SDLK_BACKSPACE}) sys->HandleSdlEvent(KeyDown(other));
    Frames(1);
    EXPECT_EQ(down(), Seen(false, false));
}

TEST(InputKeys, NamesReadInAnyCaseAndUnknownNamesAreNone) {
    for (Key key : {Key::Escape, Key::Back}) {
        SCOPED_TRACE(Input::KeyName(key));
        // The lookup gives an optional, which equals the key only when a key was found, so this
        // also fails for a name that is not recognised.
        EXPECT_EQ(Input::KeyNamed(Input::KeyName(key)), key);
    }
    EXPECT_EQ(Input::KeyNamed("escape"), Key::Escape);
    EXPECT_EQ(Input::KeyNamed("BACK"), Key::Back);
    // The whole name has to match: a shortened one, a longer one and one with a trailing space are
    // all unknown. Nothing is trimmed here, so a caller must pass the bare word.
    for (const char* unknown : {"", "Esc", "Escapes", "Enter", "Back "})
        EXPECT_EQ(Input::KeyNamed(unknown), std::nullopt) << unknown;
    // The same words stand in the script reader's errors about keys, so a new key would change
    // those expected messages too.
    EXPECT_EQ(Input::KeyNames(), "Escape or Back");
}

}  // namespace
