/*
 * Animates a button's press and carries out its click. SetPressed only sets a flag; Update moves
 * the scale towards it frame by frame, while Click runs the bindings and then the listeners.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(Button);

namespace {
constexpr float kPressSeconds = 0.06f;  // from rest to fully pressed
}

void Button::Serialize(Archive& a) {
    a.Field("interactable", interactable);
    a.Field("onClick", onClick);
}

void Button::Update() {
    // Real time: buttons still answer while the game is paused.
    const float step = Time::unscaledDeltaTime() * (1 - kPressedScale) / kPressSeconds;
    const float target = mPressed ? kPressedScale : 1.f;
    mScale = mScale < target ? std::min(target, mScale + step) : std::max(target, mScale - step);
}

void Button::OnDisable() {
    mPressed = false;
    mScale = 1;
}

// Does not look at interactable; the event system tests that before it calls.
void Button::Click() {
    for (const auto& b : onClick) {
        if (!b.target) {
            Log::Warning("Button \"" + gameObject().name() + "\": the target of its binding to " + b.method +
                         " is missing");
            continue;
        }
        if (!b.Invoke())
            Log::Warning("Button \"" + gameObject().name() + "\": no behaviour on \"" + b.target->name() +
                         "\" has the method \"" + b.method + "\"");
    }
    // A bound method may have destroyed this button.
    if (IsAlive()) clicked.Invoke();
}

}  // namespace Quorvane::Engine
