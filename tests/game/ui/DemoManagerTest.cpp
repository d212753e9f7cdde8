// The tutorial scene, headless over the game's own resources and start-up: its three lessons
// driven by scripted swipes and holds on the charged fruit, the reactions to each throw, the
// holder of the last lesson and the end of the tutorial.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SceneFlowFixture.h"
#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/input/ScriptedInput.h"
#include "platform/json/JsonBinary.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextGraphic.h"
#include "platform/ui/UiSystem.h"
#include "play/HolderManager.h"
#include "play/TargetManager.h"
#include "play/Throwable.h"
#include "play/Thrower.h"
#include "services/I18n.h"
#include "services/SoundManager.h"
#include "services/Storage.h"
#include "ui/DemoManager.h"
#include "ui/Helper.h"

namespace {

using namespace Quorvane;
using namespace Quorvane::Engine;
using Stage = DemoManager::Stage;

class DemoLessons : public QuorvaneTest::GameRun {
protected:
    struct Throw {
        double at;
        float speed;
        bool crazy;
    };

    void SetUp() override {
        GameRun::SetUp();
        Boot();
        ASSERT_TRUE(ReachScene("Intro"));
        ASSERT_NO_FATAL_FAILURE(OpenDemo());
    }

    // A fresh tutorial scene, its behaviours started; `beforeStart` sees its manager first.
    void OpenDemo(const std::function<void(DemoManager&)>& beforeStart = {}) {
        const Ref<DemoManager> previous(demo);
        GameManager::StartDemo();
        ASSERT_TRUE(RunUntil([&] { return InScene("Demo") && !previous && FindObjectOfType<DemoManager>(); }));
        demo = FindObjectOfType<DemoManager>();
        if (beforeStart) beforeStart(*demo);
        Run(0.1);
        GameObject* go = GameObject::Find("Thrower");
        ASSERT_NE(go, nullptr);
        thrower = go->GetComponent<Thrower>();
        ASSERT_NE(thrower, nullptr);
        throws.clear();
        thrower->onThrowWithData().Subscribe([this](Vector3, float speed, bool crazy) {
            throws.push_back({engine->time(), speed, crazy});
        });
    }

    // Where the charged fruit is on the screen, in whole pixels.
    Vector2 FruitOnScreen() const {
        EXPECT_TRUE(thrower->IsCharged());
        if (!thrower->IsCharged()) return {540, 420};
        const Vector3 p = Camera::main()->WorldToScreenPoint(thrower->Charged->transform().position());
        return {std::round(p.x), std::round(p.y)};
    }
    static std::string Num(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.4f", v);
        return buf;
    }
    static std::string Point(Vector2 p) { return Num(p.x) + " " + Num(p.y); }

    // A swipe that starts on the fruit and goes straight up by `speed` of the screen's height, then
    // frames until the thrower has thrown.
    void SwipeUp(float speed) {
        const Vector2 from = FruitOnScreen();
        const Vector2 to{from.x, from.y + speed * 1920.f};
        const double at = engine->unscaledTime() + 0.1;
        ASSERT_TRUE(ScriptedInput::Load(Num(at) + " swipe " + Point(from) + " " + Point(to) + " 0.15", "test"));
        ASSERT_NO_FATAL_FAILURE(WaitForThrow());
    }
    // Press on the fruit, keep still for `hold` seconds, then swipe up and let go.
    void HoldAndSwipe(float hold, float speed) {
        const Vector2 from = FruitOnScreen();
        const double at = engine->unscaledTime() + 0.1;
        const std::string script = Num(at) + " press " + Point(from) + "\n" +                          //
                                   Num(at + hold) + " move " + Point({from.x, from.y + 100}) + "\n" +  //
                                   Num(at + hold + 0.1) + " release " + Point({from.x, from.y + speed * 1920.f});
        ASSERT_TRUE(ScriptedInput::Load(script, "test"));
        ASSERT_NO_FATAL_FAILURE(WaitForThrow());
    }
    void WaitForThrow() {
        const size_t before = throws.size();
        ASSERT_TRUE(RunUntil([&] { return throws.size() > before; }, 3)) << "no throw";
    }
    // Frames until `seconds` of game time after the last throw.
    void RunToAfterThrow(double seconds) {
        ASSERT_FALSE(throws.empty());
        const double until = throws.back().at + seconds;
        while (engine->time() < until - 1e-6) engine->Frame();
    }

