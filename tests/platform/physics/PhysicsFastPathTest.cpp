// What the physics does to stay cheap with a hundred fruits about, and that it still behaves:
// reports go to the behaviours gathered before any handler runs, a hull joined from drawn pieces,
// triggers that only test for overlap (and let go of what is still paired but out of reach), and
// bodies that come into the world inside each other.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "PhysicsFixture.h"
#include "platform/base/Log.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/MeshRenderer.h"

using namespace Quorvane::Engine;
using QuorvaneTest::PhysicsTest;
using QuorvaneTest::TriggerLog;

namespace {

// The cheap paths the physics takes, each held to what the full one would report.
class PhysicsFastPath : public PhysicsTest {};

// On its first begin: switches the next log off and adds a fresh one to its object.
class Rearranger : public Behaviour {
public:
    TriggerLog* next = nullptr;
    TriggerLog* added = nullptr;
    void OnTriggerEnter(Collider&) override {
        if (added) return;
        next->enabled(false);
        added = gameObject().AddComponent<TriggerLog>();
    }
};

}  // namespace

TEST_F(PhysicsFastPath, AReportGoesToTheBehavioursThereWhenItStarts) {
    GameObject* zone = StaticBox("Zone", {0, 0, 0}, {1, 1, 1}, 0, true);
    auto* first = zone->AddComponent<TriggerLog>();
    auto* rearranger = zone->AddComponent<Rearranger>();
    rearranger->next = zone->AddComponent<TriggerLog>();
    Rigidbody* rb = BallBody("Ball", {-2, 0, 0}, 0.2f);
    rb->useGravity(false);
    Steps(2);
    rb->velocity({3, 0, 0});
    Steps(60);

    EXPECT_EQ(first->Shape("Ball"), "ESX");
    // Switched off by the handler before it: it hears nothing, that begin included.
    EXPECT_TRUE(rearranger->next->entries.empty());
    // Added during the begin: that begin was not its to hear, the stays and the end are.
    ASSERT_NE(rearranger->added, nullptr);
    EXPECT_EQ(rearranger->added->Shape("Ball"), "SX");
}

namespace {

// A bar drawn as a small middle ball and two boxes 0.8 m apart; its mesh collider joins them.
nlohmann::json Bar(const char* partsJson) {
    return nlohmann::json::parse(std::string(R"({"name": "Bar", "components": [
        {"type": "MeshRenderer", "mesh": "sphere", "size": [0.02, 0, 0]},
        {"type": "Rigidbody"},
        {"type": "MeshCollider", "parts": )") +
                                 partsJson + R"(}],
      "children": [
        {"name": "Left", "position": [-0.4, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "box", "size": [0.1, 0.1, 0.1]}]},
        {"name": "Right", "position": [0.4, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "box", "size": [0.1, 0.1, 0.1]}]}
      ]})");
}

}  // namespace

TEST_F(PhysicsFastPath, MeshColliderJoinsItsPartsIntoOneHull) {
    Ground();
    GameObject* bar = engine->Instantiate(Bar(R"(["Left", "Right", "Nowhere"])"), {0, 0.5f, 0}, Quaternion(1, 0, 0, 0),
                                          nullptr, "bar");
    GameObject* ball = engine->Instantiate(Bar("[]"), {3, 0.5f, 0}, Quaternion(1, 0, 0, 0), nullptr, "ball");
    ASSERT_TRUE(bar && ball);
    Steps(100);

    // It lies on the boxes, not on the little ball in the middle as the same template without
    // parts does.
    EXPECT_NEAR(bar->transform().position().y, 0.05f, 0.01f);
    EXPECT_NEAR(ball->transform().position().y, 0.02f, 0.01f);
    EXPECT_TRUE(Log::Contains("Mesh collider on \"Bar\": no piece \"Nowhere\" with a mesh"));

    // One convex shape: from above, the gap between the boxes is closed at their top.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 2, 0}, {0, -1, 0}}, hit));
    EXPECT_EQ(hit.gameObject, bar);
    EXPECT_NEAR(hit.point.y, 0.1f, 0.02f);  // the middle ball alone reaches 0.07

    // Copies of one template share the joined mesh, so the world builds its hull once.
    GameObject* again =
        engine->Instantiate(Bar(R"(["Left", "Right"])"), {-3, 0.5f, 0}, Quaternion(1, 0, 0, 0), nullptr, "bar");
    GameObject* twin =
        engine->Instantiate(Bar(R"(["Left", "Right"])"), {-5, 0.5f, 0}, Quaternion(1, 0, 0, 0), nullptr, "bar");
    auto joined = again->GetComponent<MeshCollider>()->sharedMesh();
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined, twin->GetComponent<MeshCollider>()->sharedMesh());
    EXPECT_NE(joined, ball->GetComponent<MeshCollider>()->sharedMesh());
}

// A trigger against each shape that takes the overlap-only test: nothing while 1 cm short,
// a begin 2 cm in, an end once 1 cm short again.
struct OverlapCase {
    const char* name;
    void (*add)(GameObject&);
};

class PhysicsFastPathOverlap : public PhysicsFastPath, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(PhysicsFastPathOverlap, TriggerMeetsTheShapeWhereItIs) {
    GameObject* zone = StaticBox("Zone", {1, 0, 0}, {1, 1, 1}, 0, true);
    auto* log = zone->AddComponent<TriggerLog>();
    GameObject* body = Object("Body", {-0.01f, 0, 0});
    body->AddComponent<Rigidbody>()->useGravity(false);
    GetParam().add(*body);  // reaches 0.5 m along +x from its centre
    Steps(10);
    EXPECT_EQ(log->Count('E'), 0);
    body->transform().position({0.02f, 0, 0});
    Steps(3);
    EXPECT_EQ(log->Shape("Body"), "ES");
    body->transform().position({-0.01f, 0, 0});
    Steps(3);
    EXPECT_EQ(log->Shape("Body"), "ESX");
}

