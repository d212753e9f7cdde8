// The balancing simulator as its users run it: `quorvane simulate` plays real rounds headless and
// writes a report, which must agree with the game's rules and not depend on the number of jobs.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "simulate/RoundPool.h"
#include "simulate/SimulationReport.h"
#include "simulate/Simulator.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct SimRun {
    int status = -1;
    std::string out, err;
    json report;
    std::string chart;
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class SimulatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sDir = QuorvaneTest::MakeTempDir("simulate"); }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(sDir, ec);
    }

    // Runs `quorvane simulate` with the arguments; the report and chart go to files named by tag.
    static SimRun Simulate(const std::string& tag, const std::string& args) {
        const fs::path report = sDir / (tag + ".json"), chart = sDir / (tag + ".svg");
        const std::string cmd = "cd '" + sDir.string() + "' && '" + std::string(QUORVANE_BINARY) + "' simulate " +
                                args + " --report '" + report.string() + "' --chart '" + chart.string() + "' >'" +
                                (sDir / (tag + ".out")).string() + "' 2>'" + (sDir / (tag + ".err")).string() + "'";
        SimRun r;
        const int status = std::system(cmd.c_str());
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadAll(sDir / (tag + ".out"));
        r.err = ReadAll(sDir / (tag + ".err"));
        if (fs::exists(report)) r.report = json::parse(ReadAll(report), nullptr, false);
        if (fs::exists(chart)) r.chart = ReadAll(chart);
        return r;
    }
    static fs::path Write(const std::string& name, const std::string& text) {
        QuorvaneTest::WriteFile(sDir / name, text);
        return sDir / name;
    }

    // The ranks of the game's data, in file order: (key, points, throws decrease).
    struct RankRow {
        std::string key;
        long long points;
        int decrease;
    };
    static std::vector<RankRow> GameRanks() {
        std::vector<RankRow> out;
        const auto j =
            nlohmann::ordered_json::parse(ReadAll(fs::path(QUORVANE_SOURCE_RESOURCES) / "Database/ranks.json"));
        for (auto it = j.begin(); it != j.end(); ++it)
            out.push_back({it.key(), it.value().value("points", 0LL), it.value().value("throwsDecrease", 0)});
        return out;
    }
    static const RankRow& RankAt(const std::vector<RankRow>& ranks, long long total) {
        const RankRow* found = &ranks.front();
        for (const auto& r : ranks)
            if (r.points <= total) found = &r;
        return *found;
    }

    static inline fs::path sDir;
};