    std::string Title() const { return demo->TitleText() ? demo->TitleText()->text() : "<no title>"; }
    std::string Hint() const { return demo->AnimationText() ? demo->AnimationText()->text() : "<no hint>"; }
    static std::string Tr(const std::string& key, const I18n::Args& args = {}) {
        return I18n::Instance().Tr(key, args);
    }
    std::string ChargedKey() const {
        if (!thrower->IsCharged() || !thrower->Charged->fruit()) return "";
        return thrower->Charged->fruit()->Key().value_or("?");
    }
    bool Visible(const char* object) const {
        GameObject* go = GameObject::Find(object);  // active objects only
        return go != nullptr;
    }
    static bool Playing(const std::string& sound) {
        auto& players = SoundManager::Instance()->Players;
        auto it = players.find(sound);
        return it != players.end() && it->second && it->second->isPlaying();
    }

    // Through the first two lessons: a strong throw, then a crazy banana, until the holder is placed
    // and the orange is charged.
    void ReachKnockDownLesson() {
        ASSERT_NO_FATAL_FAILURE(SwipeUp(0.5f));
        ASSERT_NO_FATAL_FAILURE(RunToAfterThrow(3.05));
        ASSERT_EQ(demo->stage(), Stage::TapForCrazyMode);
        ASSERT_NO_FATAL_FAILURE(HoldAndSwipe(0.7f, 0.4f));
        ASSERT_TRUE(throws.back().crazy);
        ASSERT_NO_FATAL_FAILURE(RunToAfterThrow(5.05));
        ASSERT_EQ(demo->stage(), Stage::KikItDown);
        ASSERT_EQ(ChargedKey(), "orange");
        holder = Ref<HolderManager>(FindObjectOfType<HolderManager>());
        ASSERT_TRUE(holder);
        downed = holder->downed;
        ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(holder->targetManager); }, 2)) << "no target on the holder";
        Run(0.5);  // the target settles
    }
    // Pushes the holder's target off it and frames until the holder reports.
    void KnockTargetOff() {
        ASSERT_TRUE(holder && holder->targetManager);
        holder->targetManager->GetComponent<Rigidbody>()->AddForce(Vector3(2.5f, 0.6f, 0), ForceMode::VelocityChange);
        ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(downed); }, 3)) << "the target did not fall";
    }

    DemoManager* demo = nullptr;
    Thrower* thrower = nullptr;
    Ref<HolderManager> holder;
    HolderManager::Flag downed;  // the holder's, readable after it has gone
    std::vector<Throw> throws;
};

// At the start: the first lesson's hint, which names the apple, and a charged apple that a hold
// cannot make crazy yet.
TEST_F(DemoLessons, TheFirstLessonShowsTheSwipeHintForTheApple) {
    EXPECT_EQ(demo->stage(), Stage::SwipeToThrow);
    EXPECT_EQ(Hint(), Tr("touch and swipe up", {"apple"}));
    EXPECT_NE(Hint().find("apple"), std::string::npos) << Hint();
    EXPECT_TRUE(Visible("Swipe Hint"));
    EXPECT_FALSE(Visible("Hold Hint"));
    EXPECT_FALSE(Visible("Play Button"));
    EXPECT_EQ(ChargedKey(), "apple");
    EXPECT_FALSE(thrower->AutoRecharge());
    EXPECT_TRUE(Playing("soundloop"));
    EXPECT_TRUE(Log::Contains("ThrowManager activated"));

    ASSERT_NO_FATAL_FAILURE(HoldAndSwipe(0.8f, 0.1f));
    EXPECT_FALSE(throws.back().crazy) << "crazy fruits come with the second lesson";
}

// The hints' hand and ring sit on the charged fruit, in both lessons that have them.
TEST_F(DemoLessons, TheHintsPointAtTheChargedFruit) {
    auto spotOf = [](const char* hint) -> std::optional<Vector2> {
        GameObject* go = GameObject::Find(hint);
        if (!go) return std::nullopt;
        for (Transform* child : go->transform().children())
            if (child->gameObject().name() == "Fruit Spot") {
                auto r = UiSystem::ScreenRectOf(child->gameObject());
                if (r) return Vector2(r->x + r->width / 2, r->y + r->height / 2);
            }
        return std::nullopt;
    };
    for (const char* hint : {"Swipe Hint", "Hold Hint"}) {
        SCOPED_TRACE(hint);
        const auto spot = spotOf(hint);
        ASSERT_TRUE(spot) << "no fruit spot laid out";
        const Vector2 fruit = FruitOnScreen();
        EXPECT_NEAR(spot->x, fruit.x, 20.f);
        EXPECT_NEAR(spot->y, fruit.y, 20.f);
        if (demo->stage() == Stage::SwipeToThrow) {
            ASSERT_NO_FATAL_FAILURE(SwipeUp(0.5f));
            ASSERT_NO_FATAL_FAILURE(RunToAfterThrow(3.05));
        }
    }
}

