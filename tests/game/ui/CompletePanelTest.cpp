// The round-complete panel made from the game's own template: what each call shows, the five stars
// and their timing in game time, placement under the scene's canvas, the panel that is addressed,
// the leaderboard button by sign-in state, and the buttons' bindings.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "data/Rank.h"
#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/Texture.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/GameServicesClient.h"
#include "platform/services/LeaderboardOverlay.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextGraphic.h"
#include "platform/ui/UiSystem.h"
#include "services/GooglePlayGamesManager.h"
#include "services/I18n.h"
#include "services/Storage.h"
#include "ui/CompletePanel.h"

using namespace Quorvane;
using Engine::GameObject;
using Engine::Log;

namespace {

// Drives the panel through its static calls in a headless engine, then checks what they leave
// behind: texts, active flags, animator states, parents and log lines. Every test gets its own
// engine, data directory and canvas. Show makes a panel and addresses it, and the other static
// calls act on the panel addressed last. Stars and placement need frames to run, so a test makes
// its calls, lets Seconds pass and only then looks. Clicks go straight to the button's component,
// except in the leaderboard cover test, which sends scripted taps through an event system.
class CompletePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsole(false);
        Log::Clear();
        mData = QuorvaneTest::MakeTempDir("panel-data");
        Engine::EngineOptions o = QuorvaneTest::HeadlessGameOptions(mData, "Empty");
        o.width = 1080;
        o.height = 1920;
        engine = std::make_unique<Engine::EngineCore>(o);
        // Fixes the language before a panel is made, because the tests compare captions with their
        // English wording, such as "Next".
        I18n::Configure("Translations", "EN", false, std::vector<std::string>{"EN"});
        engine->Boot();
        // The canvas that a panel moves under when it starts. The quaternion is written w first,
        // so {1, 0, 0, 0} means no rotation.
        mCanvas = engine->Instantiate(
            nlohmann::json::parse(R"({"name": "Canvas", "layer": 5, "components": [{"type": "Canvas"}]})"), {0, 0, 0},
            {1, 0, 0, 0});
    }
    void TearDown() override {
        // The engine goes first, while the resources root and the data directory it was given are
        // still in place. The removal uses the error_code overload, so a file that cannot be
        // deleted does not throw out of the teardown.
        engine.reset();
        Engine::Resources::SetRoot({});
        std::error_code ec;
        std::filesystem::remove_all(mData, ec);
    }

    // Counts unscaled time, so the loop still ends when a test has set the time scale to 0. The
    // small allowance absorbs rounding in the summed steps: at 1/30 s a frame, 1.5 s is 45 frames,
    // and a sum that fell a hair short would otherwise cost a 46th.
    void Seconds(double s) {
        const double until = engine->unscaledTime() + s - 1e-6;
        while (engine->unscaledTime() < until) engine->Frame();
    }

    static CompletePanel& Shown() {
        CompletePanel* p = CompletePanel::Instance();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    // Takes the direct children in order, so index i is the i-th star made. Anything else parented
    // to StarsPanel would be counted as a star too.
    static std::vector<GameObject*> Stars(const CompletePanel& p) {
        std::vector<GameObject*> out;
        for (auto* t : p.StarsPanel->transform().children()) out.push_back(&t->gameObject());
        return out;
    }
    // A missing object or label gives "<no label>" instead of an empty string, so a check for ""
    // passes only when a label is there and really empty.
    static std::string Text(const Engine::Ref<GameObject>& go) {
        auto* label = go ? go->GetComponent<Engine::TextGraphic>() : nullptr;
        return label ? label->text() : "<no label>";
    }

    std::unique_ptr<Engine::EngineCore> engine;
    std::filesystem::path mData;
    // Owned by the engine, not by the fixture. The placement test destroys it and must not use it
    // afterwards.
    GameObject* mCanvas = nullptr;
};

