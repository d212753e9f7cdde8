// The render scale: the device defaults, and the dynamic mode against frames whose cost follows a
// model of software drawing (a part that every frame pays, and a part that grows with the pixels).
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/RenderScale.h"

using namespace Quorvane::Engine;

namespace {

// Milliseconds to draw at scale s: `fixed` for the vertices and the interface, `pixels` at full
// size for the rest, and a deterministic wobble of up to `noise` either way.
struct CostModel {
    double fixed, pixels, noise = 0;
    int frame = 0;
    double operator()(float s) {
        const double wobble = noise * std::sin(frame++ * 2.399);
        return (fixed + pixels * s * s) * (1 + wobble);
    }
};

// Runs `frames` frames; the scale after each one.
std::vector<float> Feed(RenderScale& scale, CostModel& cost, int frames) {
    std::vector<float> seen;
    for (int i = 0; i < frames; ++i) {
        scale.FrameDrawn(cost(scale.value()));
        seen.push_back(scale.value());
    }
    return seen;
}

int Changes(const std::vector<float>& seen) {
    int n = 0;
    for (size_t i = 1; i < seen.size(); ++i) n += seen[i] != seen[i - 1];
    return n;
}

TEST(RenderScale, HandheldsDrawTheSceneAtThreeQuartersAndDesktopsAtFull) {
    EXPECT_FLOAT_EQ(RenderScale::DefaultFor(DeviceType::Handheld), 0.75f);
    EXPECT_FLOAT_EQ(RenderScale::DefaultFor(DeviceType::Desktop), 1.f);
    EXPECT_FLOAT_EQ(RenderScale(0.75f).value(), 0.75f);
    // Kept within what the dynamic mode may reach.
    EXPECT_FLOAT_EQ(RenderScale(0.2f).value(), RenderScale::kLowest);
    EXPECT_FLOAT_EQ(RenderScale(3.f).value(), 1.f);
}

TEST(RenderScale, AFixedScaleStaysWhateverTheFramesCost) {
    RenderScale scale(0.75f, false, 16);
    CostModel slow{30, 30};
    const auto seen = Feed(scale, slow, 600);
    EXPECT_EQ(Changes(seen), 0);
    EXPECT_FLOAT_EQ(scale.value(), 0.75f);
}

TEST(RenderScale, LongFramesLowerItOneStepASecondDownToHalf) {
    RenderScale scale(0.75f, true, 16);
    CostModel slow{20, 20};  // over the budget at any scale
    const auto seen = Feed(scale, slow, 30 * 20);
    EXPECT_FLOAT_EQ(scale.value(), RenderScale::kLowest);
    // Never more than one step between two frames, and never within the same second.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(std::abs(seen[i] - seen[i - 1]), RenderScale::kStep + 1e-4f);
    EXPECT_EQ(Changes(seen), 5);
    EXPECT_FLOAT_EQ(seen[RenderScale::kWindow - 2], 0.75f);
    EXPECT_FLOAT_EQ(seen[RenderScale::kWindow - 1], 0.70f);
}

TEST(RenderScale, ItComesBackUpWhenThereIsRoomButNoHigherThanItStarted) {
    RenderScale scale(0.75f, true, 16);
    CostModel slow{20, 20};
    Feed(scale, slow, 30 * 10);
    ASSERT_FLOAT_EQ(scale.value(), RenderScale::kLowest);
    CostModel fast{2, 8};  // plenty of room at full size
    auto seen = Feed(scale, fast, RenderScale::kWindow * RenderScale::kFirstWait - 1);
    EXPECT_FLOAT_EQ(scale.value(), RenderScale::kLowest) << "raising waits for several seconds of room";
    seen = Feed(scale, fast, 30 * 60);
    EXPECT_FLOAT_EQ(scale.value(), 0.75f);
    seen.insert(seen.begin(), RenderScale::kLowest);
    EXPECT_EQ(Changes(seen), 5);
}

// Frames just over the budget at the starting scale and within it one step down: the scale goes
// down that one step and stays, even with frames that vary by a tenth either way.
TEST(RenderScale, FramesNearTheBudgetSettleOnOneScaleWithoutPumping) {
    RenderScale scale(0.75f, true, 16);
    CostModel cost{4, 24, 0.1};  // 17.5 ms at 0.75, 15.8 at 0.70
    const auto seen = Feed(scale, cost, 30 * 120);
    EXPECT_LE(Changes(seen), 2);
    EXPECT_FLOAT_EQ(scale.value(), 0.70f);
}

// Where the pixels' share says a step up fits but the frames then run long (the cost jumps above a
// scale), each try waits twice as long as the one before, up to about a minute.
TEST(RenderScale, AStepUpThatHadToBeTakenBackWaitsLongerEachTime) {
    RenderScale scale(0.75f, true, 16);
    std::vector<int> raises;
    for (int i = 0; i < 30 * 300; ++i) {
        const float before = scale.value();
        scale.FrameDrawn(before > 0.72f ? 20.0 : 8.0);
        if (scale.value() > before) raises.push_back(i);
        EXPECT_GE(scale.value(), 0.70f - 1e-4f) << "it never goes further down than the step that fits";
    }
    ASSERT_GE(raises.size(), 4u);
    for (size_t i = 2; i < raises.size(); ++i) {
        const int gap = raises[i] - raises[i - 1], before = raises[i - 1] - raises[i - 2];
        EXPECT_GE(gap, before) << "try " << i;
        if (before < 30 * 30) {  // below the longest wait
            EXPECT_GT(gap, before * 3 / 2) << "try " << i;
        }
    }
    EXPECT_LE(raises.size(), 10u);
}

}  // namespace