// The swipe the first hint's hand shows is the one the last lesson's target needs: at least the
// strength that passes the first lesson, about as long as the orange's distance to the target on
// the screen, and a swipe of that length from the orange at the target knocks it down.
TEST_F(DemoLessons, TheSwipeHintShowsTheSwipeTheTargetNeeds) {
    GameObject* hand = GameObject::Find("Hand");
    ASSERT_NE(hand, nullptr);
    const float fruitX = FruitOnScreen().x;
    const Vector2 pivot = hand->GetComponent<RectTransform>()->pivot;
    float low = 1e9f, high = -1e9f;  // the fingertip while it moves straight up
    for (double until = engine->time() + 2; engine->time() < until;) {
        engine->Frame();
        if (auto r = UiSystem::ScreenRectOf(*hand); r && std::fabs(r->x + r->width * pivot.x - fruitX) < 0.5f) {
            low = std::min(low, r->y + r->height * pivot.y);
            high = std::max(high, r->y + r->height * pivot.y);
        }
    }
    const float shown = high - low;
    EXPECT_GE(shown, DemoManager::kStrongEnough * 1920.f) << "the hint shows a throw the lesson takes";

    ASSERT_NO_FATAL_FAILURE(ReachKnockDownLesson());
    ASSERT_TRUE(holder && holder->targetManager);
    const Vector2 from = FruitOnScreen();
    const Vector3 p = Camera::main()->WorldToScreenPoint(Helper::DrawnMiddle(holder->targetManager->gameObject()));
    const Vector2 heading = glm::normalize(Vector2(p.x, p.y) - from);
    EXPECT_NEAR(shown, glm::length(Vector2(p.x, p.y) - from), 0.1f * shown) << "shown " << shown;
    const double at = engine->unscaledTime() + 0.1;
    ASSERT_TRUE(
        ScriptedInput::Load(Num(at) + " swipe " + Point(from) + " " + Point(from + heading * shown) + " 0.2", "test"));
    EXPECT_TRUE(RunUntil([&] { return static_cast<bool>(downed); }, 4)) << "the shown swipe missed";
}

// A weak first throw: two seconds later the title asks for a harder one, a second after that the
// apple is back, and the lesson stays.
TEST_F(DemoLessons, AWeakThrowAsksForAHarderOneAndTheAppleComesBack) {
    const std::string before = Title();
    ASSERT_NO_FATAL_FAILURE(SwipeUp(0.2f));
    EXPECT_NEAR(throws.back().speed, 0.2f, 1e-4f);
    EXPECT_FALSE(thrower->IsCharged());

    RunToAfterThrow(1.9);
    EXPECT_EQ(Title(), before);
    RunToAfterThrow(2.05);
    EXPECT_EQ(Title(), Tr("throw harder"));
    EXPECT_EQ(demo->stage(), Stage::SwipeToThrow);
    EXPECT_TRUE(Visible("Swipe Hint"));

    RunToAfterThrow(2.95);
    EXPECT_FALSE(thrower->IsCharged());
    RunToAfterThrow(3.05);
    EXPECT_EQ(ChargedKey(), "apple");
    EXPECT_EQ(demo->stage(), Stage::SwipeToThrow);
}

