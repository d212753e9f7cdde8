#pragma once
// Runs the "Credits" scene: shows the credits text from remote configuration, or a built-in thanks
// when there is none; its buttons go back to the intro or open the supporters' page. Back (Escape,
// a phone's back button) goes back too.
#include "platform/base/Object.h"
#include "platform/scene/Component.h"

namespace Quorvane {

class CreditsManager : public Engine::Behaviour {
public:
    // The translation key of the thanks shown when the remote configuration has no credits.
    static constexpr const char* kOfflineThanks = "credits thanks";

    Engine::Ref<Engine::GameObject> CreditsText;  // an object with a label; none: nothing shown

    void Serialize(Engine::Archive& a) override;
    void Start() override;
    void Update() override;

    // Bound to the credits' buttons.
    void ShowIntro();
    void ShowPatreon();
};

}  // namespace Quorvane
