// Back, as a player presses it (Escape on a keyboard, a phone's back button) through the scripted
// input: the intro quits, the credits go back, and a round or the tutorial goes to the intro and
// stores nothing, even when its targets fall while the intro loads.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "RoundFixture.h"
#include "core/GameManager.h"
#include "platform/base/Application.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/GameObject.h"
#include "ui/DemoManager.h"

using namespace Quorvane;
using namespace Quorvane::Engine;

namespace {

class BackKey : public QuorvaneTest::RoundTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The key, a little later.
    void PressBack(double in = 0.1) {
        const std::string line = std::to_string(engine->unscaledTime() + in) + " key " + GetParam();
        ASSERT_TRUE(ScriptedInput::Load(line, "back test"));
    }
    // The store file as it is on disk; empty when there is none.
    std::string StoreFile() const {
        std::ifstream in(mData / "store.dat", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static bool Loading() { return GameObject::Find("AsyncLoader") != nullptr; }
};

TEST_P(BackKey, OnTheIntroQuits) {
    Boot();
    ASSERT_TRUE(ReachScene("Intro"));
    Run(0.5);
    ASSERT_FALSE(engine->quitRequested());
    PressBack();
    EXPECT_TRUE(RunUntil([&] { return engine->quitRequested(); }, 1));
    EXPECT_TRUE(InScene("Intro"));
}

TEST_P(BackKey, OnTheCreditsGoesBackToTheIntro) {
    Boot();
    ASSERT_TRUE(ReachScene("Intro"));
    GameManager::ShowCredits();
    ASSERT_TRUE(ReachScene("Credits"));
    PressBack();
    EXPECT_TRUE(ReachScene("Intro", 2));
    EXPECT_FALSE(engine->quitRequested());
    // The press is over: the intro does not take it as a second one and quit.
    Run(1);
    EXPECT_FALSE(engine->quitRequested());
}

// Every target knocked down, and the wait for the last throw run out, after Back and before the
// intro comes in: a round that counted either would store a result.
TEST_P(BackKey, InARoundGoesToTheIntroAndStoresNothing) {
    RemoteValues({{"MinTargets", 2}, {"MaxTargets", 2}});
    PlayManager* round = PlayFromIntro(4);
    ASSERT_NE(round, nullptr);
    ASSERT_TRUE(Played("soundloop"));
    const std::string storedBefore = StoreFile();

    PressBack();
    ASSERT_TRUE(RunUntil(Loading, 1));
    ASSERT_TRUE(InScene("Game"));
    for (const auto& holder : round->Holders()) KnockDown(holder);
    for (int i = 0; i < round->ThrowsLimit(); ++i) AnnounceThrow();
    EXPECT_FALSE(round->IsOver());

    ASSERT_TRUE(ReachScene("Intro", 5));
    Run(4);  // past the judging wait of the last throw
    EXPECT_TRUE(InScene("Intro"));
    EXPECT_FALSE(engine->quitRequested());
    EXPECT_FALSE(Played("soundloop"));
    EXPECT_EQ(Storage::Instance().Score(), 0);
    EXPECT_EQ(Storage::Instance().RoundsComplete(), 0);
    EXPECT_EQ(StoreFile(), storedBefore);
    EXPECT_TRUE(AnalyticsEvents("post_score").empty());
}

// Back near the end of the restart button's half second, so that the intro is still loading when
// the restart would load the round: the intro comes, not a new round.
TEST_P(BackKey, InARoundWinsOverARestartUnderWay) {
    PlayManager* round = PlayFromIntro(5);
    ASSERT_NE(round, nullptr);
    Log::Clear();
    round->RestartGame();
    PressBack(PlayManager::kRestartDelay - 0.05);
    ASSERT_TRUE(ReachScene("Intro", 5));
    Run(2);
    EXPECT_TRUE(InScene("Intro"));
    EXPECT_EQ(Log::Count("AsyncLoader created"), 1) << ::testing::PrintToString(Log::Lines());
    EXPECT_EQ(Log::Count("Start loading scene Game"), 0);
}

// The tutorial's target knocked down while the intro loads would store it as shown.
TEST_P(BackKey, InTheTutorialGoesToTheIntroAndStoresNothing) {
    Boot();
    ASSERT_TRUE(ReachScene("Intro"));
    Click("Play Button");
    ASSERT_TRUE(ReachScene("Demo", 10));
    auto* demo = FindObjectOfType<DemoManager>();
    ASSERT_NE(demo, nullptr);
    Run(0.5);
    const std::string storedBefore = StoreFile();

    demo->stage(DemoManager::Stage::KikItDown);
    ASSERT_TRUE(RunUntil([] { return FindObjectOfType<HolderManager>() != nullptr; }, 3));
    auto* holder = FindObjectOfType<HolderManager>();
    ASSERT_TRUE(RunUntil([&] { return holder->targetManager != nullptr; }, 3));
    PressBack();
    ASSERT_TRUE(RunUntil(Loading, 1));
    ASSERT_TRUE(InScene("Demo"));
    KnockDown(holder->entry());

    ASSERT_TRUE(ReachScene("Intro", 5));
    EXPECT_FALSE(engine->quitRequested());
    EXPECT_FALSE(Played("soundloop"));
    EXPECT_FALSE(Storage::Instance().TrainingShown());
    EXPECT_EQ(StoreFile(), storedBefore);
}

INSTANTIATE_TEST_SUITE_P(Keys, BackKey, ::testing::Values("Escape", "Back"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