// A quarter of the screen's height is strong enough; anything less is not.
TEST_F(DemoLessons, AQuarterOfTheScreenIsStrongEnoughToMoveOn) {
    struct Case {
        float pixels;  // of the 1920 the screen is high
        bool movesOn;
    };
    const std::vector<Case> cases = {{384, false}, {479, false}, {480, true}, {1300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        ASSERT_NO_FATAL_FAILURE(OpenDemo());
        ASSERT_NO_FATAL_FAILURE(SwipeUp(c.pixels / 1920.f));
        EXPECT_EQ(throws.back().speed, c.pixels / 1920.f);
        RunToAfterThrow(2.05);
        if (!c.movesOn) {
            EXPECT_EQ(demo->stage(), Stage::SwipeToThrow);
            EXPECT_EQ(Title(), Tr("throw harder"));
            continue;
        }
        EXPECT_EQ(demo->stage(), Stage::TapForCrazyMode);
        EXPECT_EQ(Title(), Tr("try crazy fruits"));
        EXPECT_EQ(Hint(), Tr("touch and hold", {"banana"}));
        EXPECT_FALSE(Visible("Swipe Hint"));
        EXPECT_TRUE(Visible("Hold Hint"));
        ASSERT_TRUE(thrower->fruit());
        EXPECT_EQ(thrower->fruit()->Key(), "banana");
        RunToAfterThrow(3.05);
        EXPECT_EQ(ChargedKey(), "banana");
    }
}

// The crazy-fruit lesson: a plain throw is told to hold longer and the banana comes back; a crazy
// one is praised, and two seconds later the holder stands straight ahead with the orange next.
TEST_F(DemoLessons, TheCrazyFruitLessonWantsAHeldBanana) {
    ASSERT_NO_FATAL_FAILURE(SwipeUp(0.5f));
    RunToAfterThrow(3.05);
    ASSERT_EQ(demo->stage(), Stage::TapForCrazyMode);

    ASSERT_NO_FATAL_FAILURE(HoldAndSwipe(0.3f, 0.4f));  // let go too soon
    EXPECT_FALSE(throws.back().crazy);
    RunToAfterThrow(2.05);
    EXPECT_EQ(Title(), Tr("hold longer"));
    EXPECT_EQ(demo->stage(), Stage::TapForCrazyMode);
    EXPECT_TRUE(Visible("Hold Hint"));
    RunToAfterThrow(3.05);
    EXPECT_EQ(ChargedKey(), "banana");

    ASSERT_NO_FATAL_FAILURE(HoldAndSwipe(0.7f, 0.4f));
    EXPECT_TRUE(throws.back().crazy);
    RunToAfterThrow(2.05);
    EXPECT_EQ(Title(), Tr("explosive banana"));
    EXPECT_FALSE(Visible("Hold Hint"));
    EXPECT_EQ(demo->stage(), Stage::TapForCrazyMode);
    EXPECT_EQ(FindObjectOfType<HolderManager>(), nullptr);

    RunToAfterThrow(4.05);
    EXPECT_EQ(demo->stage(), Stage::KikItDown);
    EXPECT_EQ(Title(), Tr("try to kik down"));
    EXPECT_FALSE(Visible("Swipe Hint"));
    EXPECT_FALSE(Visible("Hold Hint"));
    EXPECT_EQ(demo->AnimationText(), nullptr);
    auto holders = FindObjectsOfType<HolderManager>();
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_TRUE(holders[0]->levitate);
    ASSERT_TRUE(thrower->fruit());
    EXPECT_EQ(thrower->fruit()->Key(), "orange");
    EXPECT_FALSE(thrower->IsCharged());

    RunToAfterThrow(5.05);
    EXPECT_EQ(ChargedKey(), "orange");
    Run(0.5);  // the holder has risen into place
    const Vector3 at = holders[0]->transform().position();
    EXPECT_NEAR(at.x, 0.f, 1e-4f);
    EXPECT_NEAR(at.y, DemoManager::kHolderPosition.y, 0.1f) << "levitating a little";
    EXPECT_NEAR(at.z, DemoManager::kHolderPosition.z, 1e-4f);
}

// Knocking the target down ends the tutorial: "yeah" plays, the loop stops, the title praises,
// the play button shows, and the flag is stored so that Play opens a round.
TEST_F(DemoLessons, KnockingTheTargetDownCompletesTheTutorial) {
    ASSERT_NO_FATAL_FAILURE(ReachKnockDownLesson());
    EXPECT_TRUE(Playing("soundloop"));
    EXPECT_FALSE(Storage::Instance().TrainingShown());
    ASSERT_NO_FATAL_FAILURE(KnockTargetOff());

    EXPECT_EQ(demo->stage(), Stage::Complete);
    EXPECT_EQ(Title(), Tr("well done"));
    EXPECT_TRUE(Playing("yeah"));
    EXPECT_FALSE(Playing("soundloop"));
    EXPECT_EQ(SoundManager::Instance()->Players.count("soundloop"), 0u);
    EXPECT_TRUE(Visible("Play Button"));
    EXPECT_FALSE(Visible("Swipe Hint"));
    EXPECT_FALSE(Visible("Hold Hint"));
    EXPECT_FALSE(thrower->IsCharged());
    EXPECT_TRUE(Log::Contains("Uncharge"));

    EXPECT_TRUE(Storage::Instance().TrainingShown());
    std::ifstream in(Storage::Instance().FileName(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto decoded = JsonBinary::Decode(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.message;
    EXPECT_EQ(decoded.node["demo"].Text(), "true");

    Click("Play Button");
    EXPECT_TRUE(ReachScene("Game", 3));
}

// After the last lesson no fruit comes back, whether the target falls before a throw's reaction
// has looked at the stage, after it (its recharge still to come), or after the next fruit was
// charged (that fruit drops).
TEST_F(DemoLessons, NoFruitComesBackOnceTheTutorialIsOver) {
    struct Case {
        double fallAfterThrow;  // seconds
        bool chargedAtTheFall;
    };
    const std::vector<Case> cases = {{1.0, false}, {2.5, false}, {3.5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fallAfterThrow);
        if (demo->stage() != Stage::SwipeToThrow) {
            ASSERT_NO_FATAL_FAILURE(OpenDemo());
        }
        ASSERT_NO_FATAL_FAILURE(ReachKnockDownLesson());
        ASSERT_NO_FATAL_FAILURE(SwipeUp(0.05f));  // falls short of the holder
        RunToAfterThrow(c.fallAfterThrow);
        EXPECT_EQ(thrower->IsCharged(), c.chargedAtTheFall);
        Ref<Throwable> charged = thrower->Charged;
        Log::Clear();
        ASSERT_NO_FATAL_FAILURE(KnockTargetOff());
        EXPECT_EQ(demo->stage(), Stage::Complete);
        const size_t fruitsAtTheEnd = FindObjectsOfType<Throwable>().size();

        RunToAfterThrow(6);
        EXPECT_FALSE(thrower->IsCharged());
        EXPECT_EQ(Log::Count("Drop"), c.chargedAtTheFall ? 1 : 0);
        EXPECT_EQ(Log::Count("Prevent recharge"), c.chargedAtTheFall ? 0 : 1);
        if (charged) {
            EXPECT_TRUE(charged->Rigidbody()->useGravity()) << "the charged fruit falls";
        }
        EXPECT_EQ(FindObjectsOfType<Throwable>().size(), fruitsAtTheEnd) << "a fruit was made after the end";
    }
}

// A scene whose title has no label says so once; the lessons run all the same.
TEST_F(DemoLessons, WithoutATitleLabelTheLessonsStillRun) {
    Log::Clear();
    ASSERT_NO_FATAL_FAILURE(OpenDemo([](DemoManager& fresh) { fresh.Title = nullptr; }));
    EXPECT_EQ(Log::Count("DemoManager: Title has no label; the tutorial's messages will not show"), 1);
    ASSERT_NO_FATAL_FAILURE(SwipeUp(0.2f));
    RunToAfterThrow(3.05);
    EXPECT_EQ(ChargedKey(), "apple");
    ASSERT_NO_FATAL_FAILURE(SwipeUp(0.5f));
    RunToAfterThrow(2.05);
    EXPECT_EQ(demo->stage(), Stage::TapForCrazyMode);
    EXPECT_EQ(Log::Count("DemoManager: Title has no label; the tutorial's messages will not show"), 1);
}

// The tutorial is played in the round's world: the same light and ground, and the round's camera
// lens (field of view, pitch, heading), so the fruit and the play area look as they will in the
// game. Only the camera's place differs: it stands a step further back and higher, so that the
// tutorial's holder, at the front of the play area, shows where the swipe reaching it ends.
TEST(DemoScene, SharesTheRoundsLightGroundAndCameraLens) {
    auto objects = [](const std::string& scene) {
        std::ifstream in(std::string(QUORVANE_SOURCE_RESOURCES) + "/Scenes/" + scene + ".json");
        return nlohmann::json::parse(in, nullptr, false)["objects"];
    };
    const auto demo = objects("Demo"), game = objects("Game");
    auto named = [](const nlohmann::json& list, const std::string& name) {
        for (const auto& o : list)
            if (o.value("name", "") == name) return o;
        return nlohmann::json();
    };
    for (const char* name : {"Sun", "Ground"}) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(named(game, name).is_null());
        EXPECT_EQ(named(demo, name), named(game, name));
    }
    const auto demoCamera = named(demo, "Main Camera"), gameCamera = named(game, "Main Camera");
    ASSERT_FALSE(gameCamera.is_null());
    EXPECT_EQ(demoCamera["components"], gameCamera["components"]);
    EXPECT_EQ(demoCamera["rotation"], gameCamera["rotation"]);
    const auto at = [](const nlohmann::json& o) {
        return Vector3(o["position"][0].get<float>(), o["position"][1].get<float>(), o["position"][2].get<float>());
    };
    const Vector3 back = at(demoCamera) - at(gameCamera);
    EXPECT_FLOAT_EQ(back.x, 0.f);
    EXPECT_LT(back.z, 0.f) << "further back";
    EXPECT_GT(back.y, 0.f) << "and higher";
    EXPECT_LT(glm::length(back), 1.f) << "a step back, not another view";
}

}  // namespace
