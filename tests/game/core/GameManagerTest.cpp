// Start-up and the scene operations of the game manager, over the whole game run headless.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SceneFlowFixture.h"
#include "core/GameManager.h"
#include "data/Sound.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Time.h"
#include "services/I18n.h"
#include "services/RemoteConfig.h"
#include "services/SoundManager.h"
#include "services/Storage.h"

namespace {

using Quorvane::GameManager;
using Quorvane::I18n;
using Quorvane::SoundManager;
using Quorvane::Storage;
using Quorvane::Engine::Application;
using Quorvane::Engine::Log;
using Quorvane::Engine::SystemLanguage;
using Quorvane::Engine::Time;

class GameManagerTest : public QuorvaneTest::GameRun {
protected:
    void TearDown() override {
        GameRun::TearDown();
        // The translations' settings are process-wide; leave them as a plain start-up would.
        I18n::Configure(std::string("Translations"), std::string("EN"), std::nullopt, std::vector<std::string>{"EN"});
    }
};

// Whatever scene the application would start with, the game begins in the loader, which opens
// the intro through the asynchronous loader.
TEST_F(GameManagerTest, AnyFirstSceneEndsInTheLoaderAndThenTheIntro) {
    for (const std::string first : {"Game", "Demo", "Intro", "Credits", "Loader"}) {
        SCOPED_TRACE(first);
        Boot(first);
        EXPECT_EQ(SceneManager::ActiveSceneName(), "Loader");
        EXPECT_EQ(SceneManager::StartingSceneName(), "Loader");
        EXPECT_TRUE(GameManager::IsReady());  // before any scene behaviour has run

        ASSERT_TRUE(ReachScene("Intro"));
        const int created = LineIndex("AsyncLoader created"), started = LineIndex("Start loading scene Intro"),
                  complete = LineIndex("Loading complete");
        ASSERT_GE(created, 0);
        EXPECT_LT(created, started);
        EXPECT_LT(started, complete);
        EXPECT_EQ(Log::Count("Start loading scene Intro"), 1);
        EXPECT_EQ(Log::Count("Loading complete"), 1);
    }
}

TEST_F(GameManagerTest, TheStoreSummaryComesFirstAndTheFrameRateIsCapped) {
    Boot("Game");
    const auto lines = Log::Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), Storage::Instance().Info());
    EXPECT_EQ(Time::targetFrameRate(), 30);
}