// Ten rounds from a total just short of the second rank, so the rank changes during the run and
// the rounds after the change are played at the new rank, with few throws a target so that rounds
// fail as well: one worker and three give the same report, and the report keeps the game's rules
// round by round.
TEST_F(SimulatorTest, TheSameSeedGivesTheSameReportWithAnyJobsAndTheRoundsKeepTheGamesRules) {
    const fs::path values = Write("tight.json", R"({"AverageThrowToHit": 2})");
    const std::string args = "--rounds 10 --seed 3 --start-score 460 --no-progress --remote '" + values.string() + "'";
    const SimRun one = Simulate("one", args + " --jobs 1");
    const SimRun three = Simulate("three", args + " --jobs 3");
    ASSERT_EQ(one.status, 0) << one.err << one.out;
    ASSERT_EQ(three.status, 0) << three.err << three.out;
    ASSERT_TRUE(one.report.is_object());
    EXPECT_EQ(one.report.dump(), three.report.dump()) << "the report depends on --jobs";
    EXPECT_EQ(one.chart, three.chart);
    // And it does depend on the seed: the rounds are played, not made up.
    const SimRun other = Simulate(
        "other", "--rounds 10 --seed 4 --start-score 460 --no-progress --remote '" + values.string() + "' --jobs 3");
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_NE(one.report["roundDetails"].dump(), other.report["roundDetails"].dump());
    EXPECT_NE(one.out.find("Stars of completed rounds"), std::string::npos) << one.out;

    const json& rounds = one.report["roundDetails"];
    ASSERT_EQ(rounds.size(), 10u);
    const auto ranks = GameRanks();
    long long total = 460, completedPoints = 0;
    int completed = 0, failed = 0, stars[6] = {0, 0, 0, 0, 0, 0};
    std::vector<std::string> playedAt;
    for (size_t i = 0; i < rounds.size(); ++i) {
        const json& r = rounds[i];
        SCOPED_TRACE("round " + std::to_string(i + 1));
        const std::string outcome = r["outcome"];
        ASSERT_TRUE(outcome == "completed" || outcome == "failed") << r.dump();
        EXPECT_EQ(r["roundsCounted"], 1) << "a round played, complete or failed, counts once";

        // The round was played at the rank of the total it started from, with that rank's limit.
        const RankRow& rank = RankAt(ranks, total);
        EXPECT_EQ(r["rank"], rank.key);
        EXPECT_EQ(r["throwsLimit"].get<int>(), r["targets"].get<int>() * (2 - rank.decrease));
        playedAt.push_back(r["rank"]);

        if (outcome == "completed") {
            ++completed;
            const int s = r["stars"];
            EXPECT_GE(s, 1);
            EXPECT_LE(s, 5);
            if (s >= 0 && s <= 5) ++stars[s];
            EXPECT_EQ(r["starsShown"], s) << "the panel lights the stars the round earned";
            // Perfect exactly when no more throws than targets were needed, and then five stars.
            EXPECT_EQ(r["perfect"].get<bool>(), r["throws"].get<int>() <= r["targets"].get<int>());
            if (r["perfect"].get<bool>()) {
                EXPECT_EQ(s, 5);
            }
            EXPECT_EQ(r["knocked"], r["targets"]);
            EXPECT_EQ(r["stored"], r["points"]) << "a completed round stores all its points";
            completedPoints += r["points"].get<int>();
        } else {
            ++failed;
            EXPECT_EQ(r["stored"], 0) << "a failed round stores nothing";
            EXPECT_EQ(r["throws"], r["throwsLimit"]) << "a round fails only when its throws are used up";
            EXPECT_LT(r["knocked"].get<int>(), r["targets"].get<int>());
        }
        total += r["stored"].get<int>();
        EXPECT_EQ(one.report["totals"][i], total);
    }
    EXPECT_EQ(total, 460 + completedPoints) << "the stored total is the start plus the completed rounds' points";
    EXPECT_EQ(one.report["summary"]["finalTotal"], total);
    EXPECT_EQ(one.report["summary"]["completed"], completed);
    EXPECT_EQ(one.report["summary"]["failed"], failed);
    for (int s = 1; s <= 5; ++s) EXPECT_EQ(one.report["summary"]["stars"][std::to_string(s)], stars[s]);
    for (const json& check : one.report["checks"]) EXPECT_TRUE(check["ok"].get<bool>()) << check.dump();
    // Both endings and a rank change happened, so every rule above was put to the test.
    EXPECT_GT(completed, 0);
    EXPECT_GT(failed, 0);
    EXPECT_EQ(playedAt.front(), ranks[0].key);
    EXPECT_NE(std::find(playedAt.begin(), playedAt.end(), ranks[1].key), playedAt.end());
}

// The remote values reach the round through the game's own configuration: the targets and throws
// limit follow the file, with the starting rank's decrease.
TEST_F(SimulatorTest, RemoteValuesFromTheFileShapeEveryRound) {
    const fs::path values = Write("values.json", R"({"MinTargets": 3, "MaxTargets": 3, "AverageThrowToHit": 4,
                                                   "PointsForThrowLeft": 2, "SomeOtherAppsKey": true})");
    const auto ranks = GameRanks();
    const RankRow& rank = RankAt(ranks, 1500);
    const SimRun r = Simulate("remote", "--rounds 3 --seed 8 --start-score 1500 --remote '" + values.string() + "'");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.err.find("SomeOtherAppsKey"), std::string::npos) << "an unknown key is pointed out: " << r.err;
    EXPECT_EQ(r.report["remoteAsRead"]["MinTargets"], 3);
    EXPECT_EQ(r.report["remoteAsRead"]["PointsForThrowLeft"], 2);
    for (const json& round : r.report["roundDetails"]) {
        EXPECT_EQ(round["targets"], 3) << round.dump();
        EXPECT_EQ(round["throwsLimit"], 3 * (4 - rank.decrease)) << round.dump();
        if (round["outcome"] == "completed") {
            EXPECT_GE(round["points"].get<int>(), 2 * (round["throwsLimit"].get<int>() - round["throws"].get<int>()))
                << "two points for each throw left";
        }
    }
}

