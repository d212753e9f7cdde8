#pragma once
// Runs the "Demo" scene, the tutorial a new player goes through before the first round. Three
// lessons in turn: swipe up hard enough to throw, touch and hold for a crazy fruit, knock a target
// off its holder. Each throw gets a short reaction on the title two seconds later, and the fruit
// comes back a second after that. At the end the tutorial is stored as shown and a play button
// leads to the game. Back (Escape, a phone's back button) leaves for the intro, and a tutorial
// left is not stored as shown.
#include <string>

#include "platform/base/Math.h"
#include "platform/base/Object.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Quorvane::Engine {
class TextGraphic;
}

namespace Quorvane {

class I18n;
class Thrower;

class DemoManager : public Engine::Behaviour {
public:
    enum class Stage { SwipeToThrow = 0, TapForCrazyMode = 1, KikItDown = 2, Complete = 3 };

    // Where the tutorial's one holder stands: straight ahead, near the front of the play area. The
    // tutorial's camera shows it where a swipe from the orange to the target knocks it down.
    static constexpr Engine::Vector3 kHolderPosition{0, 1.4f, -3.3f};
    // A gesture must reach this share of the screen's height to count as a real throw.
    static constexpr float kStrongEnough = 0.25f;

    Engine::Ref<Engine::GameObject> Title;            // carries the heading label
    Engine::Ref<Engine::GameObject> FirstAnimation;   // the swipe hint; a label among its descendants
    Engine::Ref<Engine::GameObject> SecondAnimation;  // the touch-and-hold hint; likewise
    Engine::Ref<Engine::GameObject> PlayButton;       // shown once the tutorial is complete

    DemoManager();

    void Serialize(Engine::Archive& a) override;
    void Start() override;
    void Update() override;

    Stage stage() const { return _stage; }
    // Stores the stage and shows what belongs to it; entering KikItDown places the holder.
    void stage(Stage value);

    // The hint of the current stage, or none when the stage has no hint.
    Engine::GameObject* Animation() const;
    // The first label among the hint's descendants, or none.
    Engine::TextGraphic* AnimationText() const;
    // The label on Title, or none.
    Engine::TextGraphic* TitleText() const;

    // A throw the thrower announced: the reaction follows after a pause.
    void OnThrow(bool isCrazy, float mSpeed);
    // Bound to the play button.
    void StartGame();

private:
    Engine::Routine OnThrowWithDelay(bool isCrazy, float mSpeed);
    void OnTargetDown();
    void PlaceHolder();
    void SetTitle(const std::string& text);
    void SetHint(const std::string& key);

    static constexpr float kReactionDelay = 2.f;  // seconds of game time from a throw to its reaction
    static constexpr float kRechargeDelay = 1.f;  // from the reaction to the next fruit

    I18n& i18n;
    Engine::Ref<Thrower> thrower;
    Stage _stage = Stage::SwipeToThrow;
    bool mLeft = false;  // back to the intro: a target falling meanwhile finishes nothing
};

}  // namespace Quorvane
