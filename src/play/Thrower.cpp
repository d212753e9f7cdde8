#include "play/Thrower.h"

#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"

namespace Quorvane {

using Engine::Log;
using Engine::Vector3;

QV_REGISTER_COMPONENT(Thrower);

namespace {
// How far above the horizontal each weight class leaves the hand: heavy fruit is lobbed, light
// fruit flies flatter. Negative pitch raises the direction.
constexpr float kHeavyPitch = -50.f;
constexpr float kLightPitch = -30.f;
constexpr float kOtherPitch = -40.f;
}  // namespace

Vector3 Thrower::Direction(const std::string& mass, float horizontal) {
    const float pitch = mass == "heavy" ? kHeavyPitch : mass == "light" ? kLightPitch : kOtherPitch;
    // Pitch about x first, then the heading about the vertical, applied to straight ahead.
    return glm::normalize(Engine::Euler(pitch, horizontal, 0.f) * Engine::kForward);
}

void Thrower::Recharge() {
    if (IsCharged() || !mAllowRecharge) return;
    if (!mFruit) {
        Log::Warning("Could not recharge: the thrower has no fruit");
        return;
    }
    auto prefab = mFruit->Template();
    if (!prefab) {
        Log::Error("Could not recharge. Fruit " + mFruit->AskedKey() + " doesn't have a prefab");
        return;
    }
    const float heading = Engine::Random::Range(0.f, 360.f);
    Engine::GameObject* go = Engine::EngineCore::Current().Instantiate(
        *prefab, mFruit->Position(), Engine::Euler(0.f, heading, 0.f), nullptr, mFruit->TemplateName());
    Charged = Engine::Ref<Throwable>(go ? go->GetComponent<Throwable>() : nullptr);
    if (!Charged) {
        Log::Error("Could not recharge. Throwable prefab should contain Throwable component");
        return;
    }
    Charged->fruit(mFruit);
    // Weightless from its creation, it hangs at the spawn point; only its trigger volume is on,
    // for the touch test.
    Charged->TurnColliders(false);
}

void Thrower::OnThrow(float horizontal, float speed) {
    if (!IsCharged()) return;
    Throwable& charged = *Charged;
    const Vector3 direction = Direction(mFruit ? mFruit->Mass() : std::string(), horizontal);
    charged.Throw(direction, minSpeed + (maxSpeed - minSpeed) * speed);
    if (mOnThrow.HasListeners()) mOnThrow.Invoke();
    if (mOnThrowWithData.HasListeners()) mOnThrowWithData.Invoke(direction, speed, charged.IsCrazy());
    // Read after the listeners: one that switches recharging off on the last throw is obeyed.
    const bool recharge = mAutoRecharge;
    Charged = nullptr;
    if (recharge) StartCoroutine(RechargeWithDelay());
}

void Thrower::OnHold() {
    if (IsCharged() && crazyAllowed) Charged->Crazy();
}

void Thrower::Uncharge() {
    Log::Info("Uncharge");
    if (IsCharged()) {
        Charged->Drop();
        Charged = nullptr;
    } else if (mAllowRecharge) {
        Log::Info("Prevent recharge");
        mAllowRecharge = false;
    }
}

Engine::Routine Thrower::RechargeWithDelay() {
    co_await Engine::WaitForSeconds{mRechargeInSeconds};
    Recharge();
}

}  // namespace Quorvane