TEST_F(CompletePanelTest, FiveStarsAreMadeWhateverTheCountAndTheFirstSAreLit) {
    struct Case {
        int s;
        int lit;
    };
    // Counts below 0 light none and counts above 5 light all five; the INT limits show that no
    // arithmetic on the count overflows. With s = 3, stars 0 to 2 are lit and 3 and 4 stay dark.
    for (const Case& c :
         {Case{0, 0}, Case{-1, 0}, Case{INT_MIN, 0}, Case{3, 3}, Case{5, 5}, Case{7, 5}, Case{INT_MAX, 5}}) {
        CompletePanel::Show();
        CompletePanel::ShowStars(c.s);
        // The fifth star comes 0.8 s after the call, which leaves 0.7 s for its animator to settle
        // in its state before it is read.
        Seconds(1.5);
        const auto stars = Stars(Shown());
        ASSERT_EQ(stars.size(), 5u) << "s = " << c.s;
        for (int i = 0; i < 5; ++i) {
            auto* animator = stars[i]->GetComponent<Engine::Animator>();
            ASSERT_NE(animator, nullptr);
            const bool lit = i < c.lit;
            EXPECT_EQ(animator->GetBool("light"), lit) << "s = " << c.s << ", star " << i;
            EXPECT_TRUE(animator->IsInState(lit ? "lit" : "dark")) << "s = " << c.s << ", star " << i;
        }
    }
    // One check covers all seven cases, since the log is cleared in SetUp and not between them.
    EXPECT_FALSE(Log::Contains("not declare")) << "the star template's controller has the bool \"light\"";
}

TEST_F(CompletePanelTest, StarsComeEveryFifthOfASecondOfGameTimeAndWaitWhileTheGameIsPaused) {
    CompletePanel::Show();
    const double t0 = engine->time();
    CompletePanel::ShowStars(3);
    std::vector<double> at;
    at.push_back(engine->time());  // the first star is made by the call itself
    ASSERT_EQ(Stars(Shown()).size(), 1u);
    // The time limit turns a missing star into a failed size check instead of an endless loop.
    while (at.size() < 5 && engine->time() < t0 + 3) {
        engine->Frame();
        // Notes the time once for each star that is new since the last frame. Two stars made in
        // one frame would get the same time and fail the spacing check below.
        for (size_t n = Stars(Shown()).size(); at.size() < n;) at.push_back(engine->time());
    }
    ASSERT_EQ(at.size(), 5u);
    const double frame = 1.0 / 30;  // the simulated clock's step
    // A gap of 0.2 s is six steps of 1/30 s, so the stars are due at frames 0, 6, 12, 18 and 24.
    // Half a frame of tolerance rejects a star that is even one frame early or late.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(at[i] - t0, 0.2 * i, frame / 2) << "star " << i;
    Seconds(1);
    EXPECT_EQ(Stars(Shown()).size(), 5u) << "never more than five";

    CompletePanel::Show();
    CompletePanel::ShowStars(5);
    ASSERT_EQ(Stars(Shown()).size(), 1u);
    // Stopped before any frame has run, so only the star made by the call itself exists. The four
    // that remain need 0.8 s of game time, which the single second after resuming covers.
    engine->timeScale(0);
    Seconds(2);
    EXPECT_EQ(Stars(Shown()).size(), 1u) << "no star while the time scale is 0";
    engine->timeScale(1);
    Seconds(1);
    EXPECT_EQ(Stars(Shown()).size(), 5u);
}

TEST_F(CompletePanelTest, AFailedRoundShowsItsTitleAndTheNextButtonOnly) {
    CompletePanel::Show();
    CompletePanel::ShowTitle("Mission failed");
    // Longer than five stars would take to appear, so one made late would still be caught by the
    // empty check.
    Seconds(1.5);
    CompletePanel& p = Shown();
    EXPECT_EQ(Text(p.Title), "Mission failed");
    EXPECT_FALSE(p.Subtitle->activeSelf());
    EXPECT_FALSE(p.NewRankPanel->activeSelf());
    EXPECT_TRUE(Stars(p).empty());
    // Asks for the whole chain of parents to be active, whereas activeSelf above reads only the
    // object's own flag.
    EXPECT_TRUE(p.NextButton->activeInHierarchy());
}