// Remote values at and past the game's ceilings: the rounds keep the game's rules as the report
// checks them (the simulator fails the run otherwise), and no round takes from the stored total.
TEST_F(SimulatorTest, ValuesAtTheCeilingsKeepTheRulesAndTheTotalOnlyGrows) {
    const fs::path values =
        Write("ceilings.json", R"({"PointsForThrowLeft": 2000000000, "PointsForPerfectPlay": 2000000000,
        "DoubleHitPoints": 2000000000, "TripleHitPoints": -5, "AverageThrowToHit": 2147483647})");
    const SimRun r = Simulate(
        "ceilings", "--rounds 4 --seed 5 --start-score 10003 --no-progress --remote '" + values.string() + "'");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(r.report["remoteAsRead"]["TripleHitPoints"], 0);
    long long total = 10003;
    for (const json& round : r.report["roundDetails"]) {
        EXPECT_LE(round["throwsLimit"].get<int>(), 99) << round.dump();
        EXPECT_GE(round["stored"].get<long long>(), 0) << round.dump();
        total += round["stored"].get<long long>();
    }
    EXPECT_GE(total, 10003);
}

// The bot's skill reaches the play: perfect aim needs fewer throws than a wild one, a crazy rate
// of 0 makes no crazy fruit and a rate of 1 makes most throws crazy.
TEST_F(SimulatorTest, TheBotsAimAndCrazyRateShowInThePlay) {
    const SimRun sharp = Simulate("sharp", "--rounds 6 --seed 11 --aim-noise 0 --crazy-rate 0 --jobs 2");
    const SimRun wild = Simulate("wild", "--rounds 6 --seed 11 --aim-noise 0.8 --crazy-rate 1 --jobs 2");
    ASSERT_EQ(sharp.status, 0) << sharp.err << sharp.out;
    ASSERT_EQ(wild.status, 0) << wild.err << wild.out;
    const json& a = sharp.report["summary"];
    const json& b = wild.report["summary"];
    EXPECT_LT(a["meanThrows"].get<double>(), b["meanThrows"].get<double>());
    EXPECT_EQ(a["crazyThrows"], 0);
    EXPECT_GT(b["crazyThrows"].get<int>() * 2, b["throws"].get<int>());
}

// A remote-values file the game could not use stops the run before any round: one line naming the
// file and what is wrong with it, exit status 2, no report.
TEST_F(SimulatorTest, AMalformedRemoteValuesFileIsOneClearErrorAndExitTwo) {
    struct Case {
        std::string name, text, problem;
    };
    const std::vector<Case> cases = {
        {"broken.json", R"({"MinTargets": 3,)", "not JSON"},
        {"list.json", R"([1, 2, 3])", "not a JSON object"},
        {"typed.json", R"({"MaxTargets": "4"})", "\"MaxTargets\" must be a whole number"},
        {"half.json", R"({"AverageThrowToHit": 4.5})", "\"AverageThrowToHit\" must be a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Write(c.name, c.text);
        const SimRun r = Simulate("bad-" + c.name, "--rounds 2 --remote '" + file.string() + "'");
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.report.is_null()) << "nothing is written";
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err;
    }
    const SimRun missing = Simulate("missing", "--remote '" + (sDir / "nowhere.json").string() + "'");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("nowhere.json: no such file"), std::string::npos) << missing.err;
}

