// Holders: where they are placed, which model and colour they take, what happens when they have
// risen, and how a fallen target ends its holder. Over the game's own resources, headless.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "data/Fruit.h"
#include "data/Randomiser.h"
#include "data/Rank.h"
#include "data/Target.h"
#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "play/HolderManager.h"
#include "play/TargetManager.h"
#include "services/Storage.h"
#include "ui/Helper.h"

using namespace Quorvane;
using namespace Quorvane::Engine;

namespace {

constexpr const char* kNoSpot = "Could not find random position for holder";

class HolderTest : public QuorvaneTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartOnGameResources(11);
        Randomiser::Seed(11);
    }

    static HolderManager* Place(const Vector3& at, bool levitate = false) {
        HolderManager* h = HolderManager::Initialize(Fruit::Get("apple"), levitate, at);
        EXPECT_NE(h, nullptr) << "at " << at.x << ", " << at.y << ", " << at.z;
        return h;
    }
    static std::vector<std::string> LinesStartingWith(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& line : Log::Lines())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
    static size_t HolderCount() { return FindObjectsOfType<HolderManager>().size(); }
};

// Spacing is measured in the ground plane only, and exactly 0.7 is far enough.
TEST_F(HolderTest, ASpotIsFreeAtLeastSpacingAwayInTheGroundPlane) {
    Place({0, 1.5f, -2});
    struct Case {
        const char* what;
        Vector3 candidate;
        bool free;
    };
    const std::vector<Case> cases = {
        {"exactly 0.7 to the side", {0.7f, 1.5f, -2}, true},
        {"exactly 0.7 to the other side", {-0.7f, 1.5f, -2}, true},
        {"0.69 to the side", {0.69f, 1.5f, -2}, false},
        {"0.69 to the other side", {-0.69f, 1.5f, -2}, false},
        {"straight above", {0, 2.0f, -2}, false},
        {"0.69 away and a metre lower", {0.69f, 0.5f, -2}, false},
        {"0.7 away and a metre higher", {0.7f, 2.5f, -2}, true},
        {"far away", {0.9f, 1.1f, -0.6f}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(HolderManager::IsFreeSpot(c.candidate), c.free) << c.what;
}

TEST_F(HolderTest, AGivenPositionIsUsedUnchanged) {
    Place({0, 1.5f, -2});
    const std::vector<Vector3> given = {
        {0.3f, 1.5f, -2},       // closer than the spacing to the first
        {0.f, 1.8f, -1.7f},     // closer still, and higher
        {5.f, 0.2f, 7.5f},      // outside the play area
        {-0.3f, 1.75f, -3.2f},  // inside
    };
    std::vector<HolderManager*> made;
    for (const auto& p : given) made.push_back(Place(p));
    Seconds(0.8);  // risen into place
    for (size_t i = 0; i < given.size(); ++i) {
        ASSERT_NE(made[i], nullptr);
        EXPECT_LT(glm::length(made[i]->transform().position() - given[i]), 1e-5f) << i;
    }
    EXPECT_EQ(HolderCount(), 5u);
    EXPECT_FALSE(Log::Contains(kNoSpot));
}

TEST_F(HolderTest, TheOriginIsRefusedLikeAFullArea) {
    for (const Vector3 p : {Vector3(0, 0, 0), Vector3(0.000001f, 0, -0.000001f)}) {
        Log::Clear();
        EXPECT_EQ(HolderManager::Initialize(Fruit::Get("apple"), true, p), nullptr);
        EXPECT_EQ(Log::Count(kNoSpot), 1);
    }
    EXPECT_EQ(HolderCount(), 0u);
    // Just off the origin is a position like any other.
    EXPECT_NE(HolderManager::Initialize(Fruit::Get("apple"), true, Vector3(0.001f, 0, 0)), nullptr);
}

TEST_F(HolderTest, WithNoHolderAroundTheFirstCandidateIsTaken) {
    Randomiser::Seed(99);
    const Vector3 first = Randomiser::GenerateRandomPointInRange(HolderManager::kAreaFrom, HolderManager::kAreaTo);
    Randomiser::Seed(99);
    HolderManager* h = HolderManager::Initialize(Fruit::Get("apple"), false);
    ASSERT_NE(h, nullptr);
    Seconds(0.8);
    EXPECT_LT(glm::length(h->transform().position() - first), 1e-5f);
}

// Holders placed at random keep their distance from each other, and stay inside the play area.
TEST_F(HolderTest, RandomHoldersKeepTheSpacing) {
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        Randomiser::Seed(seed);
        std::vector<HolderManager*> placed;
        for (int i = 0; i < 4; ++i) {
            HolderManager* h = HolderManager::Initialize(Fruit::Get("apple"), false);
            ASSERT_NE(h, nullptr) << "seed " << seed;
            placed.push_back(h);
        }
        Seconds(0.8);
        for (size_t i = 0; i < placed.size(); ++i) {
            const Vector3 p = placed[i]->transform().position();
            EXPECT_TRUE(p.x >= -1 && p.x <= 1 && p.y >= 1 && p.y <= 2 && p.z >= -3.5f && p.z <= -0.5f)
                << p.x << ", " << p.y << ", " << p.z << " " << placed[i]->GetComponent<Animator>()->currentState();
            for (size_t j = 0; j < i; ++j)
                EXPECT_GE(Helper::PlainDistance(p, placed[j]->transform().position()), 0.7f) << "seed " << seed;
        }
        for (auto* h : placed) {
            if (h->targetManager) Destroy(h->targetManager->gameObject());
            Destroy(h->gameObject());
        }
        Frames(1);
    }
}

// A play area with no free spot left: 100 candidates are tried, then the holder is refused.
TEST_F(HolderTest, AFullAreaGivesNoHolderAfterAHundredCandidates) {
    for (float x = -1; x <= 1.01f; x += 0.5f)
        for (float z = -3.5f; z <= -0.49f; z += 0.5f) Place({x, 1.5f, z});
    const size_t before = HolderCount();

    Randomiser::Seed(5);
    Log::Clear();
    EXPECT_EQ(HolderManager::Initialize(Fruit::Get("banana"), false), nullptr);
    EXPECT_EQ(Log::Count(kNoSpot), 1);
    EXPECT_EQ(HolderCount(), before);

    // The next draw is the one after the hundredth candidate (three numbers each).
    const float next = Randomiser::GenerateRandomFloat();
    Randomiser::Seed(5);
    for (int i = 0; i < 300; ++i) Randomiser::GenerateRandomFloat();
    EXPECT_EQ(next, Randomiser::GenerateRandomFloat());
}

// The model follows the player's rank at each call; the colour follows the fruit, on the holder's
// own material, so holders of other rounds and the template keep theirs.
TEST_F(HolderTest, ModelFromTheRankAndColourFromTheFruit) {
    struct Case {
        int score;
        const char* rank;
        const char* fruit;
    };
    const std::vector<Case> cases = {{0, "wood", "apple"}, {500, "stone", "banana"}, {30000, "crystal", "plum"}};
    std::vector<HolderManager*> made;
    float x = -0.9f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rank);
        Storage::Instance().SetScore(c.score);
        ASSERT_EQ(Rank::My().Key(), c.rank);
        HolderManager* h = HolderManager::Initialize(Fruit::Get(c.fruit), false, Vector3(x, 1.2f, -2));
        x += 0.9f;
        ASSERT_NE(h, nullptr);
        made.push_back(h);

        GameObject* bare = engine->Instantiate(*Rank::My().HolderTemplate(), {0, -5, 0}, Quaternion(1, 0, 0, 0));
        ASSERT_NE(bare, nullptr);
        EXPECT_EQ(h->gameObject().name(), bare->name());

        auto* first = h->gameObject().GetComponentInChildren<MeshRenderer>();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->hasOwnMaterial());
        EXPECT_EQ(first->sharedMaterial().color, Fruit::Get(c.fruit).HolderColor());
        EXPECT_EQ(h->fruit.Key(), c.fruit);
        EXPECT_TRUE(h->target.HasData());
        // The template and the other parts keep their own colours.
        auto bareParts = bare->GetComponentsInChildren<MeshRenderer>();
        auto parts = h->gameObject().GetComponentsInChildren<MeshRenderer>();
        ASSERT_EQ(parts.size(), bareParts.size());
        EXPECT_NE(bareParts.front()->sharedMaterial().color, Fruit::Get(c.fruit).HolderColor());
        for (size_t i = 1; i < parts.size(); ++i)
            EXPECT_EQ(parts[i]->sharedMaterial().color, bareParts[i]->sharedMaterial().color);
        Destroy(*bare);
    }
    EXPECT_NE(made[0]->gameObject().GetComponentInChildren<MeshRenderer>()->sharedMaterial().color,
              made[1]->gameObject().GetComponentInChildren<MeshRenderer>()->sharedMaterial().color);
}

