/*
 * Ties a toggle's state to a knob's place, two colours and the sound's mute setting. Awake records
 * the scene's layout and colours, subscribes to the toggle and applies the stored setting; after
 * that each change arrives through OnSwitch. OnSwitch moves the anchor at once and leaves an
 * offset that Update shrinks to zero.
 */
#include "ui/ToggleSwitch.h"

#include <cmath>

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Toggle.h"
#include "services/SoundManager.h"

namespace Quorvane {

using Engine::Log;

QV_REGISTER_COMPONENT(ToggleSwitch);

namespace {
// After 0.15 s, exp(-22 * 0.15) is about 0.04, so some 96% of the way is done.
constexpr float kSlideRate = 22.f;  // per second: the knob covers most of its way in about 0.15 s
}  // namespace

void ToggleSwitch::Serialize(Engine::Archive& a) {
    a.Component("uiHandleRectTransform", uiHandleRectTransform);
    a.Field("backgroundActiveColor", backgroundActiveColor);
    a.Field("handleActiveColor", handleActiveColor);
}

void ToggleSwitch::Awake() {
    toggle = GetComponent<Engine::Toggle>();
    if (!toggle) Log::Error("Sound switch \"" + gameObject().name() + "\" has no toggle; it cannot be switched");
    if (uiHandleRectTransform) {
        // The authored place is the "on" place and its negation the "off" one: (30, 0) gives (-30,
        // 0).
        handlePosition = uiHandleRectTransform->anchoredPosition;
        Engine::Transform& knob = uiHandleRectTransform->transform();
        mHandleRest = knob.localPosition();
        if (Engine::Transform* track = knob.parent())
            backgroundImage = track->gameObject().GetComponent<Engine::Image>();
        handleImage = knob.gameObject().GetComponent<Engine::Image>();
    } else {
        Log::Error("Sound switch \"" + gameObject().name() + "\" has no knob (uiHandleRectTransform)");
    }
    // Must be read before OnSwitch first runs, since that overwrites the images' colours.
    if (backgroundImage) backgroundDefaultColor = backgroundImage->color();
    if (handleImage) handleDefaultColor = handleImage->color();
    if (!toggle) return;

    // Subscribed before the state is set below, so that a change made there reaches OnSwitch. The
    // captured reference is tested in case the switch is gone when the event fires.
    mSubscription = toggle->onValueChanged.Subscribe([ref = Engine::Ref<ToggleSwitch>(this)](bool on) {
        if (ref) ref->OnSwitch(on);
    });
    toggle->isOn(!SoundManager::IsMuted());
    // Setting the state raised the event only if it changed; an "on" switch still needs its look.
    if (toggle->isOn()) OnSwitch(true);
}

// Still false during Awake, so the stored state is shown without a slide.
void ToggleSwitch::Start() { mSlide = true; }

void ToggleSwitch::Update() {
    if (!uiHandleRectTransform || (mSlideOffset.x == 0 && mSlideOffset.y == 0)) return;
    // Scaling by elapsed time makes the slide equally fast at any frame rate.
    mSlideOffset *= std::exp(-kSlideRate * Engine::Time::unscaledDeltaTime());
    // Decay alone only approaches zero; snapping below half a unit lets the early return above
    // take over.
    if (std::abs(mSlideOffset.x) < 0.5f && std::abs(mSlideOffset.y) < 0.5f) mSlideOffset = {0, 0};
    uiHandleRectTransform->transform().localPosition(mHandleRest + Engine::Vector3(mSlideOffset, 0));
}

void ToggleSwitch::OnDestroy() {
    if (toggle) toggle->onValueChanged.Unsubscribe(mSubscription);
}

ToggleSwitch* ToggleSwitch::Instance() {
    if (!mInstance && Engine::EngineCore::HasCurrent()) mInstance = Engine::FindObjectOfType<ToggleSwitch>();
    return mInstance.get();
}

void ToggleSwitch::SetHandleActiveColor(const Engine::Color& c) {
    if (ToggleSwitch* s = Instance())
        s->_setHandleActiveColor(c);
    else
        Log::Warning("No sound switch in the scene; its knob colour was not set");
}

void ToggleSwitch::OnSwitch(bool on) {
    if (uiHandleRectTransform) {
        const Engine::Vector2 from = uiHandleRectTransform->anchoredPosition;
        const Engine::Vector2 to = on ? handlePosition : -handlePosition;
        uiHandleRectTransform->anchoredPosition = to;
        if (mSlide) {
            // Adding keeps the knob where it is drawn, even when reversed midway. With places 30
            // and -30, switching off gives offset 60; if switched on again at 20, it becomes 20 -
            // 60 = -40, and 30 - 40 is the same -10 as -30 + 20.
            mSlideOffset += from - to;
            uiHandleRectTransform->transform().localPosition(mHandleRest + Engine::Vector3(mSlideOffset, 0));
        }
    }
    if (backgroundImage) backgroundImage->color(on ? backgroundActiveColor : backgroundDefaultColor);
    if (handleImage) handleImage->color(on ? handleActiveColor : handleDefaultColor);
    SoundManager::Mute(!on);
}

void ToggleSwitch::_setHandleActiveColor(const Engine::Color& c) {
    handleActiveColor = c;
    if (toggle) OnSwitch(toggle->isOn());
}

}  // namespace Quorvane
