#pragma once
// Turns the player's touches or mouse into throws and holds for every throw handler in the scene.
// In swipe mode a throw is a flick that starts outside the interface and ends when the finger
// lifts (or the button is released): its lean from straight up gives the heading, its height the
// strength. Keeping the charged fruit pressed for half a second signals one hold.
#include <memory>

#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "platform/ui/EventSystem.h"

namespace Quorvane {

class ThrowManager : public Engine::Behaviour {
public:
    enum class Mode { Swipe = 0, Tap = 1 };

    // Finds the scene's manager, or makes one on a new object "ThrowManager", and sets its mode.
    // A press in progress is forgotten; a hold being timed is not.
    static void Init(Mode mode);

    void Start() override;
    void Update() override;

private:
    void OnHold();
    void Invoke(const Engine::Vector3& gesture);
    bool IsFruitTouched(const Engine::Vector2& position) const;
    bool IsUITouched(const Engine::Vector2& position);

    void ReadSwipe();
    void ReadTap();

    float mMaxAngle = 20.f;
    float mRejectAngle = 50.f;
    float mWaitForSwitchToMagicMode = 0.5f;
    bool mTouch = false;
    float mTouchTimestamp = 0.f;  // game time the press began on the charged fruit; 0: no hold timed
    Engine::Vector3 mTouchPosition{0, 0, 0};
    Mode mMode = Mode::Swipe;
    std::unique_ptr<Engine::PointerEventData> eventDataCurrentPosition;
};

}  // namespace Quorvane