TEST_F(HolderTest, TheHeadingTurnsOnlyAboutTheVertical) {
    std::vector<float> headings;
    for (int i = 0; i < 6; ++i) {
        HolderManager* h = Place({-1.f + 0.4f * static_cast<float>(i), 1.5f, -2});
        const Quaternion q = h->transform().rotation();
        EXPECT_NEAR((q * kUp).y, 1.f, 1e-5f);
        headings.push_back(EulerAngles(q).y);
    }
    // Drawn anew for each holder.
    EXPECT_NE(headings[0], headings[1]);
}

// The form it rises on; when the model has risen: the levitation type, its log line, and the
// target put on top.
TEST_F(HolderTest, OnceRisenTheHolderLevitatesAndGetsItsTarget) {
    struct Case {
        bool levitate;
        int lowest, highest;
    };
    const std::vector<Case> cases = {{false, 0, 0}, {true, 1, 3}, {true, 1, 3}, {true, 1, 3}};
    float x = -0.9f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levitate ? "levitating" : "still");
        Log::Clear();
        const Vector3 at{x, 1.4f, -2.5f};
        x += 0.6f;
        HolderManager* h = Place(at, c.levitate);
        ASSERT_NE(h, nullptr);
        // A levitating holder rises on its hover form, its column in the fruit's holder colour.
        Transform* stand = h->transform().Find("Stand");
        Transform* hover = h->transform().Find("Hover");
        ASSERT_TRUE(stand && hover);
        EXPECT_EQ(stand->gameObject().activeSelf(), !c.levitate);
        EXPECT_EQ(hover->gameObject().activeSelf(), c.levitate);
        auto* column = h->gameObject().GetComponentInChildren<MeshRenderer>();
        ASSERT_NE(column, nullptr);
        EXPECT_TRUE(column->transform().IsChildOf(c.levitate ? hover : stand));
        EXPECT_EQ(column->sharedMaterial().color, Fruit::Get("apple").HolderColor());
        EXPECT_FALSE(h->targetManager) << "the target waits for the rise";
        Seconds(0.4);
        EXPECT_FALSE(h->targetManager);
        Seconds(0.4);
        ASSERT_TRUE(h->targetManager);

        const int levType = h->GetComponent<Animator>()->GetInteger("levType");
        EXPECT_GE(levType, c.lowest);
        EXPECT_LE(levType, c.highest);
        EXPECT_EQ(LinesStartingWith("Holder instantiated. Levitation: "),
                  std::vector<std::string>{"Holder instantiated. Levitation: " + std::to_string(levType)});

        GameObject& target = h->targetManager->gameObject();
        EXPECT_EQ(target.transform().parent(), nullptr) << "an object of its own";
        EXPECT_EQ(target.name(), Prefabs::Load("Prefabs/" + h->target.TemplateName())->value("name", ""));
        EXPECT_FALSE(h->targetManager->downed);
        EXPECT_FALSE(h->downed);
    }
}

