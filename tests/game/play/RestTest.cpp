// Fruits and targets press themselves down while they settle; once they rest, the press must not
// keep them awake, or a heap lying against them would never fall asleep.
#include <gtest/gtest.h>

#include "ThrowFixture.h"
#include "platform/physics/BoxCollider.h"
#include "play/TargetManager.h"

using namespace Quorvane;
using Quorvane::Engine::Vector3;

namespace {

class RestTest : public QuorvaneTest::ThrowWorld {
protected:
    void SetUp() override {
        ThrowWorld::SetUp();
        Boot();
        Ground(Throwable::kEffectLayer);
    }
};

TEST_F(RestTest, AFruitOnAHolderFallsAsleepAndAHeapAgainstItToo) {
    Block("Column", {0, 0.35f, 0}, {0.2f, 0.7f, 0.2f}, Throwable::kHolderLayer);
    Block("Plate", {0, 0.73f, 0}, {0.6f, 0.06f, 0.6f}, Throwable::kHolderLayer);
    Throwable* onHolder = MakeFruit("apple", {0, 0.95f, 0});
    ASSERT_NE(onHolder, nullptr);
    onHolder->Drop();
    // Fruits on the ground about the holder's foot, which its volume reaches.
    std::vector<Throwable*> heap;
    for (int i = 0; i < 4; ++i) {
        Throwable* t =
            MakeFruit("banana", {0.22f, 0.15f + 0.15f * static_cast<float>(i), 0.05f * static_cast<float>(i)});
        ASSERT_NE(t, nullptr);
        t->Drop();
        heap.push_back(t);
    }
    Seconds(6);
    EXPECT_GT(onHolder->transform().position().y, 0.76f) << "it rests on the holder";
    EXPECT_TRUE(onHolder->Rigidbody()->IsSleeping());
    for (Throwable* t : heap) EXPECT_TRUE(t->Rigidbody()->IsSleeping());
}

TEST_F(RestTest, AFallenTargetFallsAsleep) {
    auto* target = Engine::GameObject::Create("Target");
    target->transform().position({0, 0.3f, 0});
    target->AddComponent<Engine::Rigidbody>();
    target->AddComponent<Engine::BoxCollider>()->size({0.2f, 0.4f, 0.2f});
    target->AddComponent<TargetManager>();
    Seconds(5);
    EXPECT_NEAR(target->transform().position().y, 0.2f, 0.02f);
    EXPECT_TRUE(target->GetComponent<Engine::Rigidbody>()->IsSleeping());
}

}  // namespace
