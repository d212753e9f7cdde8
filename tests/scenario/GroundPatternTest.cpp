// The round's ground, drawn: its pattern tiles across the meadow even when the scene before it
// (the tutorial) drew the same image clamped. A small offscreen run of the whole game.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SceneFlowFixture.h"
#include "core/AsyncLoader.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RendererSystem.h"
#include "platform/scene/GameObject.h"

namespace {

using namespace Quorvane;
using namespace Quorvane::Engine;

class GroundPatternTest : public QuorvaneTest::GameRun {
protected:
    void SetUp() override {
        GameRun::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        drawn = true;
        width = 270;
        height = 480;
    }

    MeshRenderer* Ground() const {
        GameObject* go = GameObject::Find("Ground");
        return go ? go->GetComponent<MeshRenderer>() : nullptr;
    }

    // How far the brightness spreads along a row of the ground near the bottom of the screen,
    // under the fruit and the tutorial's hand: the checker's light and dark squares where the
    // pattern tiles, one colour where a single stretched edge texel covers it all.
    int GroundSpread() {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(engine->GetSystem<RendererSystem>()->backend().ReadPixels(width, height, rgba));
        if (rgba.empty()) return -1;
        const size_t row = static_cast<size_t>(height / 12) * static_cast<size_t>(width);  // rows count from the bottom
        int lo = 3 * 255, hi = 0;
        for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
            const size_t i = (row + x) * 4;
            const int luma = rgba[i] + rgba[i + 1] + rgba[i + 2];
            lo = std::min(lo, luma);
            hi = std::max(hi, luma);
        }
        return hi - lo;
    }
};

TEST_F(GroundPatternTest, TheRoundsGroundTilesAfterTheTutorialDrewItClamped) {
    Boot();
    ASSERT_TRUE(engine->GetSystem<RendererSystem>()->drawing()) << RendererSystem::startupFailure();
    ASSERT_TRUE(ReachScene("Intro"));
    Click("Play Button");
    ASSERT_TRUE(ReachScene("Demo", 3)) << "a new player starts with the tutorial";

    // The tutorial's ground, made to stretch its image: the texture is drawn clamped first.
    MeshRenderer* tutorial = Ground();
    ASSERT_NE(tutorial, nullptr);
    const std::shared_ptr<Texture> shared = tutorial->sharedMaterial().mainTexture;
    ASSERT_NE(shared, nullptr);
    tutorial->material().repeat = false;
    Run(0.5);
    const int clamped = GroundSpread();

    AsyncLoader::LoadScene("Game", nullptr);
    ASSERT_TRUE(ReachScene("Game", 3));
    Run(1.5);  // the ground has risen into place
    MeshRenderer* round = Ground();
    ASSERT_NE(round, nullptr);
    ASSERT_EQ(round->sharedMaterial().mainTexture, shared) << "the round draws the tutorial's image";
    const int tiled = GroundSpread();

    EXPECT_LE(clamped, 4) << "the stretched image is one flat colour";
    EXPECT_GE(tiled, 15) << "the round's ground shows its checker";
}

}  // namespace
