// The round controller's bookkeeping, over the real "Game" scene: set-up, stars and titles, the
// points for throws left, multi-hit bonuses and what ends a round. Throws are announced through
// the thrower's event and knock-downs reported as the targets report them, so each case controls
// exactly when things happen.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RoundFixture.h"
#include "data/Fruit.h"
#include "data/Rank.h"
#include "data/Target.h"
#include "platform/anim/Animator.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Camera.h"
#include "platform/ui/UiSystem.h"
#include "play/ScoreManager.h"
#include "ui/Counter.h"
#include "ui/Helper.h"
#include "ui/HitPoints.h"
#include "ui/Messenger.h"

using namespace Quorvane;
using namespace Quorvane::Engine;

namespace {

class PlayManagerTest : public QuorvaneTest::RoundTest {};

TEST_F(PlayManagerTest, SetUpBuildsTheRoundFromRankFruitAndRemoteValues) {
    RemoteValues({{"MinTargets", 3}, {"MaxTargets", 3}, {"AverageThrowToHit", 6}});
    BootBare(21);
    Storage::Instance().SetScore(1500);  // bronze: one throw fewer per target
    PlayManager* round = StartRound();
    ASSERT_NE(round, nullptr);

    EXPECT_EQ(round->currentRank().Key(), "bronze");
    EXPECT_EQ(round->TargetsNum(), 3);
    EXPECT_EQ(round->ThrowsLimit(), 3 * (6 - 1));
    EXPECT_EQ(round->Holders().size(), 3u);
    EXPECT_EQ(ScoreManager::GetScore(), 0);

    // The ground takes the rank's watermark and the fruit's colour; the holders the fruit's colour.
    auto* ground = GameObject::Find("Ground")->GetComponent<MeshRenderer>();
    EXPECT_EQ(ground->sharedMaterial().mainTexture, Rank::Get("bronze").Watermark());
    EXPECT_EQ(ground->sharedMaterial().color, round->fruit().BgColor());
    for (const auto& h : round->Holders())
        EXPECT_EQ(h.holder->gameObject().GetComponentInChildren<MeshRenderer>()->sharedMaterial().color,
                  round->fruit().HolderColor());

    // A thrower named "Thrower" with the round's fruit charged, and the throw input switched on.
    Thrower* thrower = round->thrower();
    ASSERT_NE(thrower, nullptr);
    EXPECT_EQ(thrower->gameObject().name(), "Thrower");
    ASSERT_TRUE(thrower->fruit());
    EXPECT_EQ(thrower->fruit()->Key(), round->fruit().Key());
    EXPECT_TRUE(thrower->IsCharged());
    EXPECT_TRUE(thrower->AutoRecharge());
    EXPECT_NE(GameObject::Find("ThrowManager"), nullptr);
    EXPECT_TRUE(Played("soundloop"));

    // One levitation draw for the whole round.
    std::vector<int> types;
    for (const auto& h : round->Holders()) types.push_back(h.holder->GetComponent<Animator>()->GetInteger("levType"));
    const bool all = types[0] > 0;
    for (int t : types) EXPECT_EQ(t > 0, all);
}

// Holders that find no free spot are left out, and the round is played with those that stand: its
// throws limit and the counter follow them.
TEST_F(PlayManagerTest, AHolderWithoutAPlaceLeavesARoundOfTheOthers) {
    RemoteValues({{"MinTargets", 3}, {"MaxTargets", 3}});
    BootBare(14);
    // Holders that outlive the scene load fill the play area but for its far right corner.
    const Vector3 corner{1, 0, -0.5f};
    for (float x = -1; x <= 1.01f; x += 0.5f)
        for (float z = -3.5f; z <= -0.49f; z += 0.5f) {
            if (Helper::PlainDistance({x, 0, z}, corner) < 1.3f) continue;
            HolderManager* h = HolderManager::Initialize(Fruit::Get("apple"), false, Vector3(x, 1.5f, z));
            ASSERT_NE(h, nullptr);
            SceneManager::DontDestroyOnLoad(&h->gameObject());
        }
    PlayManager* round = StartRound();
    ASSERT_NE(round, nullptr);
    ASSERT_EQ(round->Holders().size(), 1u);
    EXPECT_EQ(Count("Could not find random position for holder"), 2);
    EXPECT_EQ(Count("Only 1 of 3 holders found a place: the round is played with 1"), 1);
    EXPECT_EQ(round->TargetsNum(), 1);
    EXPECT_EQ(round->ThrowsLimit(), 5);
    ASSERT_NE(Counter::Instance(), nullptr);
    EXPECT_EQ(Counter::Instance()->ShotsLeft(), 5);

    // One knock-down is the whole round, and a perfect one.
    AnnounceThrow();
    KnockDown(round->Holders()[0]);
    EXPECT_TRUE(round->IsOver());
    EXPECT_EQ(PanelSubtitle(), "Perfect play!");
}

// Two targets and ten throws: the stars, the title and the subtitle by throws made.
TEST_F(PlayManagerTest, StarsTitleAndYeahByThrowsMade) {
    RemoteValues({{"MinTargets", 2}, {"MaxTargets", 2}});
    BootBare(5);
    struct Case {
        int throws;
        int stars;
        const char* title;
        std::optional<std::string> subtitle;
    };
    const std::vector<Case> cases = {
        {1, 5, "Well done!", "Perfect play!"}, {2, 5, "Well done!", "Perfect play!"},
        {3, 5, "Well done!", std::nullopt},    // 7 left: 3.5 goes to 4
        {4, 4, "Well done!", std::nullopt},    // 3.0
        {5, 3, "Not bad!", std::nullopt},      // 2.5 goes to 2
        {6, 3, "Not bad!", std::nullopt},      // 2.0
        {7, 3, "Not bad!", std::nullopt},      // 1.5 goes to 2
        {8, 2, "You did it!", std::nullopt},   // 1.0
        {9, 1, "You did it!", std::nullopt},   // 0.5 goes to 0
        {10, 1, "You did it!", std::nullopt},  // 0.0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.throws) + " throws");
        Storage::Instance().SetScore(0);
        SoundManager::StopAll();
        Log::Clear();
        PlayManager* round = StartRound();
        ASSERT_NE(round, nullptr);
        ASSERT_EQ(round->TargetsNum(), 2);
        ASSERT_EQ(round->ThrowsLimit(), 10);

        for (int i = 0; i < c.throws; ++i) AnnounceThrow();
        for (const auto& h : round->Holders()) KnockDown(h);
        EXPECT_TRUE(round->IsOver());
        Run(1.2);  // the stars come one by one

        EXPECT_EQ(Stars(), std::make_pair(5, c.stars));
        EXPECT_EQ(PanelTitle(), c.title);
        EXPECT_EQ(PanelSubtitle(), c.subtitle);
        EXPECT_EQ(Played("yeah"), c.stars >= 4);
        if (c.subtitle) {
            EXPECT_EQ(Count("Stars calculation:"), 0);
        } else {
            EXPECT_EQ(Count("Stars calculation:\nThrows left: " + std::to_string(10 - c.throws) +
                            "\nThrows limit: 10\nNumber of targets: 2\nStars: " + std::to_string(c.stars)),
                      1);
        }
    }
}

// Remote values a service should never send, with a gold player (10003 points, a throws decrease of
// 2): every round still has one throw a target and at most 99, its stars stay 1 to 5, no count goes
// negative, and the stored total only grows.
TEST_F(PlayManagerTest, HostileRemoteValuesNeverLowerTheStoredTotal) {
    struct Case {
        const char* name;
        nlohmann::json values;
        int limit;  // the round's throws limit with two targets
    };
    const std::vector<Case> cases = {
        {"average at the decrease", {{"AverageThrowToHit", 2}}, 2},
        {"average below the decrease", {{"AverageThrowToHit", 1}}, 2},
        {"average negative", {{"AverageThrowToHit", -40}}, 2},
        {"average huge", {{"AverageThrowToHit", 2147483647}}, 99},
        {"throw-left points huge", {{"PointsForThrowLeft", 2000000000}}, 6},
        {"negative points", {{"PointsForThrowLeft", -7}, {"PointsForPerfectPlay", -100}, {"DoubleHitPoints", -50}}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json values = c.values;
        values["MinTargets"] = 2;
        values["MaxTargets"] = 2;
        RemoteValues(values);
        for (int throws : {1, 3, 5}) {
            SCOPED_TRACE(std::to_string(throws) + " throws");
            BootBare(3);
            Storage::Instance().SetScore(10003);
            PlayManager* round = StartRound();
            ASSERT_NE(round, nullptr);
            ASSERT_EQ(round->TargetsNum(), 2);
            EXPECT_EQ(round->ThrowsLimit(), c.limit);
            const int allowed = std::min(throws, round->ThrowsLimit());
            for (int i = 0; i < allowed; ++i) AnnounceThrow();
            for (const auto& h : round->Holders()) KnockDown(h);
            EXPECT_TRUE(round->IsOver());
            Run(1.5);
            EXPECT_GE(round->ThrowsLeft(), 0);
            const auto [all, lit] = Stars();
            EXPECT_EQ(all, 5);
            EXPECT_GE(lit, 1);
            EXPECT_GE(Storage::Instance().Score(), 10003);
            EXPECT_FALSE(NewRankShown() && Storage::Instance().Score() < 25000) << "no rank above gold was reached";
        }
    }
}

// Three targets and fifteen throws, won with the fourth: 11 points for the throws left, five
// stars, and no perfect bonus.
TEST_F(PlayManagerTest, ThrowsLeftEarnPointsButNotThePerfectBonus) {
    RemoteValues({{"MinTargets", 3}, {"MaxTargets", 3}});
    BootBare(8);
    PlayManager* round = StartRound();
    ASSERT_NE(round, nullptr);
    ASSERT_EQ(round->ThrowsLimit(), 15);
    const auto& holders = round->Holders();
    const int rates = Rates(*round);

    AnnounceThrow();
    KnockDown(holders[0]);
    Run(2);
    AnnounceThrow();
    KnockDown(holders[1]);
    Run(2);
    AnnounceThrow();
    Run(2);
    AnnounceThrow();
    KnockDown(holders[2]);
    Run(1.2);

    EXPECT_EQ(round->ThrowsLeft(), 11);
    EXPECT_EQ(ScoreManager::GetScore(), rates + 11);
    EXPECT_EQ(Storage::Instance().Score(), rates + 11);
    EXPECT_EQ(Stars(), std::make_pair(5, 5));
    EXPECT_EQ(PanelTitle(), "Well done!");
    EXPECT_EQ(PanelSubtitle(), std::nullopt);
    EXPECT_EQ(Count("Stars calculation:\nThrows left: 11\nThrows limit: 15\nNumber of targets: 3\nStars: 5"), 1);
}

// Knock-downs inside one window: the bonus by their number, with the points as the message's
// argument; every later check that finds no new knock-down adds nothing.
TEST_F(PlayManagerTest, MultiHitPointsByKnockDownsInTheWindow) {
    struct Case {
        int hits;
        nlohmann::json remote;
        int bonus;
        const char* title;  // of the message, none when no message
        const char* text;
    };
    const std::vector<Case> cases = {
        {1, {}, 0, nullptr, nullptr},
        {2, {}, 5, "Double hit!", "+5 bonus points"},
        {3, {}, 15, "Triple hit!", "+15 bonus points"},
        {4, {}, 50, "Quadruple hit!", "+50 bonus points"},
        {5, {}, 0, nullptr, nullptr},
        {2, {{"DoubleHitPoints", 1}}, 1, "Double hit!", "+1 bonus point"},
        {2, {{"DoubleHitPoints", 0}}, 0, nullptr, nullptr},
        {3, {{"TripleHitPoints", -4}}, 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hits) + " hits, remote " + c.remote.dump());
        nlohmann::json remote = c.remote.is_object() ? c.remote : nlohmann::json::object();
        remote["MinTargets"] = 6;
        remote["MaxTargets"] = 6;
        RemoteValues(remote);
        BootBare(3);
        PlayManager* round = StartRound();
        ASSERT_NE(round, nullptr);
        ASSERT_EQ(round->Holders().size(), 6u);

        int rates = 0;
        for (int i = 0; i < c.hits; ++i) {
            rates += round->Holders()[static_cast<size_t>(i)].holder->GetTargetRate();
            KnockDown(round->Holders()[static_cast<size_t>(i)]);
        }
        EXPECT_EQ(ScoreManager::GetScore(), rates) << "the bonus waits for the window to close";
        EXPECT_EQ(MessageTitle(), "");
        Run(1.45);
        EXPECT_EQ(ScoreManager::GetScore(), rates);
        Run(0.1);
        EXPECT_EQ(ScoreManager::GetScore(), rates + c.bonus);
        EXPECT_EQ(MessageTitle(), c.title ? c.title : "");
        EXPECT_EQ(MessageText(), c.text ? c.text : "");
        Run(2);  // the checks of the later knock-downs find nothing new
        EXPECT_EQ(ScoreManager::GetScore(), rates + c.bonus);
        EXPECT_FALSE(round->IsOver());
    }
}

// Each knock-down shows its target's points, "+N", rising from where the target fell and gone once
// it has faded; two at once show two.
TEST_F(PlayManagerTest, EachKnockDownShowsItsPointsRisingFromWhereItFell) {
    RemoteValues({{"MinTargets", 3}, {"MaxTargets", 3}});
    BootBare(8);
    PlayManager* round = StartRound();
    ASSERT_NE(round, nullptr);
    Camera* eye = Camera::main();
    ASSERT_NE(eye, nullptr);
    struct Shown {
        std::string caption;
        Vector2 from;  // the target's top on the screen as it fell
    };
    std::vector<Shown> wanted;
    for (size_t i : {0u, 2u}) {
        const HolderManager::Entry& h = round->Holders()[i];
        GameObject& target = h.holder->targetManager->gameObject();
        float top = target.transform().position().y;
        for (auto* part : target.GetComponentsInChildren<MeshRenderer>()) top = std::max(top, part->bounds().max().y);
        Vector3 p = target.transform().position();
        const Vector3 screen = eye->WorldToScreenPoint({p.x, top, p.z});
        wanted.push_back({"+" + std::to_string(h.holder->GetTargetRate()), {screen.x, screen.y}});
        KnockDown(h);
    }
    Run(0.1);
    auto shown = FindObjectsOfType<HitPoints>();
    ASSERT_EQ(shown.size(), wanted.size());
    std::vector<float> startY;
    for (size_t i = 0; i < wanted.size(); ++i) {
        SCOPED_TRACE(wanted[i].caption);
        HitPoints* hit = shown[i];
        EXPECT_EQ(Text(hit->Text), wanted[i].caption);
        auto rect = UiSystem::ScreenRectOf(*hit->Text);
        ASSERT_TRUE(rect);
        EXPECT_NEAR(rect->x + rect->width / 2, wanted[i].from.x, 2.f);
        EXPECT_NEAR(rect->y, wanted[i].from.y, 40.f)
            << "its foot at the target's top, a tenth of a second into the rise";
        startY.push_back(rect->y);
    }
    Run(0.6);
    for (size_t i = 0; i < wanted.size(); ++i) {
        auto rect = UiSystem::ScreenRectOf(*shown[i]->Text);
        ASSERT_TRUE(rect);
        EXPECT_GT(rect->y, startY[i] + 60) << wanted[i].caption << " rises";
    }
    Run(HitPoints::kLife - 0.7 + 0.1);
    EXPECT_TRUE(FindObjectsOfType<HitPoints>().empty()) << "gone once faded";
    EXPECT_EQ(MessageTitle(), "") << "the multi-hit message waits for its window as before";
    Run(1);
    EXPECT_EQ(MessageTitle(), "Double hit!");
}

// The first knock-down opens the window; one 1.4 s later still falls inside it, one 1.6 s later
// does not.
TEST_F(PlayManagerTest, TheWindowOpensWithTheFirstKnockDown) {
    RemoteValues({{"MinTargets", 4}, {"MaxTargets", 4}});
    struct Case {
        double gap;
        int bonus;
    };
    for (const Case c : {Case{0.5, 5}, Case{1.4, 5}, Case{1.6, 0}}) {
        SCOPED_TRACE(c.gap);
        BootBare(12);
        PlayManager* round = StartRound();
        ASSERT_NE(round, nullptr);
        const int rates = round->Holders()[0].holder->GetTargetRate() + round->Holders()[1].holder->GetTargetRate();
        AnnounceThrow();
        KnockDown(round->Holders()[0]);
        Run(c.gap);
        AnnounceThrow();
        KnockDown(round->Holders()[1]);
        Run(3.5);
        EXPECT_EQ(ScoreManager::GetScore(), rates + c.bonus);
    }
}

// The last throw starts the judging wait: a target that falls inside it completes the round; when
// it ends with targets standing the round fails, and a target that falls after that is ignored.
TEST_F(PlayManagerTest, TheLastThrowIsJudgedThreeSecondsLater) {
    RemoteValues({{"MinTargets", 2}, {"MaxTargets", 2}});
    struct Case {
        double fallAfter;  // seconds after the last throw; none: no target falls
        const char* title;
        double judgedAfter;
    };
    const std::vector<Case> cases = {{2.0, "You did it!", 2.0}, {2.9, "You did it!", 2.9}, {-1, "Mission failed", 3.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        BootBare(4);
        PlayManager* round = StartRound();
        ASSERT_NE(round, nullptr);
        KnockDown(round->Holders()[0]);
        for (int i = 0; i < round->ThrowsLimit(); ++i) AnnounceThrow();
        EXPECT_FALSE(round->thrower()->AutoRecharge()) << "no fruit after the last";
        const double last = engine->time();
        const int before = ScoreManager::GetScore();
        if (c.fallAfter >= 0) {
            Run(c.fallAfter);
            KnockDown(round->Holders()[1]);
        }
        RunUntil([&] { return round->IsOver(); }, 4);
        EXPECT_NEAR(engine->time() - last, c.judgedAfter, 0.05);
        EXPECT_EQ(PanelTitle(), c.title);
        EXPECT_EQ(Storage::Instance().RoundsComplete(), 1);
        Run(4);
        EXPECT_EQ(Count("Hide counter") > 0, true);
        if (c.fallAfter < 0) {
            EXPECT_EQ(Storage::Instance().Score(), 0);
            EXPECT_EQ(ScoreManager::GetScore(), before);
            // Judged is judged: a late fall neither scores nor reopens the round.
            KnockDown(round->Holders()[1]);
            Run(2);
            EXPECT_EQ(ScoreManager::GetScore(), before);
            EXPECT_EQ(PanelTitle(), "Mission failed");
            EXPECT_EQ(Storage::Instance().Score(), 0);
            EXPECT_EQ(Storage::Instance().RoundsComplete(), 1);
        } else {
            EXPECT_GT(Storage::Instance().Score(), 0);
            EXPECT_EQ(Count("Stars calculation:\nThrows left: 0\nThrows limit: 10\nNumber of targets: 2\nStars: 1"), 1);
        }
    }
}

// Both endings take the round's controls away and stop the background loop.
TEST_F(PlayManagerTest, EndingARoundPutsTheControlsAway) {
    RemoteValues({{"MinTargets", 2}, {"MaxTargets", 2}});
    for (bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "complete" : "failed");
        BootBare(6);
        PlayManager* round = StartRound();
        ASSERT_NE(round, nullptr);
        ASSERT_TRUE(round->RestartButton && round->SoundSwitch);
        EXPECT_TRUE(Played("soundloop"));
        if (complete) {
            for (const auto& h : round->Holders()) KnockDown(h);
        } else {
            for (int i = 0; i < round->ThrowsLimit(); ++i) AnnounceThrow();
            Run(3.1);
        }
        ASSERT_TRUE(round->IsOver());
        EXPECT_FALSE(round->RestartButton->activeSelf());
        EXPECT_FALSE(round->SoundSwitch->activeSelf());
        EXPECT_FALSE(Played("soundloop"));
        EXPECT_FALSE(round->thrower()->IsCharged());
        Run(2);
        EXPECT_FALSE(round->thrower()->IsCharged()) << "no fruit comes back";
        EXPECT_EQ(Played("fail"), !complete);
        EXPECT_EQ(Played("success"), complete);
    }
}

}  // namespace
