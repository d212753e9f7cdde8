/*
 * Holds an on/off state; both setters and Awake end by matching the optional graphic's active flag
 * to it.
 */
#include "platform/ui/Toggle.h"

#include "platform/scene/Archive.h"
#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(Toggle);

void Toggle::isOn(bool on) {
    if (on == mIsOn) return;
    // Stored before the event goes out, so a handler that reads isOn() sees the new state.
    mIsOn = on;
    ShowGraphic();
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    mIsOn = on;
    ShowGraphic();
}

void Toggle::Serialize(Archive& a) {
    a.Field("isOn", mIsOn);
    a.Field("interactable", interactable);
    a.Field("graphic", graphic);
}

void Toggle::Awake() { ShowGraphic(); }

void Toggle::ShowGraphic() {
    if (graphic && graphic->activeSelf() != mIsOn) graphic->SetActive(mIsOn);
}

}  // namespace Quorvane::Engine
