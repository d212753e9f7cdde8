#pragma once
// The veil between two screens, so a scene change fades through the game's dark purple instead of
// cutting. It rises while the next scene loads and, from the moment the new scene is in, fades
// away from wherever it got to: nothing waits for it. It takes no pointer, so the new screen takes
// input from its first frame, and the old one until it goes. It runs on unscaled time (a change
// may come from a paused game). One veil outlives the scenes; it switches its picture off when
// clear.
#include "platform/base/Object.h"
#include "platform/scene/Component.h"

namespace Quorvane {

class SceneFade : public Engine::Behaviour {
public:
    static constexpr float kRise = 0.1f;    // seconds from clear to full while the next scene loads
    static constexpr float kClear = 0.18f;  // seconds from full to clear once it is in
    static constexpr float kLongest = kRise + kClear;
    static constexpr int kSortingOrder = 200;  // over every interface, the leaderboard's too

    // The next scene is on its way: the veil rises over the current one.
    static void Cover();
    // The next scene is in: the veil clears.
    static void Reveal();
    // How opaque the veil is now, 0..1; 0 when there is none.
    static float Alpha();

    void Update() override;

private:
    static SceneFade* Find(bool make);
    void Show(float alpha);

    enum class Phase { Clear, Rising, Clearing };
    Phase mPhase = Phase::Clear;
    float mAlpha = 0;
    Engine::Ref<Engine::GameObject> mVeil;
};

}  // namespace Quorvane