// The target goes on unrotated, at the holder's own position, whatever the holder's heading.
TEST_F(HolderTest, TheTargetIsPlacedUnrotatedAtTheHolder) {
    HolderManager* h = Place({0.3f, 1.6f, -1.4f});
    ASSERT_NE(h, nullptr);
    while (!h->targetManager && engine->time() < 2) engine->Frame();
    ASSERT_TRUE(h->targetManager);
    // Where the holder stood when it signalled: on its spot, at the very end of the rise. The holder
    // rises with the physics, so one physics step has already settled the target by a hair.
    const Vector3 p = h->targetManager->transform().position();
    EXPECT_NEAR(p.x, 0.3f, 0.001f);
    EXPECT_NEAR(p.z, -1.4f, 0.001f);
    EXPECT_NEAR(p.y, 1.6f, 0.005f);
    const Transform& t = h->targetManager->transform();
    EXPECT_GT(glm::abs(glm::dot(t.rotation(), Quaternion(1, 0, 0, 0))), 0.9999f);
}

TEST_F(HolderTest, ATargetWithoutTemplateLeavesTheHolderBare) {
    HolderManager* h = Place({0, 1.5f, -2});
    ASSERT_NE(h, nullptr);
    h->target = Target::Get("no such target");
    Seconds(1);
    EXPECT_FALSE(h->targetManager);
    EXPECT_EQ(Log::Count("Target no such target doesn't have a prefab"), 1);
    EXPECT_EQ(Log::Count("Holder instantiated. Levitation: 0"), 1);
    EXPECT_FALSE(h->downed);
}

