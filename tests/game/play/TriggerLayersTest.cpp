// The trigger volumes of fruits and targets on collision layers of their own: a fruit's volume
// meets what sets off a crazy fruit's effect, the holders and the targets' volumes, and nothing
// else, so a heap of fruits pairs no volume with the fruits around it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "ThrowFixture.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "play/TargetManager.h"
#include "play/TriggerLayers.h"

using namespace Quorvane;
using Quorvane::Engine::BoxCollider;
using Quorvane::Engine::Physics;
using Quorvane::Engine::Vector3;

namespace {

class TriggerLayersTest : public QuorvaneTest::ThrowWorld {
protected:
    void SetUp() override {
        ThrowWorld::SetUp();
        Boot();
    }

    static BoxCollider* Volume(Engine::GameObject& go) {
        for (BoxCollider* b : go.GetComponents<BoxCollider>())
            if (b->isTrigger()) return b;
        return nullptr;
    }
};

TEST_F(TriggerLayersTest, AFruitsVolumeMeetsTheEffectTheHoldersAndTheTargetsVolumesAlone) {
    for (const Fruit& f : Fruit::All()) {
        SCOPED_TRACE(*f.Key());
        Throwable* t = MakeFruit(*f.Key(), {0, 1, 0});
        ASSERT_NE(t, nullptr);
        BoxCollider* volume = Volume(t->gameObject());
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->collisionLayer(), TriggerLayers::kFruit);
        EXPECT_EQ(t->gameObject().layer(), 7) << "the touch test still finds it by the fruit's layer";
        Engine::Destroy(t->gameObject());
    }
    for (int layer = 0; layer < Physics::kLayerCount; ++layer) {
        const bool meets =
            layer == Throwable::kEffectLayer || layer == Throwable::kHolderLayer || layer == TriggerLayers::kTarget;
        EXPECT_EQ(Physics::GetIgnoreLayerCollision(TriggerLayers::kFruit, layer), !meets) << "layer " << layer;
    }
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(TriggerLayers::kTarget, 0)) << "targets' volumes meet everything";
}

// Fruits dropped one onto another into a heap on the round's ground: each hears the ground and
// none of the fruits it lies against. With the volumes on their fruits' own layers (as they were)
// the same heap has fruits hearing each other, so the heap is one where the layer tells.
TEST_F(TriggerLayersTest, AFruitInAHeapHearsTheGroundAndNoneOfTheFruitsAroundIt) {
    for (const bool ownLayer : {true, false}) {
        SCOPED_TRACE(ownLayer ? "volumes on their own layer" : "volumes on their fruits' layers");
        Boot();
        Ground(Throwable::kEffectLayer);
        std::vector<QuorvaneTest::TriggerLog*> logs;
        const char* kinds[] = {"apple", "banana", "orange", "pear"};
        for (int i = 0; i < 12; ++i) {
            const float x = 0.04f * static_cast<float>(i % 3), z = 0.03f * static_cast<float>(i % 2);
            Throwable* t = MakeFruit(kinds[i % 4], {x, 0.2f + 0.32f * static_cast<float>(i), z});
            ASSERT_NE(t, nullptr);
            t->gameObject().name("Fruit " + std::to_string(i));
            if (!ownLayer) Volume(t->gameObject())->collisionLayer(-1);
            t->Drop();
            logs.push_back(t->gameObject().AddComponent<QuorvaneTest::TriggerLog>());
        }
        Seconds(4);
        int heardFruits = 0, heardGround = 0;
        for (auto* log : logs) {
            heardGround += log->Count('E', "Ground") > 0 ? 1 : 0;
            for (auto& e : log->entries) heardFruits += e.other.rfind("Fruit ", 0) == 0 ? 1 : 0;
        }
        EXPECT_GT(heardGround, 6);
        if (ownLayer)
            EXPECT_EQ(heardFruits, 0);
        else
            EXPECT_GT(heardFruits, 0);
    }
}

TEST_F(TriggerLayersTest, ATargetsVolumeHearsAFruitsVolumeAndAPlainSolidDoesNot) {
    auto* target = Engine::GameObject::Create("Target");
    target->transform().position({0, 1, 0});
    target->AddComponent<Engine::Rigidbody>()->useGravity(false);
    auto* box = target->AddComponent<BoxCollider>();
    box->size({0.3f, 0.3f, 0.3f});
    box->isTrigger(true);
    target->AddComponent<TargetManager>();
    auto* targetLog = target->AddComponent<QuorvaneTest::TriggerLog>();
    auto* shelf = Block("Shelf", {2, 1, 0}, {0.3f, 0.3f, 0.3f}, 0);
    auto* shelfLog = shelf->AddComponent<QuorvaneTest::TriggerLog>();
    Frames(1);
    EXPECT_EQ(box->collisionLayer(), TriggerLayers::kTarget);

    // Weightless with its solids off, as a charged fruit hangs: only its volume can meet anything.
    Throwable* apple = MakeFruit("apple", {0, 1, 0});
    Throwable* pear = MakeFruit("pear", {2, 1, 0});
    for (Throwable* t : {apple, pear}) t->TurnColliders(false);
    Frames(5);
    EXPECT_EQ(targetLog->Count('E', "Apple"), 1);
    EXPECT_EQ(shelfLog->Count('E', "Pear"), 0);
}

}  // namespace