// A few centimetres apart the broadphase still pairs the two, but the shapes are no longer tested:
// the overlap they had must end all the same, and come back when they meet again.
TEST_P(PhysicsFastPathOverlap, TriggerLetsGoOfABodyJustOutOfReach) {
    GameObject* zone = StaticBox("Zone", {1, 0, 0}, {1, 1, 1}, 0, true);
    auto* log = zone->AddComponent<TriggerLog>();
    GameObject* body = Object("Body", {0.02f, 0, 0});
    body->AddComponent<Rigidbody>()->useGravity(false);
    GetParam().add(*body);
    Steps(3);
    EXPECT_EQ(log->Shape("Body"), "ES");
    for (float x : {-0.06f, -0.03f}) {
        body->transform().position({x, 0, 0});
        Steps(3);
        EXPECT_EQ(log->Shape("Body"), "ESX") << "at " << x;
    }
    body->transform().position({0.02f, 0, 0});
    Steps(3);
    EXPECT_EQ(log->Shape("Body"), "ESXES");
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PhysicsFastPathOverlap,
    ::testing::Values(OverlapCase{"Mesh",
                                  [](GameObject& go) {
                                      go.AddComponent<MeshRenderer>()->mesh(Mesh::Sphere(0.5f, 48, 32));
                                      go.AddComponent<MeshCollider>();
                                  }},
                      OverlapCase{"HalfSizeMesh",
                                  [](GameObject& go) {
                                      go.transform().localScale({0.5f, 0.5f, 0.5f});
                                      go.AddComponent<MeshRenderer>()->mesh(Mesh::Sphere(1.f, 48, 32));
                                      go.AddComponent<MeshCollider>();
                                  }},
                      OverlapCase{"Sphere", [](GameObject& go) { go.AddComponent<SphereCollider>()->radius(0.5f); }},
                      OverlapCase{"Capsule",
                                  [](GameObject& go) {
                                      auto* c = go.AddComponent<CapsuleCollider>();
                                      c->direction(0);
                                      c->radius(0.2f);
                                      c->height(1.f);
                                  }}),
    [](const ::testing::TestParamInfo<OverlapCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicsFastPath, EachPartOfACompoundMeetsTheTriggerByItself) {
    GameObject* zone = StaticBox("Zone", {0, 0, 0}, {1, 1, 1}, 0, true);
    auto* log = zone->AddComponent<TriggerLog>();
    GameObject* body = Object("Body", {-2, 0, 0});
    Rigidbody* rb = body->AddComponent<Rigidbody>();
    rb->useGravity(false);
    GameObject* rod = Object("Rod", {0, 0, 0});
    rod->transform().SetParent(&body->transform(), false);
    auto* capsule = rod->AddComponent<CapsuleCollider>();
    capsule->direction(0);
    capsule->radius(0.1f);
    capsule->height(0.6f);
    GameObject* knob = Object("Knob", {0, 0, 0});
    knob->transform().SetParent(&body->transform(), false);
    knob->transform().localPosition({0, 0.8f, 0});  // above the zone's top at 0.5: never inside
    knob->AddComponent<SphereCollider>()->radius(0.1f);
    Steps(2);
    rb->velocity({3, 0, 0});
    Steps(60);
    EXPECT_EQ(log->Shape("Rod"), "ESX");
    EXPECT_EQ(log->Count('E', "Knob"), 0);
}

// Bodies made inside each other part without a push; those that stay inside each other are
// pushed apart after a moment, and bodies made apart collide at once.
struct SpawnCase {
    const char* name;
    float gap;    // between the two balls' surfaces when made; below zero inside each other
    float speed;  // each away from the other (below zero: towards)
};

class PhysicsFastPathSpawn : public PhysicsFastPath, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(PhysicsFastPathSpawn, BodiesMadeInsideEachOther) {
    const SpawnCase& c = GetParam();
    const float r = 0.2f;
    Rigidbody* a = BallBody("A", {-(r + c.gap / 2), 1, 0}, r);
    Rigidbody* b = BallBody("B", {r + c.gap / 2, 1, 0}, r);
    for (Rigidbody* rb : {a, b}) rb->useGravity(false);
    a->velocity({-c.speed, 0, 0});
    b->velocity({c.speed, 0, 0});
    Steps(40);
    const float apart = b->transform().position().x - a->transform().position().x;
    if (c.speed > 0) {
        // Out of each other on their own: the speeds they were given, nothing added.
        EXPECT_NEAR(b->velocity().x, c.speed, 0.01f);
        EXPECT_NEAR(a->velocity().x, -c.speed, 0.01f);
    } else if (c.speed == 0) {
        EXPECT_GT(apart, 2 * r - 0.02f) << "still inside each other";
    } else {
        EXPECT_GT(apart, 2 * r - 0.02f) << "they passed through each other";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PhysicsFastPathSpawn,
                         ::testing::Values(SpawnCase{"InsideDriftingApart", -0.04f, 0.1f},
                                           SpawnCase{"InsideAtRest", -0.1f, 0.f},
                                           SpawnCase{"ApartMovingTogether", 0.2f, -1.f}),
                         [](const ::testing::TestParamInfo<SpawnCase>& info) { return std::string(info.param.name); });
