/*
 * Signs the player in through the game-services client and passes scores and leaderboard requests
 * on to it. Initialize hands the client a callback; the status comes back to OnSignIn, which sets
 * the static flag and logs the login event. IsAuthenticated answers from that flag, while
 * ReportScore asks the client itself.
 */
#include "services/GooglePlayGamesManager.h"

#include "platform/base/Log.h"
#include "platform/scene/Registry.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/services/GameServicesClient.h"
#include "services/Analytics.h"

namespace Quorvane {

using Engine::GameServicesClient;
using Engine::Log;

QV_REGISTER_COMPONENT(GooglePlayGamesManager);

std::string GooglePlayGamesManager::StatusText(int status) {
    switch (status) {
        case 0:
            return "Authenticated";
        case 1:
            return "Ui SignIn Required";
        case 2:
            return "Developer Error";
        case 3:
            return "Network Error";
        case 4:
            return "Internal Error";
        case 5:
            return "Canceled";
        case 6:
            return "Already In Progress";
        case 7:
            return "Failed";
        case 8:
            return "Not Authenticated";
        default:
            return "";
    }
}

void GooglePlayGamesManager::Awake() {
    GameServicesClient::DebugLogEnabled(true);
    GameServicesClient::Activate();
}

// Without an instance nothing happens: no sign-in starts and nothing is logged.
void GooglePlayGamesManager::Initialize() {
    if (auto* m = Instance()) m->_initialize();
}

void GooglePlayGamesManager::_initialize() {
    // Made on the first call and reused after that. It captures nothing, since OnSignIn is static,
    // so it holds no pointer to the manager.
    if (!mSignInCallback) mSignInCallback = [](int status) { OnSignIn(status); };
    GameServicesClient::Authenticate(Engine::SignInInteractivity::CanPromptOnce, mSignInCallback);
}

void GooglePlayGamesManager::OnSignIn(int status) {
    // A status outside 0 to 8 gives an empty text, and the warning below then ends after "Status:
    // ".
    const std::string text = StatusText(status);
    if (status == 0) IsConnectedToGooglePlay = true;
    if (!IsConnectedToGooglePlay) {
        Log::Warning(std::string(GameServicesClient::PlatformName) + " authentication failed. Status: " + text);
        return;
    }
    Log::Info(std::string(GameServicesClient::PlatformName) + " authenticated");
    Analytics::LogLogin();
}

bool GooglePlayGamesManager::IsAuthenticated() { return IsConnectedToGooglePlay; }

void GooglePlayGamesManager::ReportScore(const std::string& LeaderboardId, int score) {
    if (!GameServicesClient::IsAuthenticated()) return;
    // The identifier is captured by value, because the answer may come after the caller's string
    // is gone.
    GameServicesClient::ReportScore(static_cast<std::int64_t>(score), LeaderboardId, [LeaderboardId](bool success) {
        const std::string platform = GameServicesClient::PlatformName;
        if (success)
            Log::Info(platform + " report score succeeded. Leaderboard: " + LeaderboardId);
        else
            Log::Warning(platform + " report score failed. Leaderboard: " + LeaderboardId);
    });
}

void GooglePlayGamesManager::ShowLeaderboard(const std::string& LeaderboardId) {
    GameServicesClient::ShowLeaderboardUI(LeaderboardId);
}

}  // namespace Quorvane
