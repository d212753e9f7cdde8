// A new player's whole first run, headless from an empty data folder: the intro, Play, the tutorial
// done by scripted gestures aimed where its hints point, Play again, one round; then the store file
// byte for byte.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SceneFlowFixture.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/UiSystem.h"
#include "play/HolderManager.h"
#include "play/PlayManager.h"
#include "play/TargetManager.h"
#include "play/Throwable.h"
#include "play/Thrower.h"
#include "services/Storage.h"
#include "ui/DemoManager.h"
#include "ui/Helper.h"

namespace {

using namespace Quorvane;
using namespace Quorvane::Engine;

// The store's encoding written out by hand: an object of (key, tagged value) pairs.
class StoreBytes {
public:
    StoreBytes& Bool(const std::string& key, bool v) {
        Key(key);
        mMembers.push_back(6);
        mMembers.push_back(v ? 1 : 0);
        ++mCount;
        return *this;
    }
    StoreBytes& Int(const std::string& key, std::int32_t v) {
        Key(key);
        mMembers.push_back(4);
        for (int i = 0; i < 4; ++i)
            mMembers.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        ++mCount;
        return *this;
    }
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out = {2};
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(mCount >> (8 * i)));
        out.insert(out.end(), mMembers.begin(), mMembers.end());
        return out;
    }

private:
    void Key(const std::string& key) {
        mMembers.push_back(static_cast<std::uint8_t>(key.size()));  // short keys: one length byte
        mMembers.insert(mMembers.end(), key.begin(), key.end());
    }
    std::vector<std::uint8_t> mMembers;
    std::uint32_t mCount = 0;
};

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    char buf[4];
    for (auto b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    return out;
}

