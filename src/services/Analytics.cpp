/*
 * Forwards game events to the analytics client and bundles the reports due after a round.
 * ReportCompletedRound reads the stored total once, so the leaderboard and the post-score event
 * get the same number, and then compares rank keys.
 */
#include "services/Analytics.h"

#include "data/Rank.h"
#include "platform/services/AnalyticsClient.h"
#include "services/GooglePlayGamesManager.h"
#include "services/Storage.h"

namespace Quorvane {

using Engine::AnalyticsClient;

void Analytics::LogLogin() { AnalyticsClient::LogEvent(AnalyticsClient::EventLogin); }

void Analytics::LogPostScore(int score) {
    AnalyticsClient::LogEvent(AnalyticsClient::EventPostScore, AnalyticsClient::ParameterScore, score);
}

void Analytics::SetRank(const std::string& rankName) { AnalyticsClient::SetUserProperty("rank", rankName); }

bool Analytics::ReportCompletedRound(const std::string& leaderboardId, const std::string& rankKeyAtStart) {
    const int total = Storage::Instance().Score();
    if (!leaderboardId.empty()) GooglePlayGamesManager::ReportScore(leaderboardId, total);
    LogPostScore(total);
    const Rank now = Rank::My();
    // A rank without a key is compared as empty text.
    if (now.Key().value_or("") == rankKeyAtStart) return false;
    SetRank(now.Name());
    return true;
}

}  // namespace Quorvane
