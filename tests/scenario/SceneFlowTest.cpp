// The scene loader with its progress displays, the loader scene, and the intro and credits
// screens.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "SceneFlowFixture.h"
#include "core/AsyncLoader.h"
#include "core/Config.h"
#include "core/CreditsManager.h"
#include "core/GameManager.h"
#include "core/IProgressBar.h"
#include "platform/base/Time.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"
#include "services/Storage.h"

namespace Quorvane {
// Writes down what a load tells it: the frame and the value of every call.
class SceneFlowProgressProbe : public Engine::Behaviour, public IProgressBar {
public:
    struct Report {
        int frame;
        float value;
    };
    static inline std::vector<Report> reports;
    void OnProgress(float percent) override { reports.push_back({Engine::Time::frameCount(), percent}); }
};
QV_REGISTER_COMPONENT(SceneFlowProgressProbe);
}  // namespace Quorvane

namespace {

using Quorvane::AsyncLoader;
using Quorvane::SceneFlowProgressProbe;
using Quorvane::Engine::GameObject;
using Quorvane::Engine::Image;
using Quorvane::Engine::Log;
using Quorvane::Engine::LogLevel;
using Quorvane::Engine::SceneManager;

class AsyncLoaderTest : public QuorvaneTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SceneFlowProgressProbe::reports.clear();
        Scene("Next", R"({"objects": [{"name": "next scene object"}]})");
    }
    // Frames until the active scene is `name` (at most 3 s); false when it never came.
    bool ReachScene(const std::string& name) {
        for (int i = 0; i < 90 && SceneManager::ActiveSceneName() != name; ++i) engine->Frame();
        return SceneManager::ActiveSceneName() == name;
    }
    static int LineIndex(const std::string& text) {
        const auto lines = Log::Lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == text) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(AsyncLoaderTest, LoadsAndLogsInOrderCallingBackBeforeTheLastLine) {
    Start();  // a scene without any progress display
    int calls = 0;
    bool loggedBeforeCallback = true;
    AsyncLoader::LoadScene("Next", [&] {
        ++calls;
        loggedBeforeCallback = Log::Contains("Loading complete");
        EXPECT_EQ(SceneManager::ActiveSceneName(), "Next");  // called after the switch
    });
    EXPECT_NE(GameObject::Find("AsyncLoader"), nullptr);
    EXPECT_TRUE(Log::Lines().empty());  // nothing happens before the next frame

    ASSERT_TRUE(ReachScene("Next"));
    const int created = LineIndex("AsyncLoader created"), started = LineIndex("Start loading scene Next"),
              complete = LineIndex("Loading complete");
    ASSERT_GE(created, 0);
    EXPECT_LT(created, started);
    EXPECT_LT(started, complete);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(loggedBeforeCallback);
    Frames(5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Log::Count("Loading complete"), 1);
    EXPECT_EQ(GameObject::Find("AsyncLoader"), nullptr);  // gone with the scene it was made in
}