class FirstRun : public QuorvaneTest::GameRun {
protected:
    std::vector<std::uint8_t> StoreFile() const {
        std::ifstream in(mData / "store.dat", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Where a hint's hand and ring sit on the screen, as the player sees it.
    static std::optional<Vector2> HintSpot(const std::string& hint) {
        GameObject* go = GameObject::Find(hint);
        if (!go) return std::nullopt;
        for (Transform* child : go->transform().children())
            if (child->gameObject().name() == "Fruit Spot")
                if (auto r = UiSystem::ScreenRectOf(child->gameObject()))
                    return Vector2(std::round(r->x + r->width / 2), std::round(r->y + r->height / 2));
        return std::nullopt;
    }
    // The charged fruit of the scene's thrower, on the screen; none while nothing is charged.
    static std::optional<Vector2> ChargedFruit() {
        GameObject* go = GameObject::Find("Thrower");
        Thrower* t = go ? go->GetComponent<Thrower>() : nullptr;
        if (!t || !t->IsCharged()) return std::nullopt;
        const Vector3 p = Camera::main()->WorldToScreenPoint(t->Charged->transform().position());
        return Vector2(std::round(p.x), std::round(p.y));
    }

    static std::string Num(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.4f", v);
        return buf;
    }
    static std::string At(Vector2 p) { return Num(p.x) + " " + Num(p.y); }

    // The middle of the target on the tutorial's holder, on the screen; none while there is none.
    static std::optional<Vector2> TargetOnScreen() {
        auto* holder = FindObjectOfType<HolderManager>();
        if (!holder || !holder->targetManager) return std::nullopt;
        const Vector3 p = Camera::main()->WorldToScreenPoint(Helper::DrawnMiddle(holder->targetManager->gameObject()));
        return Vector2(std::round(p.x), std::round(p.y));
    }

    // Scripted gestures starting a tenth of a second from now.
    void Swipe(Vector2 from, float height) { SwipeTo(from, {from.x, from.y + height}); }
    void SwipeTo(Vector2 from, Vector2 to) {
        const double t = engine->unscaledTime() + 0.1;
        ASSERT_TRUE(ScriptedInput::Load(Num(t) + " swipe " + At(from) + " " + At(to) + " 0.2", "first run"));
    }
    void HoldThenSwipe(Vector2 from, float hold, float height) {
        const double t = engine->unscaledTime() + 0.1;
        ASSERT_TRUE(ScriptedInput::Load(Num(t) + " press " + At(from) + "\n" +                                     //
                                            Num(t + hold) + " move " + At({from.x, from.y + height / 3}) + "\n" +  //
                                            Num(t + hold + 0.15) + " release " + At({from.x, from.y + height}),
                                        "first run"));
    }
    void Tap(Vector2 at) {
        const double t = engine->unscaledTime() + 0.1;
        ASSERT_TRUE(
            ScriptedInput::Load(Num(t) + " press " + At(at) + "\n" + Num(t + 0.1) + " release " + At(at), "first run"));
    }
    bool Visible(const std::string& object) const { return GameObject::Find(object) != nullptr; }
    DemoManager::Stage Stage() const {
        auto* demo = FindObjectOfType<DemoManager>();
        return demo ? demo->stage() : DemoManager::Stage::SwipeToThrow;
    }
};

TEST_F(FirstRun, ANewPlayerLearnsThenPlaysARound) {
    using S = DemoManager::Stage;
    ASSERT_FALSE(std::filesystem::exists(mData / "store.dat"));
    Boot();
    ASSERT_TRUE(ReachScene("Intro"));
    Click("Play Button");
    ASSERT_TRUE(ReachScene("Demo", 3)) << "a new player goes to the tutorial first";
    EXPECT_FALSE(std::filesystem::exists(mData / "store.dat")) << "nothing stored yet";

    // First lesson: swipe up from where the hand points, half the screen's height.
    ASSERT_TRUE(RunUntil([&] { return HintSpot("Swipe Hint") && ChargedFruit(); }, 2));
    ASSERT_NO_FATAL_FAILURE(Swipe(*HintSpot("Swipe Hint"), 960));
    ASSERT_TRUE(RunUntil([&] { return Stage() == S::TapForCrazyMode; }, 4));

    // Second lesson: press where the ring grows, keep still until the banana glows, swipe up.
    ASSERT_TRUE(RunUntil([&] { return HintSpot("Hold Hint") && ChargedFruit(); }, 2));
    ASSERT_NO_FATAL_FAILURE(HoldThenSwipe(*HintSpot("Hold Hint"), 0.8f, 770));
    ASSERT_TRUE(RunUntil([&] { return Stage() == S::KikItDown; }, 6));

    // Last lesson: a swipe from the orange to the target, again if it misses (the holder bobs).
    for (int attempt = 0; attempt < 4 && Stage() != S::Complete; ++attempt) {
        ASSERT_TRUE(RunUntil([&] { return (ChargedFruit() && TargetOnScreen()) || Stage() == S::Complete; }, 4));
        if (Stage() == S::Complete) break;
        ASSERT_NO_FATAL_FAILURE(SwipeTo(*ChargedFruit(), *TargetOnScreen()));
        RunUntil([&] { return Stage() == S::Complete; }, 3.5);
    }
    ASSERT_EQ(Stage(), S::Complete) << "the target never fell";
    EXPECT_EQ(StoreFile(), StoreBytes().Bool("demo", true).bytes()) << Hex(StoreFile());

    Run(1);  // the play button pops in
    ASSERT_TRUE(Visible("Play Button"));
    Click("Play Button");
    ASSERT_TRUE(ReachScene("Game", 3)) << "the tutorial is done: Play opens a round";

    // A round of throws that all fall short: the round is judged failed and counted as played.
    ASSERT_TRUE(RunUntil([] { return FindObjectOfType<PlayManager>() != nullptr; }, 1));
    PlayManager* round = FindObjectOfType<PlayManager>();
    ASSERT_NE(round, nullptr);
    while (!round->IsOver() && engine->time() < 300) {
        if (!RunUntil([&] { return ChargedFruit() || round->IsOver(); }, 6)) break;
        if (round->IsOver()) break;
        const int done = round->ThrowsDone();
        ASSERT_NO_FATAL_FAILURE(Tap(*ChargedFruit()));
        ASSERT_TRUE(RunUntil([&] { return round->ThrowsDone() > done; }, 1)) << "the tap did not throw";
    }
    ASSERT_TRUE(round->IsOver());
    EXPECT_EQ(round->ThrowsDone(), round->ThrowsLimit());
    Run(1);

    // First stored when first set: the tutorial's flag, then the rounds played; no score for a
    // failed round, no mute flag nobody touched.
    EXPECT_EQ(StoreFile(), StoreBytes().Bool("demo", true).Int("rounds", 1).bytes()) << Hex(StoreFile());
    EXPECT_TRUE(InScene("Game"));
}

}  // namespace