// A worker plays round after round, each on a fresh engine but with the resources the earlier ones
// loaded: a round played third by a worker gives what it gives played first by a worker of its own.
TEST(RoundPoolWorkers, ARoundGivesTheSameAfterOtherRoundsInItsWorker) {
    using namespace Quorvane::Simulate;
    const fs::path work = QuorvaneTest::MakeTempDir("pool");
    RoundSetup setup;
    setup.resourcesDir = QUORVANE_SOURCE_RESOURCES;
    setup.workDir = work.string();
    setup.remoteText = "{}";
    std::vector<RoundTask> tasks;
    for (int i = 0; i < 3; ++i)
        tasks.push_back({i, Simulator::EngineSeed(8, i), Simulator::BotSeed(8, i), i == 1 ? 600 : 0});

    RoundPool worn(setup, 1);
    const std::vector<RoundResult> inTurn = worn.Run(tasks);
    RoundPool fresh(setup, 1);
    const std::vector<RoundResult> alone = fresh.Run({tasks[2]});
    EXPECT_EQ(worn.WorkersStarted(), 1) << "one worker played all three";
    ASSERT_EQ(inTurn.size(), 3u);
    ASSERT_EQ(alone.size(), 1u);
    for (const RoundResult& r : inTurn)
        EXPECT_TRUE(r.outcome == RoundResult::Outcome::Completed || r.outcome == RoundResult::Outcome::Failed)
            << r.ToJson().dump();
    EXPECT_EQ(inTurn[2].ToJson().dump(), alone[0].ToJson().dump());
    EXPECT_NE(inTurn[0].ToJson().dump(), inTurn[2].ToJson().dump()) << "other seeds, other rounds";
    std::error_code ec;
    fs::remove_all(work, ec);
}

// The report's own agreement checks catch rounds that break the rules.
TEST(SimulationReportChecks, RoundsAgainstTheRulesAreCaught) {
    using namespace Quorvane::Simulate;
    auto report = [] {
        SimulationReport r;
        r.options.startScore = 100;
        r.ranks = {{"a", "A", 0, 0}, {"b", "B", 1000, 1}};
        return r;
    };
    auto round = [](int index, RoundResult::Outcome outcome, int stars, int points, int stored) {
        RoundResult x;
        x.index = index;
        x.outcome = outcome;
        x.rank = "a";
        x.stars = stars;
        x.starsShown = stars;
        x.points = points;
        x.targetPoints = points;
        x.stored = stored;
        x.roundsCounted = 1;
        return x;
    };
    auto failing = [](const SimulationReport& r) {
        std::vector<std::string> out;
        for (const Check& c : r.Checks())
            if (!c.ok) out.push_back(c.name);
        return out;
    };
    using O = RoundResult::Outcome;

    SimulationReport good = report();
    good.Add(round(0, O::Completed, 4, 30, 30));
    good.Add(round(1, O::Failed, 0, 12, 0));
    EXPECT_TRUE(failing(good).empty());
    EXPECT_EQ(good.Total(), 130);

    SimulationReport storedFailed = report();
    storedFailed.Add(round(0, O::Failed, 0, 12, 12));
    EXPECT_EQ(failing(storedFailed).size(), 2u) << "a failed round that stored points breaks two rules";

    SimulationReport sixStars = report();
    sixStars.Add(round(0, O::Completed, 6, 30, 30));
    EXPECT_EQ(failing(sixStars).size(), 1u);

    SimulationReport panelDisagrees = report();
    RoundResult d = round(0, O::Completed, 3, 30, 30);
    d.starsShown = 2;
    panelDisagrees.Add(d);
    EXPECT_EQ(failing(panelDisagrees).size(), 1u);

    SimulationReport unexplained = report();
    RoundResult u = round(0, O::Completed, 3, 35, 35);
    u.targetPoints = 30;  // five points more than its targets, and no bonus to show for them
    unexplained.Add(u);
    EXPECT_EQ(failing(unexplained).size(), 1u);

    SimulationReport perfectFour = report();
    RoundResult p = round(0, O::Completed, 4, 30, 30);
    p.perfect = true;
    perfectFour.Add(p);
    EXPECT_EQ(failing(perfectFour).size(), 1u);

    SimulationReport wrongRank = report();
    RoundResult w = round(0, O::Completed, 3, 30, 30);
    w.rank = "b";
    wrongRank.Add(w);
    EXPECT_EQ(failing(wrongRank).size(), 1u) << "a total of 100 is rank a";

    SimulationReport unjudged = report();
    unjudged.Add(round(0, O::Unfinished, 0, 0, 0));
    EXPECT_EQ(failing(unjudged).size(), 1u);
    EXPECT_FALSE(unjudged.AllJudged());
}

}  // namespace
