// A target stays on its holder until something hits it, however long the round lasts, however its
// holder levitates and however long the frames are.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RoundFixture.h"
#include "platform/anim/Animator.h"
#include "platform/base/Time.h"
#include "platform/scene/SceneManager.h"

namespace {

class IdleTargets : public QuorvaneTest::RoundTest {};

}  // namespace

TEST_F(IdleTargets, StayOnTheirHoldersForTwoMinutesOnEveryLevitation) {
#ifdef QUORVANE_SANITIZED
    const std::vector<std::uint64_t> seeds = {12, 39};
#else
    const std::vector<std::uint64_t> seeds = {12, 39, 3, 7, 21, 55, 64, 90};
#endif
    RemoteValues({{"MinTargets", 4}, {"MaxTargets", 4}});
    int fell = 0;
    for (int levType = 0; levType <= 3; ++levType) {
        for (std::uint64_t seed : seeds) {
            SCOPED_TRACE("levitation " + std::to_string(levType) + ", seed " + std::to_string(seed));
            BootBare(seed);
            PlayManager* round = StartRound();
            ASSERT_NE(round, nullptr);
            for (const auto& h : round->Holders())
                if (auto* animator = h.holder->gameObject().GetComponent<Quorvane::Engine::Animator>())
                    animator->SetInteger("levType", levType);
            Run(120);
            for (const auto& h : round->Holders()) {
                const bool down = !h.holder || h.downed;
                EXPECT_FALSE(down) << "a target fell with nothing thrown";
                fell += down;
            }
            EXPECT_EQ(round->ThrowsDone(), 0);
            EXPECT_FALSE(round->IsOver());
        }
    }
    EXPECT_EQ(fell, 0);
}

TEST_F(IdleTargets, StayOnTheirHoldersThroughLongFrames) {
    // A slow phone or a browser tab catching up delivers frames of up to the engine's longest step;
    // the holders rise and the targets land on them just the same.
    for (float step : {0.2f, Quorvane::Engine::Time::kMaxStep}) {
        for (std::uint64_t seed : {1, 2, 3, 4}) {
            SCOPED_TRACE("frames of " + std::to_string(step) + " s, seed " + std::to_string(seed));
            BootBare(seed);
            engine->SetSimulatedStep(step);
            Quorvane::Engine::SceneManager::LoadScene("Game");
            Run(8);
            PlayManager* round = Round();
            ASSERT_NE(round, nullptr);
            for (const auto& h : round->Holders()) EXPECT_FALSE(!h.holder || h.downed) << "a target fell by itself";
            EXPECT_FALSE(round->IsOver());
        }
    }
}
