#pragma once
// A pressable element. A click (press and release on it) calls the methods bound in scene data,
// in order, then the C++ listeners. While pressed it shrinks to 0.95 and springs back on release.
#include <vector>

#include "platform/base/Event.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Component.h"

namespace Quorvane::Engine {

class Button : public Behaviour {
public:
    bool interactable = true;
    std::vector<MethodBinding> onClick;  // from scene data: {"target": "#id", "method": "StartGame"}
    Event<> clicked;                     // for code

    void Serialize(Archive& a) override;
    void Update() override;
    void OnDisable() override;

    // What a click does; also callable from code.
    void Click();

    // The event system says whether a pointer holds it down (and is still over it).
    void SetPressed(bool pressed) { mPressed = pressed; }
    bool pressed() const { return mPressed; }
    // The scale the press animation gives it now (1 at rest, 0.95 fully pressed).
    float pressScale() const { return mScale; }

    static constexpr float kPressedScale = 0.95f;

private:
    bool mPressed = false;
    float mScale = 1;
};

}  // namespace Quorvane::Engine