// Start-up offers every language with a file among the resources, whatever list was set before,
// and takes the device's when it is one of them.
TEST_F(GameManagerTest, TheLanguageIsTheDevicesWhenShippedAndEnglishOtherwise) {
    struct Case {
        SystemLanguage device;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {SystemLanguage::English, "EN"}, {SystemLanguage::German, "DE"},   {SystemLanguage::Ukrainian, "UK"},
        {SystemLanguage::Turkish, "TR"}, {SystemLanguage::Japanese, "EN"},  // in the table, but without a translation
        {SystemLanguage::Unknown, "EN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.device)) + " -> " + c.expected);
        I18n::Configure(std::nullopt, std::nullopt, std::nullopt, std::vector<std::string>{"EN"});
        Application::systemLanguage(c.device);
        Boot();
        EXPECT_EQ(GameManager::GetLanguage(), c.expected);
        EXPECT_EQ(I18n::GetLocale(), c.expected);
        for (const char* shipped : {"DE", "EN", "ES", "FR", "IT", "NL", "PL", "PT", "RU", "TR", "UK"})
            EXPECT_TRUE(I18n::IsSupported(shipped)) << shipped;
        EXPECT_FALSE(I18n::IsSupported("JA"));
    }
}

TEST_F(GameManagerTest, ANewRunStartsNotReadyUntilItsOwnStartUp) {
    Boot();
    ASSERT_TRUE(GameManager::IsReady());
    engine.reset();
    EngineCore::SetInitHook(nullptr);
    Quorvane::Engine::EngineOptions o;
    o.resourcesDir = QUORVANE_SOURCE_RESOURCES;
    o.dataDir = mData.string();
    engine = std::make_unique<EngineCore>(o);
    engine->Boot();
    EXPECT_FALSE(GameManager::IsReady());
    EXPECT_EQ(GameManager::GetLanguage(), "EN");
}

TEST_F(GameManagerTest, TheStoredMuteFlagIsAppliedAtStartUp) {
    Boot();
    EXPECT_FALSE(SoundManager::IsMuted());
    SoundManager::Mute(true);  // stores and saves
    Boot();
    EXPECT_TRUE(SoundManager::IsMuted());
    EXPECT_TRUE(Storage::Instance().Mute());
}

// Play on the intro, clicked as a player would, with the mouse and with a finger.
TEST_F(GameManagerTest, PlayOpensTheTutorialUntilItHasBeenShownThenTheGame) {
    struct Case {
        bool trainingShown;
        Quorvane::Engine::DeviceType device;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {false, Quorvane::Engine::DeviceType::Desktop, "Demo"},
        {false, Quorvane::Engine::DeviceType::Handheld, "Demo"},
        {true, Quorvane::Engine::DeviceType::Desktop, "Game"},
        {true, Quorvane::Engine::DeviceType::Handheld, "Game"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected + (c.device == Quorvane::Engine::DeviceType::Handheld ? " by touch" : " by mouse"));
        engine.reset();
        std::filesystem::remove_all(mData);
        device = c.device;
        if (c.trainingShown) {
            // The flag as an earlier run left it in the store.
            Boot();
            Storage::Instance().SetTrainingShown(true);
        }
        Boot();
        ASSERT_TRUE(ReachScene("Intro"));
        Click("Play Button");
        EXPECT_TRUE(ReachScene(c.expected, 2));
        EXPECT_EQ(LineIndex("Start loading scene Demo") >= 0, c.expected == "Demo");
        EXPECT_EQ(LineIndex("Start loading scene Game") >= 0, c.expected == "Game");
    }
}

TEST_F(GameManagerTest, StartGameFromTheTutorialGivesTheGameOnceTheFlagIsSet) {
    Boot();
    ASSERT_TRUE(ReachScene("Intro"));
    GameManager::StartGame();
    ASSERT_TRUE(ReachScene("Demo"));
    GameManager::StartGame();  // the tutorial's play button before it has set the flag
    Run(1);
    EXPECT_EQ(Log::Count("Start loading scene Demo"), 2);
    EXPECT_TRUE(InScene("Demo"));
    Storage::Instance().SetTrainingShown(true);
    GameManager::StartGame();
    EXPECT_TRUE(ReachScene("Game"));
}

TEST_F(GameManagerTest, WithNoRemoteAnswerTheIntroShowsAtOnceOnTheDefaults) {
    QuorvaneTest::LoopbackConfigServer server;
    server.Hold();  // the request is taken and never answered
    Boot("Loader", server.Url());
    // The same few frames as with an answer: the loader's first check, then the load.
    ASSERT_TRUE(ReachScene("Intro", 0.5));
    EXPECT_FALSE(Log::Contains("Remote Config request succeeded"));
    EXPECT_FALSE(Log::Contains("Remote Config request failed"));
    EXPECT_EQ(Quorvane::RemoteConfig::GetMaxTargets(), 4);
    EXPECT_EQ(Quorvane::RemoteConfig::GetCreditsText(), "");
    engine.reset();  // before the server goes
}

TEST_F(GameManagerTest, PauseThenResumeLeavesTimeRunningAndTheLoopGoingOnWhereItPaused) {
    Boot();
    ASSERT_TRUE(ReachScene("Intro"));
    Quorvane::Sound::Get("soundloop").Play(1);
    Quorvane::Engine::AudioSource* loop = SoundManager::Instance()->Players["soundloop"].get();
    ASSERT_NE(loop, nullptr);
    ASSERT_TRUE(loop->loop());
    Run(0.5);
    ASSERT_TRUE(loop->isPlaying());

    GameManager::PauseGame();
    EXPECT_EQ(Time::timeScale(), 0.f);
    EXPECT_TRUE(Log::Contains("Game Paused"));
    const float pausedAt = loop->time();
    const double gameTime = Time::timeAsDouble();
    Run(1);
    EXPECT_TRUE(loop->isPaused());
    EXPECT_FLOAT_EQ(loop->time(), pausedAt);
    EXPECT_DOUBLE_EQ(Time::timeAsDouble(), gameTime);

    GameManager::ResumeGame();
    EXPECT_EQ(Time::timeScale(), 1.f);
    EXPECT_TRUE(Log::Contains("Game Resumed"));
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_NEAR(loop->time(), pausedAt, 1e-4);
    Run(0.5);
    const float length = Quorvane::Sound::Get("soundloop").Duration();
    ASSERT_GT(length, 0.f);
    EXPECT_NEAR(loop->time(), std::fmod(pausedAt + 0.5f, length), 0.07);
    EXPECT_GT(Time::timeAsDouble(), gameTime + 0.4);
}

}  // namespace
