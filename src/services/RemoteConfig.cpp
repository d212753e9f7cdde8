/*
 * Fetches the game's remote tunables and limits them on their way out. Initialize passes through
 * the singleton to _initialize, which hooks SetValues to the client and then starts the fetch;
 * SetValues turns the reported status into a call of the stored callback. Reading does not wait
 * for that path: the typed getters ask Service() for the client and give the caller's default when
 * there is no instance. The named getters add a key and a built-in default, and the counts and
 * points also pass through AtMost or AtLeastZero.
 */
#include "services/RemoteConfig.h"

#include <algorithm>
#include <cstdint>

#include "platform/base/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"

namespace Quorvane {

using Engine::Log;

QV_REGISTER_COMPONENT(RemoteConfig);

// Asking HasCurrent first lets the object be built with no engine running; the client then gets an
// empty address.
RemoteConfig::RemoteConfig()
    : mService(std::make_unique<Engine::RemoteConfigClient>(
          Engine::EngineCore::HasCurrent() ? Engine::EngineCore::Current().options().remoteConfigUrl : std::string())) {
}

// The instance owns the client, so the pointer is good only as long as the instance is; callers
// here fetch it anew for each read.
Engine::RemoteConfigClient* RemoteConfig::Service() {
    RemoteConfig* self = Instance();
    return self ? self->mService.get() : nullptr;
}

void RemoteConfig::Initialize(const std::string& envId, std::function<void(bool)> onReady) {
    if (RemoteConfig* self = Instance())
        self->_initialize(envId, std::move(onReady));
    else if (onReady)
        onReady(false);
}

void RemoteConfig::_initialize(const std::string& envId, std::function<void(bool)> onReady) {
    if (envId.empty()) {
        if (onReady) onReady(false);
        return;
    }
    // The callback is stored and the handler subscribed before the fetch starts, so a report that
    // came during FetchConfigs itself would still reach onReady.
    mOnFetched = std::move(onReady);
    mService->SetEnvironmentID(envId);
    mService->FetchCompleted.Subscribe([this](const Engine::ConfigResponse& response) { SetValues(response); });
    mService->FetchConfigs(userAttributes, appAttributes);
}

void RemoteConfig::SetValues(const Engine::ConfigResponse& response) {
    if (response.status == Engine::ConfigRequestStatus::Failed) {
        Log::Warning("Remote Config request failed");
    } else if (response.status == Engine::ConfigRequestStatus::Success) {
        Log::Info("Remote Config request succeeded");
        // Nothing sets this back to false: once a fetch has succeeded, a later failed report still
        // passes true to the callback.
        _success = true;
    } else {
        // A status that is neither failure nor success ends here, without calling the callback.
        return;
    }
    if (mOnFetched) mOnFetched(_success);
}

int RemoteConfig::getInt(const std::string& key, int defaultValue) {
    auto* s = Service();
    return s ? s->GetInt(key, defaultValue) : defaultValue;
}
bool RemoteConfig::getBool(const std::string& key, bool defaultValue) {
    auto* s = Service();
    return s ? s->GetBool(key, defaultValue) : defaultValue;
}
float RemoteConfig::getFloat(const std::string& key, float defaultValue) {
    auto* s = Service();
    return s ? s->GetFloat(key, defaultValue) : defaultValue;
}
std::string RemoteConfig::getString(const std::string& key, const std::string& defaultValue) {
    auto* s = Service();
    return s ? s->GetString(key, defaultValue) : defaultValue;
}

// Limits from above only: with a ceiling of 50, 60 becomes 50 with a warning, while 50 and -3 pass
// unchanged and unlogged.
int RemoteConfig::AtMost(const char* key, int value, int ceiling) {
    if (value <= ceiling) return value;
    Log::Warning(std::string("Remote value ") + key + " = " + std::to_string(value) +
                 " is more than the game allows; using " + std::to_string(ceiling));
    return ceiling;
}

int RemoteConfig::AtLeastZero(const char* key, int value) {
    if (value >= 0) return value;
    Log::Warning(std::string("Remote value ") + key + " = " + std::to_string(value) +
                 " is negative; points are never taken off, so it counts as 0");
    return 0;
}

// With the default average of 5 and a decrease of 1, 4 targets give 4 x 4 = 16 throws. A decrease
// of 5 gives a product of 0, which is raised to 4, one throw a target.
int RemoteConfig::GetThrowsLimit(int targets, int throwsDecrease) {
    const int average = GetAverageThrowToHit();
    // Both operands are widened before the subtraction and the multiplication, so even extreme
    // remote values cannot overflow.
    const std::int64_t product =
        static_cast<std::int64_t>(targets) * (static_cast<std::int64_t>(average) - throwsDecrease);
    // A negative target count has a floor of 0, so the result is never negative.
    const std::int64_t floor = std::max(targets, 0);
    if (product < floor) {
        Log::Warning("Remote value AverageThrowToHit = " + std::to_string(average) + " with a throws decrease of " +
                     std::to_string(throwsDecrease) + " leaves " + std::to_string(product) + " throws for " +
                     std::to_string(targets) + " targets; the round gets one throw a target");
        return static_cast<int>(floor);
    }
    // The ceiling gives way to the floor: 120 targets would get 120 throws, not kMostThrows.
    const std::int64_t ceiling = std::max<std::int64_t>(kMostThrows, floor);
    if (product > ceiling) {
        Log::Warning("Remote value AverageThrowToHit = " + std::to_string(average) + " gives a round of " +
                     std::to_string(product) + " throws, more than the game allows; using " + std::to_string(ceiling));
        return static_cast<int>(ceiling);
    }
    // The product now lies between the floor and the ceiling, which both fit an int, so the cast
    // loses nothing.
    return static_cast<int>(product);
}

int RemoteConfig::GetPointsForThrowLeft() { return AtLeastZero("PointsForThrowLeft", getInt("PointsForThrowLeft", 1)); }
// The lower bound is applied first and without a log line: a remote 0 becomes 1 silently, a remote
// 12 becomes 8 with a warning.
int RemoteConfig::GetMinTargets() { return AtMost("MinTargets", std::max(1, getInt("MinTargets", 2)), kMostTargets); }
int RemoteConfig::GetMaxTargets() { return AtMost("MaxTargets", std::max(1, getInt("MaxTargets", 4)), kMostTargets); }
// Returned as the service gives it, even zero or negative; GetThrowsLimit does the limiting, on
// the finished product.
int RemoteConfig::GetAverageThrowToHit() { return getInt("AverageThrowToHit", 5); }
int RemoteConfig::GetDoubleHitPoints() { return AtLeastZero("DoubleHitPoints", getInt("DoubleHitPoints", 5)); }
int RemoteConfig::GetTripleHitPoints() { return AtLeastZero("TripleHitPoints", getInt("TripleHitPoints", 15)); }
int RemoteConfig::GetQuatroHitPoints() { return AtLeastZero("QuatroHitPoints", getInt("QuatroHitPoints", 50)); }
int RemoteConfig::GetPointsForPerfectPlay() {
    return AtLeastZero("PointsForPerfectPlay", getInt("PointsForPerfectPlay", 10));
}
int RemoteConfig::GetAppleRainApplesCount() {
    return AtMost("AppleRainApplesCount", getInt("AppleRainApplesCount", 5), kMostSpawned);
}
int RemoteConfig::GetExplosiveBananasCount() {
    return AtMost("ExplosiveBananasCount", getInt("ExplosiveBananasCount", 6), kMostSpawned);
}
bool RemoteConfig::GetShowMobileDisplay() { return getBool("ShowMobileDisplay", false); }
std::string RemoteConfig::GetCreditsText() { return getString("Credits", ""); }

}  // namespace Quorvane
