// Whole rounds as a player plays them: the game starts, the intro's Play button opens "Game", and
// scripted swipes throw the fruit. Targets fall by physics; the tests look at what the round
// stores, reports and shows.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RoundFixture.h"
#include "core/Config.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/GameServicesClient.h"
#include "play/ScoreManager.h"
#include "ui/Messenger.h"

using namespace Quorvane;
using namespace Quorvane::Engine;

namespace {

class RoundScenarioTest : public QuorvaneTest::RoundTest {
protected:
    static std::vector<HolderManager::Entry> FarthestFirst(const PlayManager& round) {
        std::vector<HolderManager::Entry> order = round.Holders();
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            return a.holder->transform().position().z > b.holder->transform().position().z;
        });
        return order;
    }
    static int Downed(const PlayManager& round) {
        int n = 0;
        for (const auto& h : round.Holders()) n += static_cast<bool>(h.downed);
        return n;
    }
    // Knocks a standing target off its holder by hand, as a stray bounce would.
    static void Shove(const HolderManager::Entry& h) {
        h.holder->targetManager->GetComponent<Rigidbody>()->AddForce(Vector3(2.5f, 0.6f, 0), ForceMode::VelocityChange);
    }
    static std::vector<LeaderboardEntry> Leaderboard() { return GameServicesClient::Scores(Config::LeaderboardId); }
};

// Every target knocked down by aimed swipes, one throw each. The last knock-down completes the
// round in its own frame, after the multi-hit check, whose bonus is stored with the rest.
TEST_F(RoundScenarioTest, AimedSwipesKnockEveryTargetDownAndTheRoundCompletesAtOnce) {
    RemoteValues({{"MinTargets", 3}, {"MaxTargets", 3}});
    // A layout whose last two fall quickly one after the other: on most the next fruit and its
    // flight take the second fall past the multi-hit window.
    PlayManager* round = PlayFromIntro(7);
    ASSERT_NE(round, nullptr);
    ASSERT_EQ(round->TargetsNum(), 3);
    const int rates = Rates(*round);

    std::vector<double> fellAt;
    bool overInTheSameFrame = false;
    for (const auto& holder : FarthestFirst(*round)) {
        ASSERT_TRUE(ThrowAt(holder));
        const int before = Downed(*round);
        ASSERT_TRUE(RunUntil([&] { return Downed(*round) > before; }, 3)) << "missed the target";
        fellAt.push_back(engine->time());
        overInTheSameFrame = round->IsOver();
    }
    EXPECT_TRUE(overInTheSameFrame);
    EXPECT_EQ(round->ThrowsDone(), 3);
    ASSERT_LT(fellAt[2] - fellAt[1], 1.5) << "the last two fell inside one window";
    EXPECT_EQ(MessageTitle(), "Double hit!");

    // Three throws for three targets: a perfect round, the throws left and the double on top.
    const int expected = rates + 5 + 12 + 10;
    EXPECT_EQ(ScoreManager::GetScore(), expected);
    EXPECT_EQ(Storage::Instance().Score(), expected);
    EXPECT_EQ(Storage::Instance().RoundsComplete(), 1);
    EXPECT_EQ(PanelSubtitle(), "Perfect play!");
    ASSERT_EQ(Leaderboard().size(), 1u);
    EXPECT_EQ(Leaderboard()[0].score, expected);
    const auto posted = AnalyticsEvents("post_score");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]["parameters"]["score"], expected);
    EXPECT_TRUE(AnalyticsEvents("rank").empty());

    Run(1.5);
    EXPECT_EQ(Stars(), std::make_pair(5, 5));
    EXPECT_TRUE(Played("success"));
    EXPECT_FALSE(Played("perfect"));
}

