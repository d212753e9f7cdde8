#pragma once
// The one place the game reads its remote tunables from. Each getter reads the service's current
// value at the moment it is called, with a built-in default, so a value fetched later takes effect
// at the next read and the game plays fully on the defaults when the service never answers.
//
// Counts that size a round or an effect are held within what the play area and the frame budget
// take, whatever the service says (a warning names the key when a remote value is cut):
// targets at most kMostTargets, rain apples and extra bananas at most kMostSpawned, a round's
// throws at most kMostThrows. Points are never negative: a negative remote value counts as 0, so
// no round can take points off the stored total.
#include <functional>
#include <memory>
#include <string>

#include "core/Singleton.h"
#include "platform/json/JsonNode.h"
#include "platform/services/RemoteConfigClient.h"

namespace Quorvane {

class RemoteConfig : public Singleton<RemoteConfig> {
public:
    static constexpr int kMostTargets = 8;
    static constexpr int kMostSpawned = 50;
    static constexpr int kMostThrows = 99;  // a round's throws limit

    RemoteConfig();

    // Starts the one fetch for the environment; onReady(success) is called on every report.
    // An empty environment calls onReady(false) at once and fetches nothing.
    static void Initialize(const std::string& envId, std::function<void(bool)> onReady);

    // The service's current value for key, else defaultValue.
    static int getInt(const std::string& key, int defaultValue);
    static bool getBool(const std::string& key, bool defaultValue);
    static float getFloat(const std::string& key, float defaultValue);
    static std::string getString(const std::string& key, const std::string& defaultValue);

    static int GetPointsForThrowLeft();    // "PointsForThrowLeft", 1; at least 0
    static int GetMinTargets();            // "MinTargets", 2; at least 1, at most kMostTargets
    static int GetMaxTargets();            // "MaxTargets", 4; at least 1, at most kMostTargets
    static int GetAverageThrowToHit();     // "AverageThrowToHit", 5
    static int GetDoubleHitPoints();       // "DoubleHitPoints", 5; at least 0
    static int GetTripleHitPoints();       // "TripleHitPoints", 15; at least 0
    static int GetQuatroHitPoints();       // "QuatroHitPoints", 50; at least 0
    static int GetPointsForPerfectPlay();  // "PointsForPerfectPlay", 10; at least 0
    // A round's throws limit: targets x (AverageThrowToHit - the rank's throws decrease), in 64 bits,
    // never fewer than one throw a target (a round can always be won) and at most kMostThrows.
    static int GetThrowsLimit(int targets, int throwsDecrease);
    static int GetAppleRainApplesCount();   // "AppleRainApplesCount", 5; at most kMostSpawned
    static int GetExplosiveBananasCount();  // "ExplosiveBananasCount", 6; at most kMostSpawned
    static bool GetShowMobileDisplay();     // "ShowMobileDisplay", false
    static std::string GetCreditsText();    // "Credits", empty

    // The service this instance reads from (none after the instance is gone).
    static Engine::RemoteConfigClient* Service();

private:
    void _initialize(const std::string& envId, std::function<void(bool)> onReady);
    void SetValues(const Engine::ConfigResponse& response);
    static int AtMost(const char* key, int value, int ceiling);
    static int AtLeastZero(const char* key, int value);

    std::function<void(bool)> mOnFetched;
    bool _success = false;
    // Sent with every fetch; the game sends no attributes.
    Engine::JsonNode userAttributes = Engine::JsonNode::Object();
    Engine::JsonNode appAttributes = Engine::JsonNode::Object();
    std::unique_ptr<Engine::RemoteConfigClient> mService;
};

}  // namespace Quorvane
