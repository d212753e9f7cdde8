// Bodies under gravity, forces and contacts; materials; the layer matrix; the fixed step.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "PhysicsFixture.h"
#include "platform/base/Time.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/render/MeshRenderer.h"

using namespace Quorvane::Engine;
using QuorvaneTest::PhysicsTest;

// Builds small scenes from fixture helpers, advances the world in fixed 0.02 s steps and compares
// positions and velocities with values worked out by hand from mass, size and gravity. A test
// places its objects, lets them settle where contact matters, makes one change and steps again, so
// the order of building, stepping and reading is part of what is checked. Parameterized suites run
// one scenario over a table of cases, among them force modes, sweeping against a thin wall, layer
// pairs and ways of removing a floor. Heights rest on the ground's top being at y = 0, so a
// settled body's centre is at half its height.
TEST_F(PhysicsTest, BodyFallsUnderGravityAndComesToRestOnAStaticBox) {
    Ground();
    Rigidbody* rb = BoxBody("Crate", {0, 3, 0}, {0.5f, 0.5f, 0.5f});
    EXPECT_EQ(Physics::gravity(), Vector3(0, -9.81f, 0));

    Steps(25);  // 0.5 s of free fall
    const float t = 0.5f;
    EXPECT_NEAR(rb->velocity().y, -9.81f * t, 0.05f);
    // The closed form gives 3 - 1.226 = 1.774. Updating velocity before position in each step
    // would fall 9.81 * 0.02 * 0.5 / 2 = 0.049 m further, which the tolerance of 0.06 still
    // admits.
    EXPECT_NEAR(rb->transform().position().y, 3.f - 0.5f * 9.81f * t * t, 0.06f);

    // The 2.75 m down to the ground take about 0.75 s, so these 4 s leave more than 3 s for the
    // crate to settle.
    Steps(200);
    EXPECT_NEAR(rb->transform().position().y, 0.25f, 0.02f);  // half the box above the ground's top
    EXPECT_LT(glm::length(rb->velocity()), 0.05f);
    EXPECT_NEAR(rb->transform().position().x, 0.f, 1e-3f);
}

struct PushCase {
    const char* name;
    ForceMode mode;
    float mass;
    Vector3 push;
    Vector3 expected;  // velocity change
    bool afterStep;    // continuous kinds act over the next step
};