// Every throw lands short: the round fails 3 s after the last one and stores one more round and
// nothing else.
TEST_F(RoundScenarioTest, ARoundOfMissesFailsThreeSecondsAfterTheLastThrow) {
    RemoteValues({{"MinTargets", 2}, {"MaxTargets", 2}});
    PlayManager* round = PlayFromIntro(3);
    ASSERT_NE(round, nullptr);
    ASSERT_EQ(round->ThrowsLimit(), 10);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Miss()) << "throw " << i + 1;
    const double last = engine->time();
    EXPECT_FALSE(round->IsOver());
    Run(2.9);
    EXPECT_FALSE(round->IsOver());
    EXPECT_FALSE(round->thrower()->IsCharged()) << "no fruit after the last throw";
    ASSERT_TRUE(RunUntil([&] { return round->IsOver(); }, 1));
    EXPECT_NEAR(engine->time() - last, 3.0, 0.05);

    EXPECT_EQ(PanelTitle(), "Mission failed");
    EXPECT_EQ(Stars(), std::make_pair(0, 0));
    EXPECT_EQ(Downed(*round), 0);
    EXPECT_EQ(ScoreManager::GetScore(), 0);
    EXPECT_EQ(Storage::Instance().Score(), 0);
    EXPECT_EQ(Storage::Instance().RoundsComplete(), 1);
    EXPECT_TRUE(Leaderboard().empty());
    EXPECT_TRUE(AnalyticsEvents("post_score").empty());
    Run(1);
    EXPECT_TRUE(Played("fail"));
}

// The last throw misses; the last standing target falls 2 s later, inside the judging wait: the
// round completes.
TEST_F(RoundScenarioTest, ATargetFallingAfterTheLastThrowCompletesTheRound) {
    RemoteValues({{"MinTargets", 2}, {"MaxTargets", 2}});
    PlayManager* round = PlayFromIntro(4);
    ASSERT_NE(round, nullptr);
    const auto order = FarthestFirst(*round);
    const int rates = Rates(*round);
    ASSERT_TRUE(ThrowAt(order[0]));
    ASSERT_TRUE(RunUntil([&] { return Downed(*round) == 1; }, 3));
    while (round->ThrowsLeft() > 0) ASSERT_TRUE(Miss());
    const double last = engine->time();
    Run(2);
    ASSERT_FALSE(round->IsOver());
    Shove(order[1]);
    ASSERT_TRUE(RunUntil([&] { return round->IsOver(); }, 1.5));
    EXPECT_LT(engine->time() - last, 3.0);

    EXPECT_EQ(Downed(*round), 2);
    EXPECT_EQ(PanelTitle(), "You did it!");
    EXPECT_EQ(Storage::Instance().Score(), rates);
    EXPECT_EQ(Storage::Instance().RoundsComplete(), 1);
    Run(3.5);
    EXPECT_NE(PanelTitle(), "Mission failed") << "the judging wait was called off";
    EXPECT_EQ(Storage::Instance().RoundsComplete(), 1);
}

// Two throws, the far target first, the near one as soon as the next fruit is there: the two
// knock-downs fall less than 1.5 s apart and make a double.
TEST_F(RoundScenarioTest, TwoKnockDownsFromTwoThrowsInsideTheWindowMakeADouble) {
    RemoteValues({{"MinTargets", 4}, {"MaxTargets", 4}});
    // A layout whose far target falls quickly: on many the two falls come about 1.5 s apart, at the
    // window's very edge.
    PlayManager* round = PlayFromIntro(14);
    ASSERT_NE(round, nullptr);
    const auto order = FarthestFirst(*round);
    const int rates = order.front().holder->GetTargetRate() + order.back().holder->GetTargetRate();

    ASSERT_TRUE(ThrowAt(order.front()));
    ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(order.front().downed); }, 3));
    const double first = engine->time();
    ASSERT_TRUE(ThrowAt(order.back()));
    ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(order.back().downed); }, 3));
    ASSERT_LT(engine->time() - first, 1.5);
    EXPECT_EQ(Downed(*round), 2) << "only the two aimed at";
    EXPECT_EQ(ScoreManager::GetScore(), rates) << "the bonus comes when the window closes";
    RunUntil([&] { return engine->time() >= first + 1.55; });
    EXPECT_EQ(ScoreManager::GetScore(), rates + 5);
    EXPECT_EQ(MessageTitle(), "Double hit!");
    EXPECT_FALSE(round->IsOver());
}

