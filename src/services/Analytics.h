#pragma once
// Every analytics call the game makes, in one place: the login event after a successful sign-in,
// and after a completed round the post-score event with the stored total and, when the round
// moved the player into another rank, the "rank" user property.
#include <string>

namespace Quorvane {

class Analytics {
public:
    Analytics() = delete;

    static void LogLogin();
    static void LogPostScore(int score);
    static void SetRank(const std::string& rankName);

    // The reports of a completed round, once its points are in the store: the stored total to the
    // leaderboard (only with a leaderboard identifier), the post-score event with the same total,
    // and the "rank" property when the player's rank now differs from rankKeyAtStart (the key of
    // the rank the round began with). Returns whether the rank changed.
    static bool ReportCompletedRound(const std::string& leaderboardId, const std::string& rankKeyAtStart);
};

}  // namespace Quorvane