// Two displays see the same values, never more than the 90 % at which activation is held, and
// the switch comes in the very frame the first value of 90 % was shown.
TEST_F(AsyncLoaderTest, EveryDisplaySeesTheSameProgressUpToTheSwitch) {
    Scene("Main", R"({"objects": [
        {"name": "bar A", "components": [{"type": "Image", "fillMethod": "Horizontal"}, {"type": "ProgressBar"}]},
        {"name": "probe", "components": [{"type": "SceneFlowProgressProbe"}]},
        {"name": "bar B", "components": [{"type": "Image", "fillMethod": "Vertical"}, {"type": "ProgressBar"}]}
    ]})");
    Start();
    Frames(1);
    Image* a = GameObject::Find("bar A")->GetComponent<Image>();
    Image* b = GameObject::Find("bar B")->GetComponent<Image>();
    AsyncLoader::LoadScene("Next", nullptr);

    std::vector<float> seenA, seenB;
    int switchFrame = -1;
    for (int i = 0; i < 90 && switchFrame < 0; ++i) {
        engine->Frame();
        if (SceneManager::ActiveSceneName() == "Next")
            switchFrame = engine->frameCount();
        else {
            seenA.push_back(a->fillAmount());
            seenB.push_back(b->fillAmount());
        }
    }
    ASSERT_GT(switchFrame, 0);
    EXPECT_EQ(seenA, seenB);
    const auto& reports = SceneFlowProgressProbe::reports;
    ASSERT_GE(reports.size(), 2u);
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_LE(reports[i].value, 0.9f + 1e-6f);
        if (i > 0) {
            EXPECT_EQ(reports[i].frame, reports[i - 1].frame + 1);  // once a frame
            EXPECT_GE(reports[i].value, reports[i - 1].value);
        }
        EXPECT_EQ(reports[i].value >= 0.9f - 1e-6f, i + 1 == reports.size());
    }
    EXPECT_EQ(reports.back().frame, switchFrame);
    EXPECT_FLOAT_EQ(seenA.back(), reports[reports.size() - 2].value);  // the bars' last frame before it
}

TEST_F(AsyncLoaderTest, ABarWithoutAnImageWarnsOnceAndTheLoadStillCompletes) {
    Scene("Main", R"({"objects": [{"name": "bare bar", "components": [{"type": "ProgressBar"}]}]})");
    Start();
    Frames(1);
    int warnings = 0;
    for (const auto& e : Log::Entries())
        warnings += e.level == LogLevel::Warning && e.text.find("bare bar") != std::string::npos &&
                    e.text.find("Image") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    Log::Clear();
    AsyncLoader::LoadScene("Next", nullptr);
    ASSERT_TRUE(ReachScene("Next"));
    for (const auto& e : Log::Entries()) EXPECT_EQ(e.level, LogLevel::Info) << e.text;
}

TEST_F(AsyncLoaderTest, TwoCallsStartTwoLoads) {
    Scene("Other", R"({"objects": []})");
    Start();
    AsyncLoader::LoadScene("Next", nullptr);
    AsyncLoader::LoadScene("Other", nullptr);
    Frames(2);
    EXPECT_EQ(Log::Count("AsyncLoader created"), 2);
    EXPECT_TRUE(Log::Contains("Start loading scene Next"));
    EXPECT_TRUE(Log::Contains("Start loading scene Other"));
}

// ---- the game's own scenes ----

class SceneFlowTest : public QuorvaneTest::GameRun {
protected:
    std::string LabelText(const std::string& object) {
        GameObject* go = GameObject::Find(object);
        if (!go) return "<no object " + object + ">";
        if (auto* l = go->GetComponent<Quorvane::Engine::Label>()) return l->text();
        if (auto* r = go->GetComponent<Quorvane::Engine::RichLabel>()) return r->text();
        return "<no label on " + object + ">";
    }
    // The rank for a total score, read from the data file itself: the last in file order whose
    // points the score reaches, else the first.
    static std::string RankNameFor(int score) {
        std::ifstream in(std::string(QUORVANE_SOURCE_RESOURCES) + "/Database/ranks.json");
        const auto ranks = nlohmann::ordered_json::parse(in);
        std::string name = ranks.begin().value()["name"];
        for (const auto& [key, rank] : ranks.items())
            if (rank.value("points", 0) <= score) name = rank["name"];
        return name;
    }
};

