#pragma once
// Runs the "Intro" scene: shows the player's rank; its buttons start a round or open the credits.
// Back (Escape, a phone's back button) leaves the game where the game may close itself.
#include "platform/base/Object.h"
#include "platform/scene/Component.h"

namespace Quorvane {

class IntroManager : public Engine::Behaviour {
public:
    Engine::Ref<Engine::GameObject> YourRank;  // an object with a label; none: no rank shown

    void Serialize(Engine::Archive& a) override;
    void Start() override;
    void Update() override;

    // Bound to the intro's buttons.
    void StartGame();
    void ShowCredits();
};

}  // namespace Quorvane