// A knocked-off target put back on its holder and knocked off again still counts once.
TEST_F(RoundScenarioTest, ATargetThatLeavesItsHolderTwiceCountsOnce) {
    RemoteValues({{"MinTargets", 2}, {"MaxTargets", 2}});
    PlayManager* round = PlayFromIntro(5);
    ASSERT_NE(round, nullptr);
    const HolderManager::Entry h = round->Holders()[0];
    const int rate = h.holder->GetTargetRate();
    Ref<GameObject> target(&h.holder->targetManager->gameObject());
    const Vector3 top = h.holder->transform().position();

    Shove(h);
    ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(h.downed); }, 2));
    EXPECT_EQ(ScoreManager::GetScore(), rate);
    // Back on top before the holder goes, then off again.
    target->transform().position(top + Vector3(0, 0.01f, 0));
    target->transform().rotation(Quaternion(1, 0, 0, 0));
    target->GetComponent<Rigidbody>()->velocity({0, 0, 0});
    target->GetComponent<Rigidbody>()->angularVelocity({0, 0, 0});
    Run(0.2);
    target->GetComponent<Rigidbody>()->AddForce(Vector3(-2.5f, 0.6f, 0), ForceMode::VelocityChange);
    Run(2);
    EXPECT_EQ(ScoreManager::GetScore(), rate);
    EXPECT_EQ(Downed(*round), 1);
    EXPECT_FALSE(round->IsOver());
}

// A completed round that takes the total past the next rank's points: the new-rank box, "perfect"
// a second later instead of "success", and the "rank" property.
TEST_F(RoundScenarioTest, ARoundThatReachesANewRankShowsIt) {
    RemoteValues({{"MinTargets", 2}, {"MaxTargets", 2}});
    PlayManager* round = PlayFromIntro(7, 495);  // stone is at 500
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->currentRank().Key(), "wood");
    for (const auto& holder : FarthestFirst(*round)) {
        const int before = Downed(*round);
        ASSERT_TRUE(ThrowAt(holder));
        ASSERT_TRUE(RunUntil([&] { return Downed(*round) > before; }, 3)) << "missed the target";
    }
    ASSERT_TRUE(round->IsOver());
    const double completed = engine->time();
    EXPECT_TRUE(NewRankShown());
    EXPECT_EQ(Rank::My().Key(), "stone");
    const auto rank = AnalyticsEvents("rank");
    ASSERT_EQ(rank.size(), 1u);
    EXPECT_EQ(rank[0]["value"], "Stone Slinger");

    RunUntil([&] { return engine->time() >= completed + 0.9; });
    EXPECT_FALSE(Played("perfect"));
    RunUntil([&] { return engine->time() >= completed + 1.05; });
    EXPECT_TRUE(Played("perfect"));
    EXPECT_FALSE(Played("success"));
}

// Restart: the button spins ("go"), the scene is loaded again half a second later, and nothing of
// the unfinished round is stored.
TEST_F(RoundScenarioTest, RestartLoadsTheSceneAgainAndStoresNothing) {
    RemoteValues({{"MinTargets", 2}, {"MaxTargets", 2}});
    PlayManager* round = PlayFromIntro(8);
    ASSERT_NE(round, nullptr);
    Shove(round->Holders()[0]);
    ASSERT_TRUE(RunUntil([&] { return Downed(*round) == 1; }, 2));
    ASSERT_GT(ScoreManager::GetScore(), 0);

    Click("Restart Button");
    auto* restartAnimator = round->RestartButton->GetComponent<Animator>();
    ASSERT_TRUE(RunUntil([&] { return restartAnimator->IsInState("go") || restartAnimator->IsTriggerSet("go"); }, 2));
    const double clicked = engine->time();
    ASSERT_TRUE(RunUntil([] { return GameObject::Find("AsyncLoader") != nullptr; }, 2));
    EXPECT_NEAR(engine->time() - clicked, 0.5, 0.05);

    ASSERT_TRUE(RunUntil([&] { return Round() && Round() != round && Round()->TargetsNum() > 0; }, 10));
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Game");
    EXPECT_EQ(ScoreManager::GetScore(), 0);
    EXPECT_EQ(Storage::Instance().Score(), 0);
    EXPECT_EQ(Storage::Instance().RoundsComplete(), 0);
    EXPECT_TRUE(AnalyticsEvents("post_score").empty());
}

}  // namespace
