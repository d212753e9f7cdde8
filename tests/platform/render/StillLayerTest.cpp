// What the still layer keeps and what it draws again, without GL: a camera over a ground, a box
// that stands and a ball that moves.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "platform/render/MeshRenderer.h"
#include "platform/render/StillLayer.h"
#include "platform/scene/Mesh.h"

using namespace Quorvane::Engine;

namespace {

constexpr int kW = 270, kH = 480;

struct Scene {
    std::shared_ptr<const Mesh> ground = Mesh::Plane(12, 12), box = Mesh::Box(), ball = Mesh::Sphere(0.5f);
    Material material;
    Matrix4 view = glm::lookAt(Vector3(0, 3, -8), Vector3(0, 0, 0), Vector3(0, 1, 0));
    Matrix4 projection = glm::perspective(glm::radians(60.f), float(kW) / kH, 0.1f, 200.f);

    RenderFrame Frame(float ballX, bool withBall = true) const {
        RenderFrame f;
        f.width = kW;
        f.height = kH;
        f.hasCamera = true;
        f.view = view;
        f.projection = projection;
        if (withBall) f.opaque.push_back({ball.get(), &material, glm::translate(Matrix4(1.f), {ballX, 0.5f, -1}), 6});
        f.opaque.push_back({box.get(), &material, glm::translate(Matrix4(1.f), {0, 0.5f, 0}), 8});
        f.opaque.push_back({ground.get(), &material, Matrix4(1.f), 9});
        return f;
    }
};

bool Inside(const PixelRect& inner, const PixelRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

TEST(StillLayerTest, KeepsWhatStoodStillAndDrawsTheMovingBallWithinItsSavedTiles) {
    Scene s;
    StillLayer layer;
    const Matrix4 vp = s.projection * s.view;
    // Nothing is kept until the camera and the things have stood for a few frames.
    for (int i = 0; i < StillLayer::kSettle - 1; ++i) EXPECT_FALSE(layer.Next(s.Frame(0), vp, kW, kH).keep);
    // The ball starts to move: the box and the ground are drawn into the kept picture once.
    auto plan = layer.Next(s.Frame(0.2f), vp, kW, kH);
    ASSERT_TRUE(plan.keep);
    EXPECT_TRUE(plan.redraw);
    EXPECT_EQ(plan.stillOpaque, (std::vector<int>{1, 2}));
    EXPECT_EQ(plan.movingOpaque, (std::vector<int>{0}));
    for (int i = 1; i < 10; ++i) {
        plan = layer.Next(s.Frame(0.2f * static_cast<float>(i + 1)), vp, kW, kH);
        ASSERT_TRUE(plan.keep);
        EXPECT_FALSE(plan.redraw) << "frame " << i;
        ASSERT_EQ(plan.opaqueRects.size(), 1u);
        // The ball's box lies within the tiles that are saved, and those are whole tiles.
        bool covered = false;
        for (const PixelRect& r : plan.saved) {
            covered = covered || Inside(plan.opaqueRects[0], r);
            EXPECT_EQ(r.x % StillLayer::kTile, 0);
            EXPECT_EQ(r.y % StillLayer::kTile, 0);
        }
        EXPECT_TRUE(covered) << "frame " << i;
    }
}

TEST(StillLayerTest, DrawsAnewOrWholeWhenTheKeptPictureNoLongerHolds) {
    Scene s;
    const Matrix4 vp = s.projection * s.view;
    struct Case {
        const char* what;
        RenderFrame next;
        bool keep, redraw;
    };
    RenderFrame turned = s.Frame(1);
    turned.view = glm::lookAt(Vector3(0.5f, 3, -8), Vector3(0, 0, 0), Vector3(0, 1, 0));
    RenderFrame boxGone = s.Frame(1);
    boxGone.opaque.erase(boxGone.opaque.begin() + 1);
    RenderFrame crowd = s.Frame(1);
    crowd.opaque.push_back({s.box.get(), &s.material, glm::scale(Matrix4(1.f), {6, 6, 1}), 3});  // fills the view
    RenderFrame broken = s.Frame(1);
    broken.opaque[0].model[3].x = std::nanf("");  // covers the whole picture, for all anyone knows
    const Case cases[] = {
        {"the ball moves on", s.Frame(1), true, false},
        {"the camera turns", turned, false, false},
        {"the box goes", boxGone, true, true},
        {"something moving fills over half the picture", crowd, false, false},
        {"a moving thing's matrix is no number", broken, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StillLayer layer;
        for (int i = 0; i < StillLayer::kSettle; ++i) layer.Next(s.Frame(0), vp, kW, kH);
        ASSERT_TRUE(layer.Next(s.Frame(0.5f), vp, kW, kH).keep);
        const auto plan = layer.Next(c.next, c.next.projection * c.next.view, kW, kH);
        EXPECT_EQ(plan.keep, c.keep);
        EXPECT_EQ(plan.redraw, c.redraw);
    }
}

TEST(StillLayerTest, CoverTurnsBoxesIntoTilesThatDoNotOverlap) {
    const std::vector<PixelRect> boxes = {{10, 10, 20, 20}, {25, 5, 50, 10}, {200, 400, 100, 200}, {0, 0, 0, 0}};
    const auto tiles = StillLayer::Cover(boxes, kW, kH);
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_TRUE(Inside(tiles[i], {0, 0, kW, kH})) << "clipped to the picture";
        for (size_t j = i + 1; j < tiles.size(); ++j) {
            const PixelRect& a = tiles[i];
            const PixelRect& b = tiles[j];
            EXPECT_FALSE(a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height);
        }
    }
    // Every pixel of every box (on the picture: the last one reaches past its corner) is in some tile.
    for (const PixelRect& b : boxes)
        for (int y = b.y; y < std::min(kH, b.y + b.height); ++y)
            for (int x = b.x; x < std::min(kW, b.x + b.width); ++x) {
                bool in = false;
                for (const PixelRect& t : tiles)
                    in = in || (x >= t.x && x < t.x + t.width && y >= t.y && y < t.y + t.height);
                ASSERT_TRUE(in) << x << "," << y;
            }
    long long area = 0;
    for (const PixelRect& t : tiles) area += static_cast<long long>(t.width) * t.height;
    EXPECT_LE(area, 12 * 32 * 32) << "no more than the twelve tiles the boxes touch";
}

}  // namespace
