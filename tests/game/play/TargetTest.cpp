// Targets: the trigger volume they get, the light push that keeps them on a bobbing holder, and
// the one report when they leave a holder.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "PhysicsFixture.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "play/TargetManager.h"

using namespace Quorvane;
using namespace Quorvane::Engine;
using QuorvaneTest::PhysicsTest;

namespace {

class TargetTest : public PhysicsTest {
protected:
    // A target from an inline template, with the behaviour attached as the holder attaches it.
    TargetManager* Make(const nlohmann::json& templ, const Vector3& at) {
        GameObject* go = engine->Instantiate(templ, at, Quaternion(1, 0, 0, 0));
        EXPECT_NE(go, nullptr);
        return go ? go->AddComponent<TargetManager>() : nullptr;
    }
    static std::vector<BoxCollider*> Triggers(GameObject& go) {
        std::vector<BoxCollider*> out;
        for (auto* b : go.GetComponents<BoxCollider>())
            if (b->isTrigger()) out.push_back(b);
        return out;
    }
};

void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_LT(glm::length(a - b), 1e-5f) << what << ": " << a.x << ", " << a.y << ", " << a.z;
}

// The trigger comes from what is drawn, in world size, centred on the object's origin; a target
// that brings a trigger box of its own keeps it.
TEST_F(TargetTest, ATargetWithoutTriggerGetsOneTheSizeOfItsRenderer) {
    const nlohmann::json ownRenderer = nlohmann::json::parse(R"({
        "name": "Block", "components": [
          {"type": "Rigidbody", "useGravity": false},
          {"type": "MeshRenderer", "mesh": "box", "size": [0.2, 0.4, 0.3]}
        ]})");
    const nlohmann::json scaled = nlohmann::json::parse(R"({
        "name": "Wide", "scale": [2, 1, 1], "components": [
          {"type": "Rigidbody", "useGravity": false},
          {"type": "MeshRenderer", "mesh": "box", "size": [0.2, 0.4, 0.3]}
        ]})");
    const nlohmann::json solidOnly = nlohmann::json::parse(R"({
        "name": "Solid", "components": [
          {"type": "Rigidbody", "useGravity": false},
          {"type": "MeshRenderer", "mesh": "box", "size": [0.2, 0.2, 0.2]},
          {"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}
        ]})");
    const nlohmann::json ownTrigger = nlohmann::json::parse(R"({
        "name": "Ready", "components": [
          {"type": "Rigidbody", "useGravity": false},
          {"type": "MeshRenderer", "mesh": "box", "size": [0.2, 0.2, 0.2]},
          {"type": "BoxCollider", "isTrigger": true, "center": [0, 0.1, 0], "size": [0.5, 0.5, 0.5]}
        ]})");
    const nlohmann::json parts = nlohmann::json::parse(R"({
        "name": "Parts", "components": [{"type": "Rigidbody", "useGravity": false}],
        "children": [
          {"name": "Low", "position": [0, 0.1, 0], "components": [{"type": "MeshRenderer", "mesh": "box", "size": [0.2, 0.2, 0.2]}]},
          {"name": "High", "position": [0, 0.3, 0], "components": [{"type": "MeshRenderer", "mesh": "box", "size": [0.1, 0.2, 0.1]}]}
        ]})");
    struct Case {
        const char* what;
        const nlohmann::json& templ;
        size_t boxes;  // all box colliders after start
        Vector3 center, size;
    };
    const std::vector<Case> cases = {
        {"own renderer", ownRenderer, 1, {0, 0, 0}, {0.2f, 0.4f, 0.3f}},
        {"scaled: the world size, taken as it is", scaled, 1, {0, 0, 0}, {0.4f, 0.4f, 0.3f}},
        {"a solid box is not a trigger", solidOnly, 2, {0, 0, 0}, {0.2f, 0.2f, 0.2f}},
        {"its own trigger", ownTrigger, 1, {0, 0.1f, 0}, {0.5f, 0.5f, 0.5f}},
        {"drawn in parts", parts, 1, {0, 0, 0}, {0.2f, 0.4f, 0.2f}},
    };
    float x = -4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TargetManager* t = Make(c.templ, {x, 3, 0});
        x += 2;
        ASSERT_NE(t, nullptr);
        Frames(1);
        EXPECT_EQ(t->gameObject().GetComponents<BoxCollider>().size(), c.boxes);
        auto triggers = Triggers(t->gameObject());
        ASSERT_EQ(triggers.size(), 1u);
        ExpectNear(triggers[0]->center(), c.center, "centre");
        ExpectNear(triggers[0]->size(), c.size, "size");
    }
}

