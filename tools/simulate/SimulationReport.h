#pragma once
// The outcome of a simulation: every round in order, the stored total after each, and what they
// add up to (the summary table, the JSON report, and the agreements with the game's rules).
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulate/RoundRunner.h"
#include "simulate/SimulateOptions.h"

namespace Quorvane::Simulate {

// A rank as the ranks data gives it, in file order.
struct RankInfo {
    std::string key;
    std::string name;
    long long points = 0;
    int throwsDecrease = 0;
};

// The player's rank for a stored total, as the game chooses it: the last rank in file order whose
// points do not exceed the total, or the first when none does. -1 without ranks.
int RankFor(const std::vector<RankInfo>& ranks, long long total);
// Ranks from the ranks data's text, in file order; empty when it is not an object of ranks.
std::vector<RankInfo> ParseRanks(const std::string& text);

struct Summary {
    int completed = 0, failed = 0, unfinished = 0, broken = 0;
    int stars[6] = {0, 0, 0, 0, 0, 0};  // completed rounds by stars, 1..5 (index 0 unused)
    int starsOutOfRange = 0;            // completed rounds with fewer than one or more than five (never, by the rules)
    int perfect = 0;
    double meanPoints = 0;           // per completed round
    double meanStored = 0;           // per round played, failed ones adding nothing
    double meanThrows = 0;           // per round
    double meanThrowsCompleted = 0;  // per completed round
    double meanSeconds = 0;          // game time per round
    int doubles = 0, triples = 0, quatros = 0;
    long long bonusPoints = 0;  // at the remote values the game read
    int crazyThrows = 0, throws = 0, lostGestures = 0;
    // For each rank: the round after which the total first reached it (1-based), 0 when the
    // starting total already had it, -1 when it was not reached.
    std::vector<int> rankReachedAfter;
};

struct Check {
    std::string name;
    bool ok = true;
    std::string detail;  // the first disagreement, when there is one
};

class SimulationReport {
public:
    // The run's inputs, as they go into the report.
    SimulateOptions options;
    std::vector<RankInfo> ranks;
    nlohmann::json remoteAsRead = nlohmann::json::object();  // the getters' values in the first round

    std::vector<RoundResult> rounds;  // in round order
    std::vector<long long> totals;    // the stored total after each round
    int played = 0;                   // rounds played in all, counting those played again after a rank change

    // Appends the next round; its stored growth joins the total.
    void Add(const RoundResult& r);
    long long Total() const { return totals.empty() ? options.startScore : totals.back(); }

    Summary Summarise() const;
    // Whether the rounds agree with the game's rules: stars, perfect rounds, the stored total,
    // failed rounds, the rounds counter, the rank each round was played at.
    std::vector<Check> Checks() const;
    bool AllJudged() const;

    // The JSON report. Nothing in it depends on how many workers played the rounds.
    nlohmann::json ToJson() const;
    // The table printed on the terminal.
    std::string Table() const;
};

}  // namespace Quorvane::Simulate