TEST_F(CompletePanelTest, ACompletedRoundShowsSubtitleStarsTitleAndTheNewRank) {
    // Stored before the panel is asked for the rank, because ShowNewRank takes no argument. With
    // 1600 points the box has to name the bronze rank.
    Storage::Instance().AddScore(1600);
    CompletePanel::Show();
    CompletePanel::ShowSubtitle("Perfect play!");
    CompletePanel::ShowStars(5);
    CompletePanel::ShowTitle("Well done!");
    CompletePanel::ShowNewRank();
    Seconds(2);
    CompletePanel& p = Shown();
    EXPECT_EQ(Text(p.Title), "Well done!");
    EXPECT_TRUE(p.Subtitle->activeInHierarchy());
    EXPECT_EQ(Text(p.Subtitle), "Perfect play!");
    EXPECT_EQ(Stars(p).size(), 5u);
    ASSERT_TRUE(p.NewRankPanel->activeInHierarchy());
    EXPECT_EQ(Text(p.NewRankName), "Bronze Pitcher");
    auto* picture = p.NewRankImage->GetComponent<Engine::Image>();
    ASSERT_TRUE(picture->sprite());
    // Loads the same path again and compares the results, so this relies on equal paths giving an
    // equal texture.
    EXPECT_EQ(picture->sprite()->texture, Engine::Texture::Load("Images/Ranks/bronze"));
    EXPECT_EQ(Text(Engine::Ref<GameObject>(&p.NextButton->transform().Find("Text")->gameObject())), "Next")
        << "the template's captions are translated";
}

TEST_F(CompletePanelTest, ThePanelMovesUnderTheScenesCanvasWhenItStartsKeepingItsLayoutAndTexts) {
    // A canvas that outlives scenes exists before the scene's own; the panel belongs to the scene's.
    GameObject* overlay = GameObject::Create("Overlay");
    overlay->AddComponent<Engine::Canvas>();
    Engine::SceneManager::DontDestroyOnLoad(overlay);
    // Leaves the overlay as the only canvas before the scene's own is made, so a panel that simply
    // took the first canvas would land under the wrong one.
    Engine::Destroy(*mCanvas);
    Seconds(0.1);
    GameObject* sceneCanvas = engine->Instantiate(
        nlohmann::json::parse(R"({"name": "Scene Canvas", "layer": 5, "components": [{"type": "Canvas"}]})"), {0, 0, 0},
        {1, 0, 0, 0});

    CompletePanel::Show();
    CompletePanel::ShowTitle("early");
    CompletePanel& p = Shown();
    auto* rect = p.GetComponent<Engine::RectTransform>();
    ASSERT_NE(rect, nullptr);
    // Read before the panel starts, because the change of parent is the step that could alter
    // them.
    const auto anchorMax = rect->anchorMax, size = rect->sizeDelta;
    EXPECT_EQ(p.transform().parent(), nullptr) << "placed when it starts, not before";
    // A single frame has to be enough for the panel to start and be placed.
    engine->Frame();
    EXPECT_EQ(p.transform().parent(), &sceneCanvas->transform());
    EXPECT_EQ(p.Canvas(), sceneCanvas->GetComponent<Engine::Canvas>());
    EXPECT_EQ(rect->anchorMax, anchorMax);
    EXPECT_EQ(rect->sizeDelta, size);
    EXPECT_EQ(p.transform().localPosition(), Engine::Vector3(0, 0, 0));
    EXPECT_EQ(Text(p.Title), "early");
}

TEST_F(CompletePanelTest, TwoShowsLeaveTwoPanelsAndLaterCallsReachTheSecond) {
    CompletePanel::Show();
    CompletePanel* first = CompletePanel::Instance();
    CompletePanel::Show();
    CompletePanel* second = CompletePanel::Instance();
    // The first panel still exists, so different pointers really do mean two objects and not a
    // reused address.
    ASSERT_NE(first, second);
    CompletePanel::ShowTitle("second");
    CompletePanel::ShowSubtitle("sub");
    CompletePanel::ShowStars(2);
    Seconds(1.5);
    EXPECT_EQ(Engine::FindObjectsOfType<CompletePanel>().size(), 2u);
    EXPECT_EQ(first->transform().parent(), &mCanvas->transform());
    EXPECT_EQ(Text(first->Title), "");
    EXPECT_FALSE(first->Subtitle->activeSelf());
    EXPECT_TRUE(Stars(*first).empty());
    EXPECT_EQ(Text(second->Title), "second");
    EXPECT_TRUE(second->Subtitle->activeSelf());
    // ShowStars(2) still makes five stars; the count only decides how many are lit.
    EXPECT_EQ(Stars(*second).size(), 5u);
}