// The push is a continuous, mass-dependent force of 0.01 downwards, every physics step, on a
// standing target as on a fallen one.
TEST_F(TargetTest, ATargetIsPushedDownEveryPhysicsStep) {
    const nlohmann::json templ = nlohmann::json::parse(R"({
        "name": "Floating", "components": [
          {"type": "Rigidbody", "useGravity": false, "angularDrag": 0},
          {"type": "BoxCollider", "isTrigger": true, "size": [0.1, 0.1, 0.1]}
        ]})");
    struct Case {
        float mass;
        bool downed;
    };
    const std::vector<Case> cases = {{0.07f, false}, {0.5f, false}, {2.f, false}, {0.5f, true}};
    std::vector<TargetManager*> made;
    float x = -4;
    for (const auto& c : cases) {
        TargetManager* t = Make(templ, {x, 5, 0});
        x += 2;
        ASSERT_NE(t, nullptr);
        t->GetComponent<Rigidbody>()->mass(c.mass);
        t->downed = c.downed;
        made.push_back(t);
    }
    Frames(1);  // started: the push begins with the next physics step
    const double from = engine->time();
    Steps(50);
    const float seconds = static_cast<float>(engine->time() - from);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].mass);
        const Vector3 v = made[i]->GetComponent<Rigidbody>()->velocity();
        EXPECT_NEAR(v.y, -0.01f / cases[i].mass * seconds, 0.02f * 0.01f / cases[i].mass);
        EXPECT_NEAR(v.x, 0.f, 1e-6f);
        EXPECT_NEAR(v.z, 0.f, 1e-6f);
    }
}

// Only leaving a holder collider (layer 6) counts, and only the first time.
TEST_F(TargetTest, LeavingAHolderIsReportedOnce) {
    const nlohmann::json templ = nlohmann::json::parse(R"({
        "name": "Target", "components": [
          {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
          {"type": "BoxCollider", "isTrigger": true, "size": [0.2, 0.2, 0.2]}
        ]})");
    struct Case {
        const char* what;
        int layer;   // of the collider the target stands in
        int leaves;  // times the target is moved out (and back in between)
        int reports;
    };
    const std::vector<Case> cases = {
        {"off a holder", 6, 1, 1},
        {"off a holder, back on, off again", 6, 3, 1},
        {"off something else", 0, 1, 0},
        {"off something on the fruit's layer", 7, 2, 0},
    };
    float x = -6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector3 at{x, 1, 0};
        x += 3;
        StaticBox("Stand", at, {0.5f, 0.5f, 0.5f}, c.layer);
        TargetManager* t = Make(templ, at);
        ASSERT_NE(t, nullptr);
        int reports = 0;
        t->onDown = [&reports] { ++reports; };
        Steps(3);
        ASSERT_EQ(reports, 0) << "standing is not falling";
        for (int i = 0; i < c.leaves; ++i) {
            t->transform().position(at + Vector3(0, 1.5f, 0));
            Steps(3);
            if (i + 1 < c.leaves) {
                t->transform().position(at);
                Steps(3);
            }
        }
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(t->downed, c.reports > 0);
    }
}

}  // namespace
