/*
 * Cycles through a list of fruit keys and measures each flight. Start builds the list and the
 * thrower and subscribes to its throws; each throw opens a flight record and selects the next key.
 * FixedUpdate samples the open records and drops each one when its fruit is low enough or gone.
 */
#include "play/ThrowBench.h"

#include <cstdio>

#include "data/Fruit.h"
#include "platform/base/Log.h"
#include "platform/scene/Archive.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "play/ThrowManager.h"

namespace Quorvane {

using Engine::Log;
using Engine::Vector3;

QV_REGISTER_COMPONENT(ThrowBench);

namespace {
constexpr float kGroundReport = 0.25f;  // a fruit centre this low has reached the ground

std::string Point(const Vector3& p) {
    char text[64];
    std::snprintf(text, sizeof text, "x %.2f z %.2f", p.x, p.z);
    return text;
}
}  // namespace

void ThrowBench::Serialize(Engine::Archive& a) {
    a.Field("Fruits", Fruits);
    a.Field("AimHeight", AimHeight);
}

void ThrowBench::Start() {
    for (const std::string& key : Fruits) {
        if (Fruit::Exists(key))
            mKeys.push_back(key);
        else
            Log::Warning("ThrowBench: no fruit \"" + key + "\" in the data; skipped");
    }
    // Tests the list asked for, not the keys accepted: a list holding only unknown keys ends in
    // the error below instead of falling back to all fruits.
    if (Fruits.empty())
        for (const Fruit& f : Fruit::All()) mKeys.push_back(*f.Key());
    // Leaving here means no subscription is made, so Thrown cannot run and take a remainder by a
    // size of zero.
    if (mKeys.empty()) {
        Log::Error("ThrowBench: no fruit to throw");
        return;
    }

    auto* go = Engine::GameObject::Create("Thrower");
    mThrower = Engine::Ref<Thrower>(go->AddComponent<Thrower>());
    mThrower->AllowCrazy(true);
    mThrower->onThrowWithData().Subscribe([this](Vector3 direction, float speed, bool) { Thrown(direction, speed); });
    mThrower->fruit(Fruit::Get(mKeys[0]));
    mThrower->AutoRecharge(true);
    mThrower->Recharge();
    ThrowManager::Init(ThrowManager::Mode::Swipe);
}

void ThrowBench::Thrown(const Vector3& /*direction*/, float speed) {
    // The thrower still holds the fruit it has just thrown while it announces the throw.
    if (mThrower->Charged) {
        // mNext still names the fruit just thrown, so it must advance only after this. The
        // position now is the first sample the crossing test compares with.
        Flight f{mThrower->Charged, mKeys[mNext], speed, mThrower->Charged->transform().position(), false};
        mFlights.push_back(f);
    }
    // With three keys the index runs 0, 1, 2, 0.
    mNext = (mNext + 1) % mKeys.size();
    mThrower->fruit(Fruit::Get(mKeys[mNext]));
}

void ThrowBench::FixedUpdate() {
    // Sampled at the physics rate; the crossing is interpolated between two samples.
    std::erase_if(mFlights, [this](Flight& f) {
        // A fruit destroyed in flight is dropped without a report.
        if (!f.fruit) return true;
        const Vector3 now = f.fruit->transform().position();
        char speed[16];
        std::snprintf(speed, sizeof speed, "%.2f", f.speed);
        if (!f.aimLogged && f.last.y >= AimHeight && now.y < AimHeight) {
            // Falling from 1.7 to 1.3 past a height of 1.5 gives t = 0.2 / 0.4 = 0.5, the
            // midpoint. The test above puts the samples on either side of the height, so the
            // divisor is above zero.
            const float t = (f.last.y - AimHeight) / (f.last.y - now.y);
            Log::Info("Throw " + f.key + " speed " + speed + " reaches the tops at " +
                      Point(f.last + (now - f.last) * t));
            f.aimLogged = true;
        }
        // Unlike the crossing, this point is not interpolated: it is the first sample below the
        // limit.
        const bool done = now.y < kGroundReport;
        if (done) Log::Info("Throw " + f.key + " speed " + speed + " reaches the ground at " + Point(now));
        f.last = now;
        return done;
    });
}

}  // namespace Quorvane
