#include "services/RemoteConfig.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"

namespace Quorvane {

using Engine::Log;

QV_REGISTER_COMPONENT(RemoteConfig);

RemoteConfig::RemoteConfig()
    : mService(std::make_unique<Engine::RemoteConfigClient>(
          Engine::EngineCore::HasCurrent() ? Engine::EngineCore::Current().options().remoteConfigUrl : std::string())) {
}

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
        _success = true;
    } else {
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

int RemoteConfig::AtMost(const char* key, int value, int ceiling) {
    if (value <= ceiling) return value;
    Log::Warning(std::string("Remote value ") + key + " = " + std::to_string(value) +
                 " is more than the game allows; using " + std::to_string(ceiling));
    return ceiling;
}

int RemoteConfig::GetPointsForThrowLeft() { return getInt("PointsForThrowLeft", 1); }
int RemoteConfig::GetMinTargets() { return AtMost("MinTargets", std::max(1, getInt("MinTargets", 2)), kMostTargets); }
int RemoteConfig::GetMaxTargets() { return AtMost("MaxTargets", std::max(1, getInt("MaxTargets", 4)), kMostTargets); }
int RemoteConfig::GetAverageThrowToHit() { return getInt("AverageThrowToHit", 5); }
int RemoteConfig::GetDoubleHitPoints() { return getInt("DoubleHitPoints", 5); }
int RemoteConfig::GetTripleHitPoints() { return getInt("TripleHitPoints", 15); }
int RemoteConfig::GetQuatroHitPoints() { return getInt("QuatroHitPoints", 50); }
int RemoteConfig::GetPointsForPerfectPlay() { return getInt("PointsForPerfectPlay", 10); }
int RemoteConfig::GetAppleRainApplesCount() {
    return AtMost("AppleRainApplesCount", getInt("AppleRainApplesCount", 5), kMostSpawned);
}
int RemoteConfig::GetExplosiveBananasCount() {
    return AtMost("ExplosiveBananasCount", getInt("ExplosiveBananasCount", 6), kMostSpawned);
}
bool RemoteConfig::GetShowMobileDisplay() { return getBool("ShowMobileDisplay", false); }
std::string RemoteConfig::GetCreditsText() { return getString("Credits", ""); }

}  // namespace Quorvane
