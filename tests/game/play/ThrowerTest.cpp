// The thrower: charging at the fruit's spawn point, the direction and thrust of a throw, the
// events and the recharge that follows, giving up the fruit, and where throws come down.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "ThrowFixture.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

using namespace Quorvane;
using Quorvane::Engine::Collider;
using Quorvane::Engine::Log;
using Quorvane::Engine::LogLevel;
using Quorvane::Engine::Vector3;

namespace {

// Puts single fruits through a thrower in a booted world and measures what comes out: physics
// state, announced events, log lines and flight paths. A case makes a thrower, charges it with
// Recharge, then throws, holds or unloads the fruit and steps simulated time. The throw and the
// unload both empty Charged, so a case that follows the fruit afterwards takes a raw pointer to it
// first. Cases that loop over a table call Clear at the end of each pass. The last test builds a
// smaller world of its own around a template that cannot be thrown.
class ThrowerTest : public QuorvaneTest::ThrowWorld {
protected:
    void SetUp() override {
        ThrowWorld::SetUp();
        Boot();
    }
    // Removes every fruit and thrower, so the next case flies alone.
    void Clear() {
        for (Throwable* t : Fruits()) Quorvane::Engine::Destroy(t->gameObject());
        // Throwers go as well as fruits: one with a recharge still waiting could put a new fruit
        // into the next case.
        for (Thrower* t : Quorvane::Engine::FindObjectsOfType<Thrower>()) Quorvane::Engine::Destroy(t->gameObject());
        // A frame for the engine to carry out the removal. The spawn point test expects exactly
        // one fruit on each pass, so leftovers would fail it.
        Frames(1);
    }
};

TEST_F(ThrowerTest, AChargedFruitHangsAtItsSpawnPointTurnedAboutTheVerticalOnly) {
    for (const Fruit& f : Fruit::All()) {
        SCOPED_TRACE(*f.Key());
        Thrower* thrower = MakeThrower(*f.Key());
        thrower->Recharge();
        // Charging is immediate: the fruit is there before any frame has run.
        ASSERT_TRUE(thrower->IsCharged());
        Throwable& fruit = *thrower->Charged;
        EXPECT_TRUE(fruit.fruit() && fruit.fruit()->Is(*f.Key()));
        EXPECT_EQ(fruit.gameObject().layer(), 7);
        // The y of the turned up vector is the cosine of the tilt. A turn about the vertical
        // leaves it at 1, while a tilt of about a quarter of a degree already exceeds the
        // tolerance.
        const Vector3 up = fruit.transform().rotation() * Vector3{0, 1, 0};
        EXPECT_NEAR(up.y, 1, 1e-5) << "no tilt";
        // While the fruit is charged its solid colliders are off and its triggers stay on.
        for (Collider* c : fruit.gameObject().GetComponents<Collider>()) EXPECT_EQ(c->enabled(), c->isTrigger());
        EXPECT_FALSE(fruit.Rigidbody()->useGravity());
        Seconds(1);
        EXPECT_LT(glm::distance(fruit.transform().position(), f.Position()), 1e-4f) << "it hangs where it was put";
        thrower->Recharge();
        EXPECT_EQ(Fruits().size(), 1u) << "a second charge while charged makes nothing";
        Clear();
    }
}

TEST_F(ThrowerTest, TheDirectionRisesByTheFruitsWeightClassAndTurnsByTheHeading) {
    struct Case {
        const char* fruit;  // orange is "heavy", banana "light", apple neither
        float horizontal;
        Vector3 direction;
    };
    // The y part is the sine of the climb: 50 degrees for heavy, 30 for light, 40 for the rest.
    // The heading then turns only the flat part. For orange at 20 that part is 0.643, so x is
    // 0.643 * sin 20 = 0.220 and z is 0.643 * cos 20 = 0.604, with y still 0.766.
    const std::vector<Case> cases = {
        {"orange", 0, {0, 0.766f, 0.643f}},        {"orange", 20, {0.220f, 0.766f, 0.604f}},
        {"banana", 0, {0, 0.5f, 0.866f}},          {"banana", 20, {0.296f, 0.5f, 0.814f}},
        {"apple", 0, {0, 0.643f, 0.766f}},         {"apple", 20, {0.262f, 0.643f, 0.720f}},
        {"apple", -20, {-0.262f, 0.643f, 0.720f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fruit) + " at " + std::to_string(c.horizontal));
        Thrower* thrower = MakeThrower(c.fruit);
        std::vector<Vector3> announced;
        thrower->onThrowWithData().Subscribe([&](Vector3 d, float, bool) { announced.push_back(d); });
        thrower->Recharge();
        // Taken before the throw, because OnThrow leaves Charged empty while the fruit flies on.
        Throwable* fruit = thrower->Charged.get();
        ASSERT_NE(fruit, nullptr);
        thrower->OnThrow(c.horizontal, 0.5f);
        ASSERT_EQ(announced.size(), 1u);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(announced[0][i], c.direction[i], 5e-4) << "axis " << i;
        // The fruit really leaves that way (its origin turns a little about the centre of mass as
        // it spins, hence the margin).
        const Vector3 v = fruit->Rigidbody()->velocity();
        // Both vectors have length one, so the product is the cosine of the angle between them;
        // 0.9995 allows about 1.8 degrees.
        EXPECT_GT(glm::dot(glm::normalize(v), c.direction), 0.9995f);
        Clear();
    }
}

TEST_F(ThrowerTest, TheThrustGrowsFromTheLowestToTheHighestWithTheGestureSpeed) {
    struct Case {
        float speed, thrust;
    };
    // The thrust is 2.5 + 7.5 * speed, so 0.5 gives 2.5 + 3.75 = 6.25. The last row shows that a
    // speed above 1 is not capped: 2.5 + 9 = 11.5.
    for (const Case& c : std::vector<Case>{{0, 2.5f}, {0.5f, 6.25f}, {1, 10}, {1.2f, 11.5f}}) {
        SCOPED_TRACE(c.speed);
        Thrower* thrower = MakeThrower("apple");
        thrower->Recharge();
        Throwable* fruit = thrower->Charged.get();
        ASSERT_NE(fruit, nullptr);
        thrower->OnThrow(0, c.speed);
        // An impulse changes the velocity by thrust / mass.
        Quorvane::Engine::Rigidbody& body = *fruit->Rigidbody();
        // Read before any time has passed, so gravity has not yet added to the velocity and speed
        // times mass is the impulse alone.
        EXPECT_NEAR(glm::length(body.velocity()) * body.mass(), c.thrust, 1e-3);
        // Switching the colliders back on keeps the motion: one step later only gravity has acted.
        const Vector3 before = body.velocity();
        Seconds(0.02);
        EXPECT_NEAR(body.velocity().z, before.z, 1e-3);
        EXPECT_LT(body.velocity().y, before.y);
        // A charged fruit hangs without gravity, so the throw itself has to switch it on.
        EXPECT_TRUE(body.useGravity());
        Clear();
    }
}

TEST_F(ThrowerTest, EventsFireInOrderAndTheRechargeFlagIsReadAfterThem) {
    struct Case {
        const char* what;
        bool autoRecharge, listenerStops;
        bool chargedLater;
    };
    // The middle row tells when the flag is read. It is still true when the throw starts and turns
    // false inside a listener, so a thrower that read it before announcing would recharge anyway.
    const std::vector<Case> cases = {
        {"recharging", true, false, true},
        {"a listener stops the recharge", true, true, false},
        {"not recharging", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Thrower* thrower = MakeThrower("pear");
        thrower->AutoRecharge(c.autoRecharge);
        std::vector<std::string> heard;
        thrower->onThrow().Subscribe([&] {
            heard.push_back("throw");
            EXPECT_TRUE(thrower->IsCharged()) << "the fruit is still held while the throw is announced";
            if (c.listenerStops) thrower->AutoRecharge(false);
        });
        thrower->onThrowWithData().Subscribe([&](Vector3, float speed, bool crazy) {
            heard.push_back("data " + std::to_string(speed) + (crazy ? " crazy" : ""));
        });
        thrower->Recharge();
        // Holding before the throw turns the fruit crazy, which the data event then reports as its
        // last argument.
        thrower->OnHold();
        thrower->OnThrow(0, 0.25f);
        // The plain event comes first, then the one with data. The expected text goes through
        // to_string as well, so both sides format the speed alike.
        EXPECT_EQ(heard, (std::vector<std::string>{"throw", "data " + std::to_string(0.25f) + " crazy"}));
        EXPECT_FALSE(thrower->IsCharged());
        thrower->OnThrow(0, 1);  // nothing charged: ignored
        EXPECT_EQ(heard.size(), 2u);
        // The two waits bracket the delay: nothing at 1.4 seconds, a new fruit by 1.6. A change to
        // the recharge delay has to stay inside that window or move these numbers.
        Seconds(1.4);
        EXPECT_FALSE(thrower->IsCharged());
        Seconds(0.2);
        EXPECT_EQ(thrower->IsCharged(), c.chargedLater);
        Clear();
    }
}

TEST_F(ThrowerTest, UnchargeRightAfterAThrowForbidsTheRechargeThatIsWaiting) {
    Thrower* thrower = MakeThrower("apple");
    thrower->AutoRecharge(true);
    thrower->Recharge();
    thrower->OnThrow(0, 0.5f);
    Log::Clear();
    thrower->Uncharge();
    // With no fruit in hand, Uncharge cancels the waiting recharge by withdrawing the permission
    // to charge.
    EXPECT_EQ(Log::Lines(), (std::vector<std::string>{"Uncharge", "Prevent recharge"}));
    EXPECT_FALSE(thrower->AllowRecharge());
    // Long enough for the recharge to have come, had it not been forbidden.
    Seconds(1.6);
    EXPECT_FALSE(thrower->IsCharged());
    EXPECT_EQ(Fruits().size(), 1u) << "only the fruit thrown";
    thrower->Recharge();
    EXPECT_FALSE(thrower->IsCharged()) << "charging stays forbidden";
    Log::Clear();
    thrower->Uncharge();
    // The permission is already gone, so a second call has nothing left to prevent and logs only
    // its own name.
    EXPECT_EQ(Log::Lines(), std::vector<std::string>{"Uncharge"});
}

TEST_F(ThrowerTest, UnchargeOnAChargedFruitDropsItAndChargingGoesOn) {
    Ground(0);
    Thrower* thrower = MakeThrower("orange");
    thrower->Recharge();
    Throwable* dropped = thrower->Charged.get();
    Log::Clear();
    thrower->Uncharge();
    // With a fruit in hand Uncharge takes the other path: it drops the fruit and leaves the
    // permission alone, so the Recharge at the end works.
    EXPECT_EQ(Log::Lines(), (std::vector<std::string>{"Uncharge", "Drop"}));
    EXPECT_FALSE(thrower->IsCharged());
    EXPECT_TRUE(thrower->AllowRecharge());
    EXPECT_EQ(dropped->gameObject().layer(), 7) << "a drop keeps the layer";
    Seconds(1.5);
    EXPECT_LT(dropped->transform().position().y, 0.3f) << "it fell to the ground";
    EXPECT_GT(dropped->transform().position().y, 0.f) << "and rests on it";
    thrower->Recharge();
    EXPECT_TRUE(thrower->IsCharged());
}

TEST_F(ThrowerTest, HoldingTurnsTheChargedFruitCrazyOnlyWhenAllowed) {
    Thrower* thrower = MakeThrower("apple");
    thrower->OnHold();  // nothing charged: nothing happens
    thrower->Recharge();
    thrower->AllowCrazy(false);
    thrower->OnHold();
    // A refused hold leaves the fruit charged and unchanged, so the same fruit can still turn
    // crazy on a later hold.
    EXPECT_FALSE(thrower->Charged->IsCrazy());
    thrower->AllowCrazy(true);
    thrower->OnHold();
    EXPECT_TRUE(thrower->Charged->IsCrazy());
}

// Throws straight up the screen with swipes of a quarter, a half and the whole height, from each
// fruit's spawn point: the descent through the height of the holder tops (y 1.5) is the landing
// point a player aims with. The play area runs from z -3.5 to -0.5, its middle is z -2; on the
// round's screen it lies about half the screen's height above the fruit (where exactly a swipe
// ending on a target sends the fruit, ThrowReachTest checks with the round's camera).
TEST_F(ThrowerTest, ASwipeOfHalfTheScreenLandsInThePlayArea) {
    constexpr float kTops = 1.5f;
    Ground(3);
    for (const Fruit& f : Fruit::All()) {
        for (float speed : {0.25f, 0.5f, 1.f}) {
            SCOPED_TRACE(*f.Key() + " at speed " + std::to_string(speed));
            Thrower* thrower = MakeThrower(*f.Key());
            thrower->Recharge();
            Throwable* fruit = thrower->Charged.get();
            ASSERT_NE(fruit, nullptr);
            thrower->OnThrow(0, speed);
            Vector3 last = fruit->transform().position(), landing{0, 0, 0}, ground{0, 0, 0};
            bool reached = false, down = false;
            // At most 200 steps of 0.02, four seconds of flight. A fruit that has not come down by
            // then fails the check after the loop.
            for (int step = 0; step < 200 && !down; ++step) {
                Seconds(0.02);
                const Vector3 now = fruit->transform().position();
                // Only a downward crossing counts, and only the first, so passing this height on
                // the way up is not taken for a landing.
                if (!reached && last.y >= kTops && now.y < kTops) {
                    // Interpolates between the two steps around the crossing. From 1.6 down to 1.4
                    // the factor is 0.1 / 0.2 = 0.5, the midpoint. The condition above makes
                    // last.y greater than now.y, so the divisor is not zero.
                    landing = last + (now - last) * ((last.y - kTops) / (last.y - now.y));
                    reached = true;
                }
                if (now.y < 0.3f) {
                    ground = now;
                    down = true;
                }
                last = now;
            }
            ASSERT_TRUE(down);
            std::printf("landing %-7s swipe %.2f: tops %s z %6.2f, ground z %6.2f x %5.2f\n", f.Key()->c_str(), speed,
                        reached ? "at" : "never,", reached ? landing.z : 0.f, ground.z, ground.x);
            if (speed < 0.4f) {
                // A weak throw may never climb to the holder tops, so a missing landing point is
                // accepted here, unlike in the stronger cases.
                EXPECT_TRUE(!reached || landing.z < -2.5f) << "a weak swipe falls short of the middle";
                EXPECT_LT(ground.z, -1.5f);
            } else if (speed < 0.9f) {
                ASSERT_TRUE(reached);
                EXPECT_GT(landing.z, -3.5f);
                EXPECT_LT(landing.z, -0.5f);
                EXPECT_NEAR(landing.x, 0, 0.05f) << "straight ahead stays straight";
            } else {
                ASSERT_TRUE(reached);
                EXPECT_GT(landing.z, -0.5f) << "a full swipe goes beyond the far edge";
            }
            Clear();
        }
    }
}

// A fruit whose template lacks the throwable behaviour.
class BadTemplateTest : public QuorvaneTest::EngineTest {};

TEST_F(BadTemplateTest, ATemplateWithoutThrowableChargesNothing) {
    Resource("Database/fruits.json", R"({"rock": {"prefab": "rock", "position": [0, 1, 0]}})");
    Resource("Database/sounds.json", R"({})");
    // The template has a body but no Throwable, so the copy can be made and the charge then fails
    // on the missing component.
    Resource("Prefabs/rock.json", R"({"name": "Rock", "components": [{"type": "Rigidbody"}]})");
    Start();
    auto* thrower = Quorvane::Engine::GameObject::Create("Thrower")->AddComponent<Thrower>();
    thrower->fruit(Fruit::Get("rock"));
    Log::Clear();
    thrower->Recharge();
    EXPECT_FALSE(thrower->IsCharged());
    EXPECT_TRUE(Log::Contains("Could not recharge. Throwable prefab should contain Throwable component"));
    EXPECT_NE(Quorvane::Engine::GameObject::Find("Rock"), nullptr) << "the copy stays as it was made";
    // After the failed charge, throwing and holding must behave as they do on an empty thrower.
    thrower->OnThrow(0, 1);
    thrower->OnHold();
    EXPECT_FALSE(thrower->IsCharged());
}

}  // namespace
