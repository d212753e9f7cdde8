// The round-complete panel as it is drawn: the preview scenes rendered offscreen (SDL's offscreen
// driver needs no display), then the pixels under the stars, the new-rank box and the buttons.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "EngineFixture.h"
#include "Picture.h"
#include "platform/base/Resources.h"
#include "platform/render/RendererSystem.h"
#include "platform/scene/Engine.h"
#include "platform/ui/UiSystem.h"
#include "ui/CompletePanel.h"

using namespace Quorvane;
using Engine::GameObject;

namespace {

using QuorvaneTest::Near;
using QuorvaneTest::Picture;
using QuorvaneTest::Rgb;

const Rgb kGold{0xff, 0xc8, 0x3d}, kGrey{0x8a, 0x8f, 0x99}, kAccent{0xff, 0x8a, 0x3d};

class CompletePanelPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsole(false);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        mData = QuorvaneTest::MakeTempDir("panel-picture");
    }
    void TearDown() override {
        engine.reset();
        Engine::Resources::SetRoot({});
        std::error_code ec;
        std::filesystem::remove_all(mData, ec);
    }

    // Runs the scene until its picture at `at` seconds is written, and loads it.
    void Render(const std::string& scene, float at) {
        Engine::EngineOptions o;
        o.headless = false;
        o.offscreen = true;
        o.simulatedClock = true;
        o.width = 540;
        o.height = 960;
        o.resourcesDir = QUORVANE_SOURCE_RESOURCES;
        o.dataDir = mData.string();
        o.firstScene = scene;
        o.screenshotPath = (mData / (scene + ".png")).string();
        o.screenshotAt = at;
        engine = std::make_unique<Engine::EngineCore>(o);
        auto* renderer = engine->GetSystem<Engine::RendererSystem>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_TRUE(renderer->drawing()) << Engine::RendererSystem::startupFailure();
        engine->Run(300);
        ASSERT_TRUE(renderer->screenshotWritten());
        ASSERT_TRUE(picture.Load(o.screenshotPath));
    }
    // The colour at a point of an element, as fractions of its rectangle on screen.
    Rgb ColourIn(const GameObject& go, float fx = 0.5f, float fy = 0.5f) const {
        auto r = Engine::UiSystem::ScreenRectOf(go);
        EXPECT_TRUE(r) << go.name() << " is not on screen";
        return r ? picture.At(r->x + r->width * fx, r->y + r->height * fy) : Rgb{-1, -1, -1};
    }
    static std::vector<GameObject*> Faces(const CompletePanel& p) {
        std::vector<GameObject*> out;
        for (auto* star : p.StarsPanel->transform().children())
            if (auto* face = star->Find("Face")) out.push_back(&face->gameObject());
        return out;
    }

    std::unique_ptr<Engine::EngineCore> engine;
    std::filesystem::path mData;
    Picture picture;
};

TEST_F(CompletePanelPictureTest, ThreeStarsAreGoldTwoAreGreyAndTheNewRankBoxAndButtonsShow) {
    Render("PanelPreview", 2.2f);
    CompletePanel* p = CompletePanel::Instance();
    ASSERT_NE(p, nullptr);
    const auto faces = Faces(*p);
    ASSERT_EQ(faces.size(), 5u);
    for (size_t i = 0; i < faces.size(); ++i) {
        const Rgb c = ColourIn(*faces[i]);
        EXPECT_TRUE(Near(c, i < 3 ? kGold : kGrey, 24)) << "star " << i << ": " << c.r << ", " << c.g << ", " << c.b;
    }
    // The box's gold frame, just inside its left edge, and the rank picture in its middle.
    auto box = Engine::UiSystem::ScreenRectOf(*p->NewRankPanel);
    ASSERT_TRUE(box);
    EXPECT_TRUE(Near(picture.At(box->x + 2, box->y + box->height / 2), kGold, 24));
    EXPECT_TRUE(Near(ColourIn(*p->NextButton, 0.12f), kAccent, 16)) << "left of the caption";
    const Rgb board = ColourIn(*p->LeaderboardButton, 0.5f, 0.12f);
    EXPECT_GT(std::min({board.r, board.g, board.b}), 150) << "the white leaderboard button (signed in)";
}

TEST_F(CompletePanelPictureTest, AFailedRoundShowsNoStarsAndNoRankBox) {
    Render("PanelPreviewFailed", 2.2f);
    CompletePanel* p = CompletePanel::Instance();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Faces(*p).empty());
    auto stars = Engine::UiSystem::ScreenRectOf(*p->StarsPanel);
    ASSERT_TRUE(stars);
    for (int i = 0; i < 5; ++i) {
        const Rgb c = picture.At(stars->x + stars->width * (i + 0.5f) / 5, stars->y + stars->height / 2);
        EXPECT_FALSE(Near(c, kGold, 40) || Near(c, kGrey, 30)) << "nothing star-coloured at star " << i;
    }
    EXPECT_TRUE(Near(ColourIn(*p->NextButton, 0.12f), kAccent, 16)) << "left of the caption";
    // The title is white text on the banner: plenty of near-white pixels inside the title's box.
    auto title = Engine::UiSystem::ScreenRectOf(*p->Title);
    ASSERT_TRUE(title);
    int white = 0;
    for (int y = static_cast<int>(title->y); y < title->y + title->height; ++y)
        for (int x = static_cast<int>(title->x); x < title->x + title->width; ++x) {
            const Rgb c = picture.At(static_cast<float>(x), static_cast<float>(y));
            white += c.r > 235 && c.g > 235 && c.b > 235;
        }
    EXPECT_GT(white, 2000) << "\"Mission failed\" in white";
}

}  // namespace
