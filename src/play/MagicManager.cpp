/*
 * Spawns extra fruits around a fruit that is already in the scene. Both effects enter through a
 * static function that adds a component to that fruit's object, so the spawn centre is read from
 * the component's own transform. The rain runs at once and lets its copies drop, while the burst
 * waits in a coroutine and then throws its copies outward. Both take their count from the remote
 * config and share the same template lookup and spawn helpers.
 */
#include "play/MagicManager.h"

#include <string>

#include "data/Fruit.h"
#include "data/Randomiser.h"
#include "data/Sound.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "play/Throwable.h"
#include "services/RemoteConfig.h"
#include "services/SoundManager.h"

namespace Quorvane {

using Engine::Log;
using Engine::Vector3;

QV_REGISTER_COMPONENT(MagicManager);

namespace {

constexpr float kRainHeight = 7.f;  // the lowest a rain apple starts above the crazy apple
constexpr float kRainHeightSpread = 5.f;
constexpr float kRainSpread = 1.f;    // in x and z
constexpr float kBurstSpread = 0.1f;  // in x and z
// The burst's box is 0.4 high but only 0.2 wide, and a piece's direction comes from its offset in
// that box, so the spray leans towards up and down.
constexpr float kBurstSpreadHeight = 0.2f;
constexpr float kBurstThrust = 5.f;

// The angles are drawn in separate statements because C++ leaves the evaluation order of function
// arguments open; this way x, y and z take their random numbers in a fixed order.
Engine::Quaternion RandomRotation() {
    const float x = Engine::Random::Range(0.f, 360.f);
    const float y = Engine::Random::Range(0.f, 360.f);
    const float z = Engine::Random::Range(0.f, 360.f);
    return Engine::Euler(x, y, z);
}

using Prefab = Fruit::TemplatePtr;

// The fruit's template, or none with an error line: the effect then spawns nothing.
Prefab TemplateOf(const Fruit& fruit) {
    Prefab prefab = fruit.Template();
    if (!prefab) Log::Error("Fruit " + fruit.AskedKey() + " doesn't have a prefab; the magic spawns nothing");
    return prefab;
}

// A copy of the template and its throwable behaviour, or none (logged).
Throwable* Spawn(const Prefab& prefab, const std::string& name, const Vector3& at, const Engine::Quaternion& rotation) {
    Engine::GameObject* go = Engine::EngineCore::Current().Instantiate(*prefab, at, rotation, nullptr, name);
    if (!go) return nullptr;
    auto* throwable = go->GetComponent<Throwable>();
    if (!throwable) Log::Error("Fruit prefab " + name + " has no Throwable component");
    return throwable;
}

}  // namespace

void MagicManager::AppleRain(Throwable& t) { t.gameObject().AddComponent<MagicManager>()->_appleRain(); }

void MagicManager::ExplosiveBanana(Throwable& t, float delay) {
    t.gameObject().AddComponent<MagicManager>()->_explosiveBanana(delay);
}

void MagicManager::_appleRain() {
    Log::Info("Apple rain");
    const Fruit apple = Fruit::Get("apple");
    const int count = RemoteConfig::GetAppleRainApplesCount();
    // A count of zero or less skips the lookup, so switching the effect off logs no template
    // error.
    const Prefab prefab = count > 0 ? TemplateOf(apple) : nullptr;
    for (int i = 0; prefab && i < count; ++i) {
        const Vector3 centre = transform().position();
        const float dx = Randomiser::GenerateRandomFloatInRange(-kRainSpread, kRainSpread);
        const float dy = Randomiser::GenerateRandomFloatInRange(0.f, kRainHeightSpread);
        const float dz = Randomiser::GenerateRandomFloatInRange(-kRainSpread, kRainSpread);
        // With the centre at height 1 and dy at 2, the apple starts at 1 + 2 + 7 = 10.
        const Vector3 at{centre.x + dx, centre.y + (dy + kRainHeight), centre.z + dz};
        if (Throwable* drop = Spawn(prefab, apple.TemplateName(), at, RandomRotation())) drop->Drop();
    }
    // Outside the loop, so the thunder is requested even when no apple was spawned.
    SoundManager::Play(Sound::Get("thunder"), 1.f);
}

void MagicManager::_explosiveBanana(float delay) { StartCoroutine(ExplosiveBananaWithDelay(delay)); }

Engine::Routine MagicManager::ExplosiveBananaWithDelay(float delay) {
    co_await Engine::WaitForSeconds{delay};
    Log::Info("Explosive banana");
    Sound::Get("explosion").Play(1.f);
    const Fruit banana = Fruit::Get("banana");
    const int count = RemoteConfig::GetExplosiveBananasCount();
    const Prefab prefab = count > 0 ? TemplateOf(banana) : nullptr;
    for (int i = 0; prefab && i < count; ++i) {
        const Vector3 centre = transform().position();
        const float ex = Randomiser::GenerateRandomFloatInRange(-kBurstSpread, kBurstSpread);
        const float ey = Randomiser::GenerateRandomFloatInRange(-kBurstSpreadHeight, kBurstSpreadHeight);
        const float ez = Randomiser::GenerateRandomFloatInRange(-kBurstSpread, kBurstSpread);
        const Vector3 at = centre + Vector3{ex, ey, ez};
        Throwable* piece = Spawn(prefab, banana.TemplateName(), at, RandomRotation());
        // A failed spawn costs only this piece; the loop goes on with the rest.
        if (!piece) continue;
        // Outward from the burst's centre; a piece drawn exactly at the centre gets no direction.
        const Vector3 away = at - transform().position();
        const float length = glm::length(away);
        // Scaled to length 1, so the distance from the centre doesn't affect the throw: an offset
        // of (0.03, 0.04, 0) has length 0.05 and gives (0.6, 0.8, 0).
        const Vector3 direction = length > 0.f ? away / length : Vector3{0, 0, 0};
        piece->Throw(direction, kBurstThrust);
    }
}

}  // namespace Quorvane
