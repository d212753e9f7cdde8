#pragma once
// The sound on/off switch: a toggle whose knob slides between two mirrored places and whose track
// and knob take colours of their own while on. The switch is built in its on state; at creation it
// turns itself off when the sound is muted, and from then on every change is written through to the
// sound manager (which stores it).
#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/base/Object.h"
#include "platform/scene/Component.h"

namespace Quorvane::Engine {
class Image;
class RectTransform;
class Toggle;
}  // namespace Quorvane::Engine

namespace Quorvane {

class ToggleSwitch : public Engine::Behaviour {
public:
    Engine::Ref<Engine::RectTransform> uiHandleRectTransform;  // the knob, from scene data
    Engine::Color backgroundActiveColor{0.24f, 0.81f, 0.43f, 1};
    Engine::Color handleActiveColor{1, 1, 1, 1};  // replaced by SetHandleActiveColor

    void Serialize(Engine::Archive& a) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // The switch of the loaded scenes, found on first use and again once it has been destroyed.
    static ToggleSwitch* Instance();
    // The knob's colour while on; an "on" switch shows it at once.
    static void SetHandleActiveColor(const Engine::Color& c);

    // Places and colours the knob and track for the state, and mutes or unmutes the sound.
    void OnSwitch(bool on);

    const Engine::Color& BackgroundDefaultColor() const { return backgroundDefaultColor; }
    const Engine::Color& HandleDefaultColor() const { return handleDefaultColor; }
    const Engine::Vector2& HandlePosition() const { return handlePosition; }

private:
    void _setHandleActiveColor(const Engine::Color& c);

    Engine::Ref<Engine::Image> backgroundImage;
    Engine::Ref<Engine::Image> handleImage;
    Engine::Color backgroundDefaultColor{1, 1, 1, 1};
    Engine::Color handleDefaultColor{1, 1, 1, 1};
    Engine::Ref<Engine::Toggle> toggle;
    Engine::Vector2 handlePosition{0, 0};

    Engine::Event<bool>::Token mSubscription = 0;
    // Once the switch has been shown, a change slides the knob over instead of jumping: the knob's
    // transform carries what is left of the way and eases back to zero.
    bool mSlide = false;
    Engine::Vector2 mSlideOffset{0, 0};
    Engine::Vector3 mHandleRest{0, 0, 0};
    static inline Engine::Ref<ToggleSwitch> mInstance;
};

}  // namespace Quorvane
