// Falling asleep: what keeps a body awake and what does not. A resting body sleeps after 2 s of
// stillness; a steady force it cannot overcome does not hold it awake, and a static solid moved by
// code wakes only what it touches.
#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "PhysicsFixture.h"

using namespace Quorvane::Engine;
using QuorvaneTest::PhysicsTest;

namespace {

// Gives its body a push every physics step, while it is awake unless `always`: asleep, the body
// has settled, and a push would only wake it.
class Presser : public Behaviour {
public:
    Vector3 push{0, 0, 0};
    ForceMode mode = ForceMode::Force;
    bool always = false;
    void FixedUpdate() override {
        auto* rb = GetComponent<Rigidbody>();
        if (always || !rb->IsSleeping()) rb->AddForce(push, mode);
    }
};

// Moves its static object up and down by `amplitude` about where it started, once a frame.
class Bobber : public Behaviour {
public:
    float amplitude = 0.03f;
    void Start() override { mBase = transform().position(); }
    void Update() override {
        mPhase += 0.15f;
        transform().position(mBase + Vector3(0, amplitude * std::sin(mPhase), 0));
    }

private:
    Vector3 mBase{0, 0, 0};
    float mPhase = 0;
};

struct PushCase {
    std::string name;
    ForceMode mode;
    Vector3 push;
    bool sleeps;
};
void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class PhysicsPushSleepTest : public PhysicsTest, public ::testing::WithParamInterface<PushCase> {};

// Pressed into the ground step after step: a steady force lets the body sleep as it would without
// it, a kick each step starts its stillness over.
TEST_P(PhysicsPushSleepTest, APushItCannotOvercome) {
    const PushCase& c = GetParam();
    Ground();
    Rigidbody* rb = BoxBody("Box", {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f});
    auto* presser = rb->gameObject().AddComponent<Presser>();
    presser->push = c.push;
    presser->mode = c.mode;
    Steps(200);  // 4 s
    EXPECT_EQ(rb->IsSleeping(), c.sleeps);
    EXPECT_NEAR(rb->transform().position().y, 0.25f, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Modes, PhysicsPushSleepTest,
                         ::testing::Values(PushCase{"Force", ForceMode::Force, {0, -2, 0}, true},
                                           PushCase{"Acceleration", ForceMode::Acceleration, {0, -2, 0}, true},
                                           PushCase{"Impulse", ForceMode::Impulse, {0, -0.01f, 0}, false},
                                           PushCase{
                                               "VelocityChange", ForceMode::VelocityChange, {0, -0.01f, 0}, false}),
                         [](const auto& info) { return info.param.name; });

// A steady force still wakes a sleeping body, and moves it.
TEST_F(PhysicsTest, ASteadyForceWakesASleepingBody) {
    Ground();
    Rigidbody* rb = BoxBody("Box", {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f});
    Steps(200);
    ASSERT_TRUE(rb->IsSleeping());
    rb->AddForce({30, 0, 0});
    EXPECT_FALSE(rb->IsSleeping());
    auto* presser = rb->gameObject().AddComponent<Presser>();
    presser->push = {30, 0, 0};
    presser->always = true;
    Steps(25);
    EXPECT_GT(rb->transform().position().x, 0.1f);
}

// A static solid moved by code every frame carries what rests on it and leaves a box lying 3 cm
// beside it (inside its bounding box and then some) to sleep.
TEST_F(PhysicsTest, AStaticSolidMovedByCodeWakesOnlyWhatItTouches) {
    Ground();
    GameObject* column = StaticBox("Column", {0, 0.5f, 0}, {0.2f, 2, 0.2f});
    column->AddComponent<Bobber>();
    Rigidbody* beside = BoxBody("Beside", {0.38f, 0.25f, 0}, {0.5f, 0.5f, 0.5f});
    GameObject* lift = StaticBox("Lift", {3, 0.5f, 0}, {1, 0.2f, 1});
    lift->AddComponent<Bobber>();
    Rigidbody* riding = BoxBody("Riding", {3, 0.85f, 0}, {0.5f, 0.5f, 0.5f});
    Steps(50);
    float low = 10, high = -10;
    for (int i = 0; i < 150; ++i) {
        Steps(1);
        low = std::min(low, riding->transform().position().y);
        high = std::max(high, riding->transform().position().y);
    }
    EXPECT_TRUE(beside->IsSleeping());
    EXPECT_NEAR(beside->transform().position().x, 0.38f, 0.01f);
    EXPECT_FALSE(riding->IsSleeping());
    EXPECT_GT(high - low, 0.04f) << "carried up and down with the lift";
}