// The whole fall: the target is knocked off, the holder goes "out", reports once with its target
// and is removed a second later; its down flag is still there to read, and the target stays.
TEST_F(HolderTest, AKnockedOffTargetEndsItsHolderASecondLater) {
    HolderManager* h = Place({0, 1.5f, -2});
    ASSERT_NE(h, nullptr);
    std::vector<std::string> reports;
    const HolderManager::Entry kept = h->entry();
    bool downedWhenReported = false;
    h->onDown = [&](const Target& t) {
        reports.push_back(*t.Key());
        downedWhenReported = static_cast<bool>(kept.downed);
    };
    const std::string targetKey = *h->target.Key();

    Seconds(2);  // risen, and the target has settled
    ASSERT_TRUE(h->targetManager);
    ASSERT_TRUE(reports.empty());
    Ref<GameObject> target(&h->targetManager->gameObject());
    Ref<GameObject> holder(&h->gameObject());

    target->GetComponent<Rigidbody>()->AddForce(Vector3(2.5f, 0.6f, 0), ForceMode::VelocityChange);
    while (engine->time() < 5 && reports.empty()) engine->Frame();
    const double fellAt = engine->time();
    ASSERT_EQ(reports, std::vector<std::string>{targetKey});
    EXPECT_TRUE(downedWhenReported) << "the flag is set before the owner hears of it";
    EXPECT_TRUE(holder->GetComponent<Animator>()->IsTriggerSet("out") ||
                holder->GetComponent<Animator>()->IsInState("out"));

    while (holder && engine->time() < fellAt + 2) engine->Frame();
    EXPECT_FALSE(holder);
    EXPECT_NEAR(engine->time() - fellAt, 1.0, 0.05);
    EXPECT_FALSE(kept.holder);
    EXPECT_TRUE(kept.downed) << "readable after the holder is gone";
    EXPECT_TRUE(target) << "the target stays in the scene";
    EXPECT_EQ(reports.size(), 1u);
}

}  // namespace
