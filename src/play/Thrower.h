#pragma once
// Holds the fruit that is ready to be thrown (the charged fruit), launches it when a throw gesture
// arrives, announces each throw, and charges the next fruit a moment later. Holding a finger on the
// charged fruit turns it crazy. Its users configure it in code.
#include <optional>
#include <string>

#include "data/Fruit.h"
#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/base/Object.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"
#include "play/IThrowHandler.h"
#include "play/Throwable.h"

namespace Quorvane {

class Thrower : public Engine::Behaviour, public IThrowHandler {
public:
    using ThrowEvent = Engine::Event<>;
    // Direction of the throw, the gesture's speed (not the thrust) and whether the fruit was crazy.
    using ThrowWithDataEvent = Engine::Event<Engine::Vector3, float, bool>;

    Engine::Ref<Throwable> Charged;  // the charged fruit, or none
    float minSpeed = 2.5f;           // thrust for a gesture of speed 0
    float maxSpeed = 10.f;           // thrust for a gesture of speed 1

    // What is charged.
    const std::optional<Fruit>& fruit() const { return mFruit; }
    void fruit(std::optional<Fruit> f) { mFruit = std::move(f); }
    // Whether a throw schedules the next charge.
    bool AutoRecharge() const { return mAutoRecharge; }
    void AutoRecharge(bool on) { mAutoRecharge = on; }
    // Whether charging is allowed at all; cleared once by Uncharge and never set again.
    bool AllowRecharge() const { return mAllowRecharge; }
    bool IsCharged() const { return static_cast<bool>(Charged); }

    // Fired after each throw; the one with data fires second.
    ThrowEvent& onThrow() { return mOnThrow; }
    void onThrow(ThrowEvent e) { mOnThrow = std::move(e); }
    ThrowWithDataEvent& onThrowWithData() { return mOnThrowWithData; }
    void onThrowWithData(ThrowWithDataEvent e) { mOnThrowWithData = std::move(e); }

    // Charges a new fruit at its spawn position, unless one is charged or charging is not allowed.
    void Recharge();
    void OnThrow(float horizontal, float speed) override;
    void OnHold() override;
    void AllowCrazy(bool allow) { crazyAllowed = allow; }
    // Drops the charged fruit; with none charged, forbids any further charging.
    void Uncharge();

private:
    // The launch direction for a fruit of this weight class turned `horizontal` degrees to the right.
    static Engine::Vector3 Direction(const std::string& mass, float horizontal);
    Engine::Routine RechargeWithDelay();

    float mRechargeInSeconds = 1.5f;
    std::optional<Fruit> mFruit;
    bool mAutoRecharge = false;
    bool mAllowRecharge = true;
    bool crazyAllowed = true;
    ThrowEvent mOnThrow;
    ThrowWithDataEvent mOnThrowWithData;
};

}  // namespace Quorvane
