#pragma once
// Fades a part of the interface: its alpha multiplies down the subtree (at 0 nothing of it is
// drawn, though it all stays active). It can also make the buttons below it ignore clicks, or let
// pointers pass through it.
#include "platform/scene/Animatable.h"
#include "platform/scene/Component.h"

namespace Quorvane::Engine {

class CanvasGroup : public Behaviour, public IAnimatable {
public:
    bool interactable = true;    // buttons and toggles below take clicks
    bool blocksRaycasts = true;  // elements below are found under a pointer

    float alpha() const { return mAlpha; }
    void alpha(float a);  // 0..1

    void Serialize(Archive& a) override;
    // Animation fades it through "alpha".
    bool SetAnimatedValue(const std::string& property, const Vector4& value) override;
    bool GetAnimatedValue(const std::string& property, Vector4& value) const override;

private:
    float mAlpha = 1;
};

}  // namespace Quorvane::Engine