TEST_F(CompletePanelTest, TheLeaderboardButtonFollowsTheSignInStateAtOpening) {
    for (bool signedIn : {true, false}) {
        // A static flag, not part of the panel, so a test that depends on it sets it before
        // calling Show.
        GooglePlayGamesManager::IsConnectedToGooglePlay = signedIn;
        CompletePanel::Show();
        CompletePanel& p = Shown();
        EXPECT_EQ(p.LeaderboardButton->activeSelf(), signedIn) << "signed in " << signedIn;
        GooglePlayGamesManager::IsConnectedToGooglePlay = !signedIn;
        Seconds(0.5);
        EXPECT_EQ(p.LeaderboardButton->activeSelf(), signedIn) << "a later change does not move the button";
    }
    // The button's action itself asks again: signed out, it does nothing.
    for (bool signedIn : {false, true}) {
        GooglePlayGamesManager::IsConnectedToGooglePlay = signedIn;
        CompletePanel::Show();
        Seconds(0.5);
        // Called on the component itself, because the panel has hidden this button when signed out
        // and no tap could land on it. Signed out runs first, as a leaderboard left open by the
        // other case would spoil its check.
        Shown().LeaderboardButton->GetComponent<Engine::Button>()->Click();
        auto* overlay = Engine::GameServicesClient::Overlay();
        EXPECT_EQ(overlay && overlay->IsOpen(), signedIn) << "signed in " << signedIn;
    }
}

// Opened over the panel, the leaderboard is drawn over it and takes every pointer: a tap where
// Quit is closes the leaderboard and does not reach Quit; opened again, its own button closes it.
TEST_F(CompletePanelTest, TheLeaderboardCoversThePanelAndTakesItsTaps) {
    GooglePlayGamesManager::IsConnectedToGooglePlay = true;
    GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    CompletePanel::Show();
    Seconds(1);
    GameObject* quit = GameObject::Find("Quit Button");
    ASSERT_NE(quit, nullptr);
    auto* quitButton = quit->GetComponent<Engine::Button>();
    // Empties the bindings that came with the template, while the handler added to clicked below
    // still counts each click.
    quitButton->onClick.clear();  // a quit would end this process
    int quits = 0;
    quitButton->clicked += [&] { ++quits; };
    auto centre = [](const GameObject& go) {
        const auto r = Engine::UiSystem::ScreenRectOf(go);
        EXPECT_TRUE(r) << go.name();
        return r ? Engine::Vector2(r->x + r->width / 2, r->y + r->height / 2) : Engine::Vector2(0, 0);
    };
    // Times in the script are absolute unscaled times. At 10 s the press falls at 10.05 and the
    // release at 10.15, and the frames run on to 10.3, which leaves 0.15 s for the reaction.
    auto tap = [&](Engine::Vector2 at) {
        const std::string p = std::to_string(at.x) + " " + std::to_string(at.y);
        const double t = engine->unscaledTime() + 0.05;
        ASSERT_TRUE(Engine::ScriptedInput::Load(
            std::to_string(t) + " press " + p + "\n" + std::to_string(t + 0.1) + " release " + p, "test"));
        Seconds(0.3);
    };
    // Measured while the panel is uncovered, then used for every later tap at Quit, so all of them
    // hit the same spot.
    const Engine::Vector2 quitAt = centre(*quit);

    Shown().LeaderboardButton->GetComponent<Engine::Button>()->Click();
    auto* overlay = Engine::GameServicesClient::Overlay();
    ASSERT_NE(overlay, nullptr);
    Seconds(0.8);  // in place
    const auto hits = Engine::UiSystem::Raycast(quitAt);
    ASSERT_FALSE(hits.empty());
    EXPECT_TRUE(hits.front().gameObject->transform().IsChildOf(&overlay->view()->transform()))
        << "the topmost element where Quit is belongs to the leaderboard, not \"" << hits.front().gameObject->name()
        << "\"";
    tap(quitAt);
    EXPECT_EQ(quits, 0) << "the tap did not reach the panel";
    EXPECT_EQ(Engine::GameServicesClient::Overlay(), nullptr) << "it closed the leaderboard";

    Shown().LeaderboardButton->GetComponent<Engine::Button>()->Click();
    // Fetched again, since the earlier pointer belongs to the leaderboard that has just closed.
    overlay = Engine::GameServicesClient::Overlay();
    ASSERT_NE(overlay, nullptr);
    Seconds(0.8);
    Engine::Transform* close = overlay->view()->transform().Find("Panel/Close");
    ASSERT_NE(close, nullptr);
    tap(centre(close->gameObject()));
    EXPECT_EQ(Engine::GameServicesClient::Overlay(), nullptr) << "its button closed it";
    EXPECT_EQ(quits, 0);
    Engine::ScriptedInput::Clear();

    // Closed, the panel takes taps again.
    tap(quitAt);
    // Exactly one click also shows that the zeros above came from the leaderboard taking the taps,
    // and not from a wrong position or a dead button.
    EXPECT_EQ(quits, 1);
    Engine::ScriptedInput::Clear();
}

