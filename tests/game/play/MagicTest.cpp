// The magic effects: the apple rain above a crazy apple and the crazy banana's burst, their
// counts from the remote configuration, their offsets and their sounds.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "ThrowFixture.h"
#include "play/MagicManager.h"
#include "services/RemoteConfig.h"
#include "services/SoundManager.h"

using namespace Quorvane;
using Quorvane::Engine::Log;
using Quorvane::Engine::Vector3;

namespace {

// The tests drive both effects through the throw fixture and read the outcome from the log, the
// sound players and the list of live fruits. Banana cases go through a real recharge, hold and
// throw, because the burst is timed from the throw; the apple rain is called directly. Passes in a
// loop each boot again and expect log counts to start from zero.
class MagicTest : public QuorvaneTest::ThrowWorld {
protected:
    // Serves `values` as the remote configuration kept from an earlier run; no fetch answers.
    void RemoteValues(const std::string& values) {
        // The file has to exist before Initialize runs, and its name carries the same "magic" that
        // is passed there.
        QuorvaneTest::WriteFile(mData / "remote-config-magic.json", values);
        RemoteConfig::Initialize("magic", [](bool) {});
    }
    static bool Played(const std::string& sound) {
        auto* m = SoundManager::Instance();
        // Tells whether the sound has an entry among the players; with no sound manager the answer
        // is false.
        return m && m->Players.count(sound) > 0;
    }
    std::vector<Throwable*> Others(const Throwable* than) {
        std::vector<Throwable*> out;
        // Compared by address, so another fruit of the same kind still counts.
        for (Throwable* t : Fruits())
            if (t != than) out.push_back(t);
        return out;
    }
};

TEST_F(MagicTest, ACrazyBananaBurstsAfterItsThrustOverElevenSeconds) {
    struct Case {
        float speed;  // of the gesture; the thrust is 2.5 + 7.5 x speed
        double delay;
    };
    // Expected delay is thrust over 11: speed 0.4 gives 2.5 + 3 = 5.5 and so 0.5 s, speed 2.6
    // gives 22 and so 2 s.
    for (const Case& c : std::vector<Case>{{0, 2.5 / 11}, {0.4f, 0.5}, {1, 10.0 / 11}, {2.6f, 2.0}}) {
        SCOPED_TRACE(c.speed);
        Boot();
        Thrower* thrower = MakeThrower("banana");
        thrower->Recharge();
        thrower->OnHold();
        const double thrown = engine->time();
        thrower->OnThrow(0, c.speed);
        while (engine->time() < thrown + c.delay - 0.04) Frames(1);
        EXPECT_EQ(Log::Count("Explosive banana"), 0) << "not before " << c.delay << " s";
        // The loop stops about 0.04 s short of the due time, so this step ends about 0.04 s past
        // it and the burst is pinned between the two.
        Seconds(0.08);
        EXPECT_EQ(Log::Count("Explosive banana"), 1);
    }
}

TEST_F(MagicTest, TheBurstSpraysTheRemoteCountOfBananasAwayFromWhereTheBananaThenIs) {
    struct Case {
        const char* remote;
        size_t count;
    };
    // An empty configuration falls back to 6. With 0 the burst is still logged and heard, but no
    // pieces appear.
    const std::vector<Case> cases = {
        {"{}", 6}, {R"({"ExplosiveBananasCount": 3})", 3}, {R"({"ExplosiveBananasCount": 0})", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remote);
        Boot();
        RemoteValues(c.remote);
        Thrower* thrower = MakeThrower("banana");
        thrower->Recharge();
        // Kept from before the throw, to follow the flight and to tell the banana from its pieces
        // later.
        Throwable* banana = thrower->Charged.get();
        const Vector3 start = banana->transform().position();
        thrower->OnHold();
        thrower->OnThrow(0, 0.4f);  // thrust 5.5: the burst comes 0.5 s later
        while (Log::Count("Explosive banana") == 0 && engine->time() < 2) Frames(1);
        // The wait also ends at 2 s, so a burst that never came stops the test here.
        ASSERT_EQ(Log::Count("Explosive banana"), 1);
        EXPECT_TRUE(Played("explosion"));
        // The burst happened in this frame's routines, after physics: nothing has moved since.
        const Vector3 centre = banana->transform().position();
        EXPECT_GT(glm::distance(centre, start), 1.5f) << "it happens where the banana has flown to";
        auto pieces = Others(banana);
        ASSERT_EQ(pieces.size(), c.count);
        for (Throwable* p : pieces) {
            const Vector3 off = p->transform().position() - centre;
            EXPECT_LE(std::abs(off.x), 0.1f + 1e-5f);
            EXPECT_LE(std::abs(off.y), 0.2f + 1e-5f);
            EXPECT_LE(std::abs(off.z), 0.1f + 1e-5f);
            const Vector3 v = p->Rigidbody()->velocity();
            // The thrust acts as an impulse, so speed times mass is 5 whatever the mass: a piece
            // of mass 0.5 would leave at 10.
            EXPECT_NEAR(glm::length(v) * p->Rigidbody()->mass(), 5, 1e-3) << "thrust 5";
            EXPECT_GT(glm::dot(glm::normalize(v), glm::normalize(off)), 0.9999f) << "away from the centre";
            EXPECT_EQ(p->gameObject().layer(), 0);
            EXPECT_FALSE(p->fruit().has_value());
            EXPECT_FALSE(p->IsCrazy());
        }
        // The new bananas are plain fruit: no further bursts.
        Seconds(2);
        // A piece that could burst would do so after 5 / 11, about 0.45 s, well within the two
        // seconds waited.
        EXPECT_EQ(Log::Count("Explosive banana"), 1);
    }
}

TEST_F(MagicTest, ABananaGoneBeforeItsDelayNeverBursts) {
    Boot();
    Thrower* thrower = MakeThrower("banana");
    thrower->Recharge();
    Throwable* banana = thrower->Charged.get();
    thrower->OnHold();
    thrower->OnThrow(0, 1);
    // Speed 1 puts the burst at about 0.91 s, so the banana is destroyed before it and the next
    // wait runs past it.
    Seconds(0.5);
    Quorvane::Engine::Destroy(banana->gameObject());
    Seconds(1);
    EXPECT_EQ(Log::Count("Explosive banana"), 0);
    EXPECT_TRUE(Fruits().empty());
}

TEST_F(MagicTest, TheAppleRainDropsTheRemoteCountFromSevenToTwelveUnitsAbove) {
    struct Case {
        const char* remote;
        size_t count;
    };
    const std::vector<Case> cases = {
        {"{}", 5}, {R"({"AppleRainApplesCount": 12})", 12}, {R"({"AppleRainApplesCount": 0})", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remote);
        Boot();
        RemoteValues(c.remote);
        Throwable* apple = MakeFruit("apple", {0.5f, 1.2f, -2});
        MagicManager::AppleRain(*apple);
        EXPECT_EQ(Log::Count("Apple rain"), 1);
        EXPECT_TRUE(Played("thunder"));
        EXPECT_NE(apple->GetComponent<MagicManager>(), nullptr) << "the effect lives on the crazy fruit";
        const Vector3 centre = apple->transform().position();
        auto drops = Others(apple);
        ASSERT_EQ(drops.size(), c.count);
        // Both start outside the 7 to 12 range, so the first drop replaces them.
        float lowest = 100, highest = 0;
        for (Throwable* d : drops) {
            const Vector3 off = d->transform().position() - centre;
            EXPECT_LE(std::abs(off.x), 1.f + 1e-5f);
            EXPECT_LE(std::abs(off.z), 1.f + 1e-5f);
            lowest = std::min(lowest, off.y);
            highest = std::max(highest, off.y);
            EXPECT_TRUE(d->Rigidbody()->useGravity());
            EXPECT_FALSE(d->fruit().has_value());
        }
        // With no drops the starting values would pass both checks without testing anything.
        if (c.count > 0) {
            EXPECT_GE(lowest, 7 - 1e-4f);
            EXPECT_LE(highest, 12 + 1e-4f);
        }
        // They fall, and the crazy apple stays as it was.
        Seconds(0.5);
        for (Throwable* d : drops) EXPECT_LT(d->transform().position().y - centre.y, highest);
        // Exact equality on purpose: neither the effect nor half a second of physics may move the
        // apple.
        EXPECT_EQ(apple->transform().position(), centre);
    }
}

}  // namespace
