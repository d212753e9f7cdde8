#pragma once
// An on/off switch. A click flips it; onValueChanged is raised only when the state really
// changes, with the new state. An optional graphic (a check mark, a knob) is shown while on.
#include "platform/base/Event.h"
#include "platform/base/Object.h"
#include "platform/scene/Component.h"

namespace Quorvane::Engine {

class Toggle : public Behaviour {
public:
    bool interactable = true;
    Ref<GameObject> graphic;  // shown while on; none: the owner draws the state itself
    Event<bool> onValueChanged;

    bool isOn() const { return mIsOn; }
    void isOn(bool on);                  // raises onValueChanged when it changes
    void SetIsOnWithoutNotify(bool on);  // sets the state quietly

    void Serialize(Archive& a) override;  // "isOn" from scene data sets the state quietly
    void Awake() override;

private:
    void ShowGraphic();
    bool mIsOn = true;
};

}  // namespace Quorvane::Engine