TEST_F(SceneFlowTest, TheLoaderWaitsForStartUpAndThenOpensTheIntro) {
    // An engine without the game's start-up hook: the loader finds the game not ready.
    Quorvane::Engine::EngineOptions o;
    o.resourcesDir = QUORVANE_SOURCE_RESOURCES;
    o.dataDir = mData.string();
    o.firstScene = "Loader";
    engine = std::make_unique<EngineCore>(o);
    engine->Boot();
    ASSERT_FALSE(Quorvane::GameManager::IsReady());
    Run(2);
    EXPECT_TRUE(InScene("Loader"));
    EXPECT_FALSE(Log::Contains("AsyncLoader created"));

    Quorvane::GameManager::Init();  // start-up finishing late
    ASSERT_TRUE(Quorvane::GameManager::IsReady());
    EXPECT_TRUE(ReachScene("Intro", 1));  // within the next check, 0.1 s, and the load
}

// Reads the bar late in every frame, after the loader's report and before the scene switch at
// the frame's end: what the frame shows.
class FillWatcher : public Quorvane::Engine::Behaviour {
public:
    Image* fill = nullptr;
    float* most = nullptr;
    void LateUpdate() override { *most = std::max(*most, fill->fillAmount()); }
};

TEST_F(SceneFlowTest, TheLoaderFillsItsProgressBar) {
    Boot();
    Image* fill = GameObject::Find("Progress Fill")->GetComponent<Image>();
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->fillAmount(), 0.f);
    float most = 0;
    auto* watcher = GameObject::Create("Fill Watcher")->AddComponent<FillWatcher>();
    watcher->fill = fill;
    watcher->most = &most;
    while (InScene("Loader") && engine->unscaledTime() < 3) engine->Frame();
    EXPECT_TRUE(InScene("Intro"));
    EXPECT_FLOAT_EQ(most, 0.9f);
}

TEST_F(SceneFlowTest, TheIntroShowsTheStoredRank) {
    for (int score : {0, 499, 500, 1600, 1000000}) {
        SCOPED_TRACE(score);
        engine.reset();
        std::filesystem::remove_all(mData);
        if (score > 0) {
            Boot();
            Quorvane::Storage::Instance().SetScore(score);
        }
        Boot();
        ASSERT_TRUE(ReachScene("Intro"));
        Run(0.1);
        EXPECT_EQ(LabelText("Rank Name"), RankNameFor(score));
    }
}

TEST_F(SceneFlowTest, CreditsAndBackByTheButtons) {
    Boot();
    ASSERT_TRUE(ReachScene("Intro"));
    Click("Credits Button");
    ASSERT_TRUE(ReachScene("Credits", 2));
    Run(0.1);
    // No remote answer: the English thanks of our own, as the translation file words it.
    std::ifstream english(std::string(QUORVANE_SOURCE_RESOURCES) + "/Translations/EN");
    const auto translations = nlohmann::json::parse(english, nullptr, false);
    ASSERT_TRUE(translations.contains(Quorvane::CreditsManager::kOfflineThanks));
    const std::string thanks = translations[Quorvane::CreditsManager::kOfflineThanks];
    EXPECT_FALSE(thanks.empty());
    EXPECT_EQ(LabelText("Credits Text"), thanks);

    Click("Support Button");
    Run(1.5);
    EXPECT_EQ(Quorvane::Engine::Application::lastOpenedURL(), Quorvane::Config::PatreonURL);
    EXPECT_TRUE(InScene("Credits"));

    Click("Back Button");
    EXPECT_TRUE(ReachScene("Intro", 2));
}

TEST_F(SceneFlowTest, TheCreditsShowTheRemoteText) {
    QuorvaneTest::LoopbackConfigServer server;
    server.Answer(R"({"Credits": "Made by <b>the team</b>\nwith thanks"})");
    Boot("Loader", server.Url());
    ASSERT_TRUE(WaitFor([] { return Log::Contains("Remote Config request succeeded"); }));
    ASSERT_TRUE(ReachScene("Intro"));
    Quorvane::GameManager::ShowCredits();
    ASSERT_TRUE(ReachScene("Credits"));
    Run(0.1);
    EXPECT_EQ(LabelText("Credits Text"), "Made by <b>the team</b>\nwith thanks");
    engine.reset();  // before the server goes
}

}  // namespace