class PhysicsPushTest : public PhysicsTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PhysicsPushTest, VelocityChangesAsTheModeSays) {
    const PushCase& c = GetParam();
    Rigidbody* rb = BoxBody("Body", {0, 5, 0}, {1, 1, 1}, c.mass);
    // With gravity on, the step taken by the continuous modes would add -0.196 m/s to y and hide
    // the push.
    rb->useGravity(false);
    Steps(1);
    Vector3 before = rb->velocity();
    rb->AddForce(c.push, c.mode);
    // The instant modes are read with no step in between, so a push that was only queued for the
    // next step would fail them.
    if (c.afterStep) Steps(1);
    Vector3 dv = rb->velocity() - before;
    EXPECT_NEAR(dv.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(dv.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(dv.z, c.expected.z, 1e-4f);
}

// Impulse divides by mass: {3, 0, -1} on 2 kg gives {1.5, 0, -0.5}. Force gives 10 * 0.02 / 2 =
// 0.1 m/s, while Acceleration leaves mass out and gives 10 * 0.02 = 0.2. The case names become
// test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, PhysicsPushTest,
    ::testing::Values(
        PushCase{"ImpulseOverMass", ForceMode::Impulse, 2.f, {3, 0, -1}, {1.5f, 0, -0.5f}, false},
        PushCase{"ImpulseHeavy", ForceMode::Impulse, 8.f, {0, 4, 0}, {0, 0.5f, 0}, false},
        PushCase{"VelocityChangeIgnoresMass", ForceMode::VelocityChange, 5.f, {0, 0, 2}, {0, 0, 2}, false},
        // A continuous force acts for one 0.02 s step: dv = F dt / m.
        PushCase{"ForceOverOneStep", ForceMode::Force, 2.f, {10, 0, 0}, {0.1f, 0, 0}, true},
        PushCase{"AccelerationOverOneStep", ForceMode::Acceleration, 2.f, {10, 0, 0}, {0.2f, 0, 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, AngularImpulseSpinsByTheInertiaAndIsClamped) {
    // A unit cube of mass 1 has I = 1/6 about each axis.
    Rigidbody* rb = BoxBody("Cube", {0, 5, 0}, {1, 1, 1});
    rb->useGravity(false);
    Steps(1);
    // 0.5 divided by the inertia of 1/6 gives 3 rad/s, there to be read before any step.
    rb->AddTorque({0, 0.5f, 0}, ForceMode::Impulse);
    EXPECT_NEAR(rb->angularVelocity().y, 3.f, 1e-3f);
    EXPECT_NEAR(rb->angularVelocity().x, 0.f, 1e-5f);

    // Unclamped, this would add 100 * 6 = 600 rad/s. The limit must already hold when the speed is
    // read back, not only after the next step.
    rb->AddTorque({0, 100, 0}, ForceMode::Impulse);
    EXPECT_NEAR(glm::length(rb->angularVelocity()), rb->maxAngularVelocity(), 1e-3f);
    Steps(5);
    EXPECT_LE(glm::length(rb->angularVelocity()), rb->maxAngularVelocity() + 1e-3f);
    // The limit is left at its default here, so this also needs that default to be above 6 rad/s.
    EXPECT_GT(glm::length(rb->angularVelocity()), 6.f);  // a light drag only
}

TEST_F(PhysicsTest, GravitySwitchesAtAnyTime) {
    // There is no ground in this scene; 50 m up, the body moves by gravity alone.
    Rigidbody* rb = BoxBody("Body", {0, 50, 0}, {1, 1, 1});
    rb->useGravity(false);
    Steps(10);
    EXPECT_EQ(rb->velocity(), Vector3(0, 0, 0));
    EXPECT_FLOAT_EQ(rb->transform().position().y, 50.f);

    rb->useGravity(true);
    Steps(10);
    // Ten steps are 0.2 s, so the speed should be -1.962 m/s, counted from the moment gravity came
    // on and not from the start of the test.
    EXPECT_NEAR(rb->velocity().y, -9.81f * 0.2f, 0.02f);

    rb->useGravity(false);
    float v = rb->velocity().y;
    Steps(10);
    EXPECT_NEAR(rb->velocity().y, v, 1e-4f);  // keeps its speed, gains no more
}

TEST_F(PhysicsTest, TimeScaleZeroStopsTheWorld) {
    Ground();
    Rigidbody* rb = BoxBody("Body", {0, 10, 0}, {1, 1, 1});
    // The sideways speed is there for the end of the test: x can only go on growing if the
    // velocity outlived the pause.
    rb->AddForce({1, 0, 0}, ForceMode::VelocityChange);
    Steps(10);
    Vector3 p = rb->transform().position();
    Vector3 v = rb->velocity();

    engine->timeScale(0);
    Seconds(2);
    // Compared exactly, without a tolerance, because even one step would move a falling body.
    EXPECT_EQ(rb->transform().position(), p);
    EXPECT_EQ(rb->velocity(), v);

    engine->timeScale(1);
    Steps(5);
    EXPECT_LT(rb->transform().position().y, p.y);
    EXPECT_GT(rb->transform().position().x, p.x);
}

TEST_F(PhysicsTest, KinematicBodyIgnoresGravityAndPushesOthers) {
    Rigidbody* paddle = BoxBody("Paddle", {0, 1, 0}, {1, 1, 1});
    paddle->isKinematic(true);
    // The ball's near side is at 1.2 - 0.25 = 0.95 and the paddle's face at 0.5, so they start
    // 0.45 m apart and the first ten steps show both at rest.
    Rigidbody* ball = BallBody("Ball", {1.2f, 1, 0}, 0.25f);
    ball->useGravity(false);
    Steps(10);
    EXPECT_FLOAT_EQ(paddle->transform().position().y, 1.f);
    EXPECT_NEAR(ball->transform().position().x, 1.2f, 1e-4f);

    // Moved by code, step by step, it sweeps the ball along.
    for (int i = 1; i <= 20; ++i) {
        // Moving 5 cm before each step amounts to 2.5 m/s. After 20 moves the face is at 1.5, so a
        // ball that was pushed has its centre near 1.75 or beyond, well past the 1.5 asked for
        // below.
        paddle->transform().position({0.05f * static_cast<float>(i), 1, 0});
        Steps(1);
    }
    EXPECT_GT(ball->transform().position().x, 1.2f + 0.3f);
    EXPECT_GT(ball->velocity().x, 0.f);
}

namespace {
// Moves its object once a frame, as an animation does.
class Slide : public Behaviour {
public:
    Vector3 speed{0, 0, 0};
    // Scaling by the frame's time makes the distance depend on seconds and not on the number of
    // frames: 0.5 m/s for 2 s is 1 m.
    void Update() override { transform().position(transform().position() + speed * Time::deltaTime()); }
};
}  // namespace

TEST_F(PhysicsTest, KinematicPlatformCarriesWhatRestsOnIt) {
    GameObject* platform = Object("Platform", {0, 1, 0});
    platform->AddComponent<Rigidbody>()->isKinematic(true);
    AddBox(platform, {2, 0.2f, 2});
    // The platform's top is at 1 + 0.1 = 1.1 and the crate's half height is 0.15, so at 1.25 it
    // starts just touching.
    Rigidbody* crate = BoxBody("Crate", {0, 1.25f, 0}, {0.3f, 0.3f, 0.3f});
    Steps(50);
    // Added only after a second of settling, so the crate is at rest on the platform when the
    // slide begins. Nothing but that contact can move the crate sideways.
    platform->AddComponent<Slide>()->speed = {0.5f, 0, 0};
    Seconds(2);
    float moved = platform->transform().position().x;
    EXPECT_NEAR(moved, 1.f, 0.05f);
    EXPECT_NEAR(crate->transform().position().x, moved, 0.05f);  // carried, not left behind
    EXPECT_NEAR(crate->transform().position().y, 1.25f, 0.02f);
}

// One way of building the fast body, and whether it is expected beyond the wall at the end.
struct TunnelCase {
    const char* name;
    bool compound;
    bool continuous;
    bool passesThrough;
};

class PhysicsTunnelTest : public PhysicsTest, public ::testing::WithParamInterface<TunnelCase> {};

TEST_P(PhysicsTunnelTest, SmallFastBodyAgainstAThinWall) {
    const TunnelCase& c = GetParam();
    StaticBox("Wall", {2, 0, 0}, {0.1f, 4, 4});
    Rigidbody* fruit = BallBody("Fruit", {0, 0, 0}, 0.05f);
    if (c.compound) {
        // A second part makes the body's shape a compound.
        auto* part = Object("Stalk", {0, 0.06f, 0});
        // The fruit is at the origin, so the stalk's world and local positions are the same 6 cm
        // above it.
        part->transform().SetParent(&fruit->transform());
        part->AddComponent<SphereCollider>()->radius(0.02f);
    }
    fruit->useGravity(false);
    fruit->continuous(c.continuous);
    // Stepped without a sweep, the centre goes from 1.2 to 2.4 while the wall fills 1.95 to 2.05.
    // A ball of 5 cm radius overlaps it at neither place, so only a sweep between the two can find
    // the hit.
    fruit->velocity({60, 0, 0});  // 1.2 m a step against a 10 cm wall
    Steps(20);
    EXPECT_EQ(fruit->transform().position().x > 2.f, c.passesThrough) << "x = " << fruit->transform().position().x;
}

// The discrete case is the control: it shows that the speed really carries a body through the
// wall, so the swept cases cannot pass merely because the body was too slow.
INSTANTIATE_TEST_SUITE_P(Bodies, PhysicsTunnelTest,
                         ::testing::Values(TunnelCase{"ConvexSwept", false, true, false},
                                           TunnelCase{"CompoundSwept", true, true, false},
                                           TunnelCase{"DiscreteTunnels", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, BouncyMaterialReboundsHigherThanTheDefault) {
    // Set before the load, which looks its name up under this root.
    Resources::SetRoot(QUORVANE_SOURCE_RESOURCES);  // the shipped material
    auto jumping = PhysicsMaterial::Load("Materials/jumping");
    ASSERT_TRUE(jumping);
    EXPECT_GT(jumping->bounciness, 0.5f);

    Ground();
    // The balls are 4 m apart, so neither disturbs the other's bounce.
    Rigidbody* plain = BallBody("Plain", {-2, 2, 0}, 0.2f);
    Rigidbody* bouncy = BallBody("Bouncy", {2, 2, 0}, 0.2f);
    bouncy->GetComponent<SphereCollider>()->material(jumping);

    float plainTop = 0, bouncyTop = 0;
    // Both flags stay set once raised. A top counts only after a real fall and then an upward
    // speed; without them the drop height of 1.8 m would be recorded as the rebound.
    bool falling[2] = {false, false}, rising[2] = {false, false};
    for (int i = 0; i < 150; ++i) {
        Steps(1);
        Rigidbody* bodies[2] = {plain, bouncy};
        float* tops[2] = {&plainTop, &bouncyTop};
        for (int k = 0; k < 2; ++k) {
            float vy = bodies[k]->velocity().y;
            if (vy < -1.f) falling[k] = true;
            if (falling[k] && vy > 0.05f) rising[k] = true;
            // Subtracting the radius gives the height of the ball's underside above the ground.
            // Later, lower bounces cannot change the maximum.
            if (rising[k]) *tops[k] = std::max(*tops[k], bodies[k]->transform().position().y - 0.2f);
        }
    }
    // Dropped 1.8 m: the bouncy ball comes back up most of the way, the plain one hardly leaves the ground.
    EXPECT_GT(bouncyTop, 0.8f);
    // Rebound height goes with the square of the speed kept, so the 0.8 m asked of the bouncy ball
    // means keeping about two thirds of its impact speed, and this 0.1 m means less than a
    // quarter.
    EXPECT_LT(plainTop, 0.1f);
}

struct LayerCase {
    const char* name;
    int bodyLayer, groundLayer;
    bool setApart;
    bool fallsThrough;
};

class PhysicsLayerTest : public PhysicsTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(PhysicsLayerTest, TheMatrixDecidesWhetherABodyLandsOnTheGround) {
    const LayerCase& c = GetParam();
    // The matrix is set before the ground and the body exist, so both enter the world under the
    // new rule.
    if (c.setApart) Physics::SetLayerCollision(c.bodyLayer, c.groundLayer, false);
    if (c.bodyLayer == Physics::kUILayer || c.groundLayer == Physics::kUILayer)
        Physics::SetLayerCollision(c.bodyLayer, c.groundLayer, true);  // refused: UI stays apart
    // Asked with the two layers swapped from the order they were set in, which checks that the
    // matrix is symmetric.
    EXPECT_EQ(Physics::GetIgnoreLayerCollision(c.groundLayer, c.bodyLayer), c.fallsThrough);
    Ground(c.groundLayer);
    Rigidbody* rb = BoxBody("Body", {0, 1, 0}, {0.5f, 0.5f, 0.5f}, 1.f, c.bodyLayer);
    Steps(60);
    // A landed box rests at 0.25. In 1.2 s a free one falls about 7 m, so -0.5 separates the two
    // results clearly.
    EXPECT_EQ(rb->transform().position().y < -0.5f, c.fallsThrough) << "y = " << rb->transform().position().y;
}

// Both UI cases expect to fall through although setApart is false: the UI layer is apart without
// being asked, and the attempt to join it must change nothing.
INSTANTIATE_TEST_SUITE_P(Layers, PhysicsLayerTest,
                         ::testing::Values(LayerCase{"Default", 8, 9, false, false},
                                           LayerCase{"SetApart", 8, 9, true, true},
                                           LayerCase{"SameLayerSetApart", 3, 3, true, true},
                                           LayerCase{"OthersStillMeet", 8, 10, false, false},
                                           LayerCase{"UIBody", Physics::kUILayer, 0, false, true},
                                           LayerCase{"UIGround", 0, Physics::kUILayer, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, LayerMatrixChangedWhileTouchingSeparatesThem) {
    Ground(9);
    // Starts at its resting height, so it touches the ground from the beginning.
    Rigidbody* rb = BoxBody("Body", {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f}, 1.f, 8);
    Steps(50);
    EXPECT_NEAR(rb->transform().position().y, 0.25f, 0.02f);
    // The contact already exists, so the change has to undo a pair in use and not merely filter
    // new ones. Falling freely for 0.6 s then takes the body about 1.8 m down.
    Physics::IgnoreLayerCollision(8, 9);
    Steps(30);
    EXPECT_LT(rb->transform().position().y, -0.5f);
}

TEST_F(PhysicsTest, ObjectLayerChangeTakesEffect) {
    Physics::IgnoreLayerCollision(7, 9);
    Ground(9);
    Rigidbody* rb = BoxBody("Body", {0, 2, 0}, {0.5f, 0.5f, 0.5f}, 1.f, 7);
    rb->useGravity(false);
    // Steps first, so the body is already in the world under layer 7 when its layer changes. With
    // gravity off it waits at 2 m and cannot drop past the ground meanwhile.
    Steps(5);
    rb->gameObject().layer(0);  // as a thrown fruit moves to the default layer
    rb->useGravity(true);
    Steps(80);
    EXPECT_NEAR(rb->transform().position().y, 0.25f, 0.02f);
}

// A solid collider of a collision layer of its own lands or falls through by that layer, whatever
// its object's; in scene data it is "collisionLayer".
TEST_F(PhysicsTest, ASolidOfItsOwnCollisionLayerCollidesByIt) {
    Physics::IgnoreLayerCollision(9, 0);
    Ground(0);
    Rigidbody* through = BoxBody("Through", {-1, 1, 0}, {0.5f, 0.5f, 0.5f});
    through->GetComponent<BoxCollider>()->collisionLayer(9);
    const nlohmann::json templ = nlohmann::json::parse(R"({"name": "Lands", "layer": 9, "components": [
        {"type": "Rigidbody"}, {"type": "BoxCollider", "size": [0.5, 0.5, 0.5], "collisionLayer": 0}]})");
    // The object's layer 9 is set apart from the ground's 0 and only the collider's own layer 0
    // meets it, so using the object's layer would let this box fall through.
    GameObject* lands = engine->Instantiate(templ, {1, 1, 0}, Quaternion(1, 0, 0, 0));
    ASSERT_NE(lands, nullptr);
    EXPECT_EQ(lands->GetComponent<BoxCollider>()->collisionLayer(), 0);
    Steps(80);
    EXPECT_LT(through->transform().position().y, -0.5f);
    EXPECT_NEAR(lands->transform().position().y, 0.25f, 0.02f);
}

// The ways a support can go away. Only Move leaves it in the world, lower down, for the body to
// land on again.
enum class FloorChange { Move, Disable, Destroy, Deactivate };

std::string FloorChangeName(FloorChange c) {
    // Indexed by the enum's value, so the names must keep the enum's order and a new value needs a
    // name here too.
    static const char* const kNames[] = {"Move", "Disable", "Destroy", "Deactivate"};
    return kNames[static_cast<int>(c)];
}

class PhysicsFloorTest : public PhysicsTest, public ::testing::WithParamInterface<FloorChange> {};

TEST_P(PhysicsFloorTest, SleepingBodyFallsWhenItsSupportGoes) {
    GameObject* floor = StaticBox("Floor", {0, -0.5f, 0}, {4, 1, 4});
    // A second ground with its top at -10 catches the body when the floor is gone altogether.
    Ground(0)->transform().position({0, -10.5f, 0});
    Rigidbody* rb = BoxBody("Body", {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f});
    Steps(200);
    // Required, not just expected: a body still awake would fall by itself and prove nothing about
    // being woken.
    ASSERT_TRUE(rb->IsSleeping());
    switch (GetParam()) {
        case FloorChange::Move:
            floor->transform().position({0, -5, 0});
            break;
        case FloorChange::Disable:
            floor->GetComponent<BoxCollider>()->enabled(false);
            break;
        case FloorChange::Destroy:
            Destroy(*floor);
            break;
        case FloorChange::Deactivate:
            floor->SetActive(false);
            break;
    }
    // In 0.6 s a woken body falls about 1.8 m, to roughly -1.5, before it reaches either landing
    // place.
    Steps(30);
    EXPECT_LT(rb->transform().position().y, -1.f);
    Steps(150);
    // The moved floor is centred at -5, so its top is at -4.5 and the box rests at -4.25; on the
    // lower ground it rests at -10 + 0.25 = -9.75.
    float expected = GetParam() == FloorChange::Move ? -4.25f : -9.75f;  // onto whatever is below
    EXPECT_NEAR(rb->transform().position().y, expected, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Changes, PhysicsFloorTest,
                         ::testing::Values(FloorChange::Move, FloorChange::Disable, FloorChange::Destroy,
                                           FloorChange::Deactivate),
                         [](const auto& info) { return FloorChangeName(info.param); });

TEST_F(PhysicsTest, EachPartOfABodyCollidesByItsOwnLayer) {
    Physics::IgnoreLayerCollision(8, 10);
    Ground(10);
    // Two balls one above the other on one body; the lower one's layer passes through the ground.
    GameObject* root = Object("Body", {0, 2, 0});
    Rigidbody* rb = root->AddComponent<Rigidbody>();
    GameObject* low = Object("Low", {0, 0, 0}, 8);
    low->transform().SetParent(&root->transform(), false);
    // Set after parenting, because it is relative to the root: the low ball hangs 1 m below, while
    // the high one stays at the root's own position.
    low->transform().localPosition({0, -1, 0});
    low->AddComponent<SphereCollider>()->radius(0.2f);
    GameObject* high = Object("High", {0, 0, 0}, 9);
    high->transform().SetParent(&root->transform(), false);
    high->AddComponent<SphereCollider>()->radius(0.2f);
    Steps(150);
    EXPECT_NEAR(high->transform().position().y, 0.2f, 0.03f);
    // One metre under the high ball's 0.2, inside or below the ground. If one layer served the
    // whole body, both balls would land or both would fall.
    EXPECT_NEAR(low->transform().position().y, -0.8f, 0.03f);
    EXPECT_NEAR(rb->transform().position().y, 0.2f, 0.03f);
}

TEST_F(PhysicsTest, MovingABodyInCodeTeleportsIt) {
    Ground();
    Rigidbody* rb = BoxBody("Body", {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f});
    Steps(50);
    rb->transform().position({3, 2, 0});
    Steps(1);
    EXPECT_NEAR(rb->transform().position().x, 3.f, 1e-3f);
    // One step from rest falls only about 4 mm, so the body must still be near the 2 m it was put
    // at.
    EXPECT_GT(rb->transform().position().y, 1.9f);
    Steps(100);
    // The jump must leave no speed behind: 3 m taken as the motion of one step would be 150 m/s
    // sideways.
    EXPECT_NEAR(rb->transform().position().x, 3.f, 1e-3f);
    EXPECT_NEAR(rb->transform().position().y, 0.25f, 0.02f);
}

TEST_F(PhysicsTest, ChildCollidersMakeOneBody) {
    Ground();
    // A dumbbell: two spheres on children of one body, resting on both.
    GameObject* root = Object("Dumbbell", {0, 2, 0});
    Rigidbody* rb = root->AddComponent<Rigidbody>();
    for (float x : {-0.5f, 0.5f}) {
        GameObject* end = Object("End", {0, 0, 0});
        end->transform().SetParent(&root->transform(), false);
        end->transform().localPosition({x, 0, 0});
        end->AddComponent<SphereCollider>()->radius(0.2f);
    }
    Steps(150);
    EXPECT_NEAR(rb->transform().position().y, 0.2f, 0.02f);
    // The root's height fixes only the midpoint; checking each end rules out a tilted dumbbell.
    for (auto* t : root->transform().children()) EXPECT_NEAR(t->position().y, 0.2f, 0.03f);
}

TEST_F(PhysicsTest, MeshColliderUsesTheRenderersMesh) {
    Ground();
    GameObject* orange = Object("Orange", {0, 1, 0});
    orange->AddComponent<MeshRenderer>()->mesh(Mesh::Sphere(0.3f));
    Rigidbody* rb = orange->AddComponent<Rigidbody>();
    // No mesh is given to the collider; resting at 0.3 shows that it took the renderer's sphere.
    orange->AddComponent<MeshCollider>();
    Steps(150);
    EXPECT_NEAR(rb->transform().position().y, 0.3f, 0.03f);

    // Without a mesh the collider says so and the body falls through.
    GameObject* bare = Object("Bare", {3, 1, 0});
    Rigidbody* bareBody = bare->AddComponent<Rigidbody>();
    bare->AddComponent<MeshCollider>();
    Steps(50);
    EXPECT_TRUE(Log::Contains(
        "Mesh collider on \"Bare\" has no mesh (no renderer with a mesh on its object); it collides with nothing"));
    EXPECT_LT(bareBody->transform().position().y, -1.f);
}

TEST_F(PhysicsTest, CapsuleLiesAlongItsAxisWithItsFullHeight) {
    Ground();
    GameObject* go = Object("Banana", {0, 1, 0});
    Rigidbody* rb = go->AddComponent<Rigidbody>();
    auto* cap = go->AddComponent<CapsuleCollider>();
    cap->radius(0.2f);
    cap->height(1.f);  // end to end, along z
    cap->direction(2);
    Steps(100);
    // Lying down, the centre is one radius up. Standing on its end it would be at half the height,
    // 0.5.
    EXPECT_NEAR(rb->transform().position().y, 0.2f, 0.02f);

    // Straight down onto it: inside its half height it is hit, beyond it the ground.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({{0, 3, 0.45f}, {0, -1, 0}}, hit));
    EXPECT_EQ(hit.gameObject, go);
    // The height includes the round ends, so the capsule stops at z = 0.5. If the radius were
    // added at both ends it would reach 0.7 and this ray would hit it.
    ASSERT_TRUE(Physics::Raycast({{0, 3, 0.55f}, {0, -1, 0}}, hit));
    EXPECT_EQ(hit.gameObject->name(), "Ground");
}