TEST_F(CompletePanelTest, TheNextButtonStartsTheNextRound) {
    CompletePanel::Show();
    Seconds(0.5);
    Shown().NextButton->GetComponent<Engine::Button>()->Click();
    Seconds(0.5);
    // The new data directory holds no record of the tutorial having been shown, so Next leads to
    // Demo and not to a round.
    EXPECT_TRUE(Log::Contains("Start loading scene Demo")) << "the tutorial until it has been shown once";
}

// The child's exit code carries the result: Run returns 0 frames once the quit has taken hold,
// giving code 0, while 2 frames would give 12. Leaving through std::_Exit skips TearDown, so the
// child does not delete the directory the parent still uses.
TEST_F(CompletePanelTest, TheQuitButtonEndsTheGamesLoop) {
    CompletePanel::Show();
    Seconds(0.5);
    GameObject* quit = GameObject::Find("Quit Button");
    ASSERT_NE(quit, nullptr);
    ASSERT_TRUE(quit->activeInHierarchy());
    // A quit is for the whole process and cannot be taken back, so it happens in a child process.
    EXPECT_EXIT(
        {
            quit->GetComponent<Engine::Button>()->Click();
            const int frames = engine->Run(300);
            std::_Exit(frames == 0 ? 0 : 10 + frames);
        },
        ::testing::ExitedWithCode(0), "");
    // A process that had quit would return 0 here, as the child does.
    EXPECT_EQ(engine->Run(3), 3) << "this process did not quit";
}

TEST_F(CompletePanelTest, CallsWithoutAPanelDoNothing) {
    EXPECT_EQ(CompletePanel::Instance(), nullptr) << "a new engine addresses no panel";
    // Compared after a full second, so that objects made late, as stars are, would show up as
    // well.
    const size_t objects = engine->ObjectCount();
    Log::Clear();
    CompletePanel::ShowTitle("t");
    CompletePanel::ShowSubtitle("s");
    CompletePanel::ShowNewRank();
    CompletePanel::ShowStars(3);
    Seconds(1);
    EXPECT_EQ(engine->ObjectCount(), objects);
    EXPECT_TRUE(Log::Lines().empty());

    // A panel that went with its scene is no longer addressed.
    CompletePanel::Show();
    engine->LoadScene("Empty");
    Seconds(0.2);
    EXPECT_EQ(CompletePanel::Instance(), nullptr);
    // Counted anew, because loading the scene has itself changed the number of objects.
    const size_t after = engine->ObjectCount();
    CompletePanel::ShowStars(5);
    Seconds(1.5);
    EXPECT_EQ(engine->ObjectCount(), after);
}

}  // namespace
