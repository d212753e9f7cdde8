// What the interface puts in the draw list, and where: rectangle layout against the canvas scale,
// image fills, canvas-group alpha, drawing order and the immediate-mode overlay.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/UiDraw.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/scene/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Gui.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiMesh.h"
#include "platform/ui/UiSystem.h"

using namespace Quorvane::Engine;
using QuorvaneTest::EngineTest;

namespace {

// The bounds start inside out, so the first vertex replaces both corners. If nothing was drawn
// they stay that way and mean nothing, so look at area or vertices first. Vertices are counted
// once per triangle corner: a quad of two triangles counts 6.
struct Box {
    Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    float area = 0;
    int vertices = 0;
};

// Covered area and bounds of the triangles drawn in one colour (alpha ignored).
Box Drawn(const Vector3& rgb) {
    Box b;
    for (auto& batch : UiDrawList::Batches())
        for (size_t i = 0; i + 2 < batch.indices.size(); i += 3) {
            const UiVertex& a = batch.vertices[batch.indices[i]];
            const UiVertex& c1 = batch.vertices[batch.indices[i + 1]];
            const UiVertex& c2 = batch.vertices[batch.indices[i + 2]];
            // The first corner's colour decides for the whole triangle. The tolerance is well
            // under one step of an 8-bit channel (about 0.004), so neighbouring colours stay
            // apart.
            if (glm::distance(Vector3(a.color), rgb) > 1e-3f) continue;
            Vector2 e1 = c1.position - a.position, e2 = c2.position - a.position;
            // Half the cross product of two edges, made positive so that the winding does not
            // matter. Triangles that overlap are counted twice.
            b.area += std::abs(e1.x * e2.y - e1.y * e2.x) * 0.5f;
            for (const UiVertex* v : {&a, &c1, &c2}) {
                b.lo = glm::min(b.lo, v->position);
                b.hi = glm::max(b.hi, v->position);
                ++b.vertices;
            }
        }
    return b;
}

// Colours of the drawn vertices in drawing order, one entry per change.
std::vector<Vector3> ColourSequence() {
    // A colour that comes back after another one is listed again, so the result shows the order of
    // drawing and not just the set of colours. Alpha is ignored, and so are invisible elements,
    // since they add no vertices.
    std::vector<Vector3> out;
    for (auto& batch : UiDrawList::Batches())
        for (auto& v : batch.vertices)
            if (out.empty() || glm::distance(out.back(), Vector3(v.color)) > 1e-3f) out.push_back(Vector3(v.color));
    return out;
}

// Reads the first vertex of that colour and gives -1, which is no valid alpha, when there is none.
// Tests give each element its own colour so that this finds the right one.
float AlphaOf(const Vector3& rgb) {
    for (auto& batch : UiDrawList::Batches())
        for (auto& v : batch.vertices)
            if (glm::distance(Vector3(v.color), rgb) < 1e-3f) return v.color.a;
    return -1;
}

class UiDraw : public EngineTest {
protected:
    // canvasChildren is the inside of a JSON array: objects separated by commas, without the
    // brackets. The screen size is set after Start but before the first frame, so the draw list
    // the tests read is built for that size.
    void Run(const std::string& canvasChildren, Vector2 screen = {540, 960}) {
        Scene("Main",
              R"({"objects": [{"name": "Canvas", "layer": 5, "components": [{"type": "Canvas"}], "children": [)" +
                  canvasChildren + "]}]}");
        Start();
        Camera::screenSize(screen);
        Frames(1);
    }
};

// Expected rectangles have their origin at the bottom left of the screen, with x and y at the
// rectangle's lower left corner.
struct LayoutCase {
    const char* name;
    Vector2 screen;
    const char* element;  // the fields of a RectTransform
    Rect expected;        // pixels
};
// GoogleTest finds this by argument type and prints the case's name in failures instead of its raw
// bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class UiLayout : public UiDraw, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(UiLayout, ElementLandsWhereItsAnchorsPivotAndCanvasScaleSay) {
    const LayoutCase& c = GetParam();
    // The case's fields are pasted in behind the type's comma, so they must not be empty or end in
    // a comma themselves.
    Run(std::string(R"({"name": "E", "components": [{"type": "RectTransform", )") + c.element + "}]}", c.screen);
    auto r = GameObject::Find("E")->GetComponent<RectTransform>()->screenRect();
    // An element may have no rectangle on the screen, so this has to hold before r is read.
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->x, c.expected.x, 0.01f);
    EXPECT_NEAR(r->y, c.expected.y, 0.01f);
    EXPECT_NEAR(r->width, c.expected.width, 0.01f);
    EXPECT_NEAR(r->height, c.expected.height, 0.01f);
}

// The canvas scale is the smaller of screen width / 1080 and screen height / 1920. CentredOffset
// has scale 0.5: the centre moves from (270, 480) down by 200 to y = 280, and a 240 x 80 box
// around it starts at (150, 240). RightEdgeOfWideScreen has ratios 1.11 and 1, so scale 1: the
// right edge is 1200 - 60 = 1140 and the left one 1040. TopOfTallScreen has its top at 2400 - 120
// = 2280 and its bottom at 2120.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiLayout,
    ::testing::Values(
        // Half-size screen: half a pixel per unit.
        LayoutCase{"CentredOffset",
                   {540, 960},
                   R"("anchoredPosition": [0, -400], "sizeDelta": [480, 160])",
                   {150, 240, 240, 80}},
        LayoutCase{"StretchedWithMargins",
                   {540, 960},
                   R"("anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-120, -240])",
                   {30, 60, 480, 840}},
        LayoutCase{
            "TopLeftPivot",
            {540, 960},
            R"("anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "anchoredPosition": [60, -120], "sizeDelta": [200, 100])",
            {30, 850, 100, 50}},
        // A screen relatively wider than the reference: one pixel per unit, extra units at the sides.
        LayoutCase{
            "RightEdgeOfWideScreen",
            {1200, 1920},
            R"("anchorMin": [1, 0.5], "anchorMax": [1, 0.5], "pivot": [1, 0.5], "anchoredPosition": [-60, 0], "sizeDelta": [100, 100])",
            {1040, 910, 100, 100}},
        // A taller screen: extra units at the top and bottom.
        LayoutCase{
            "TopOfTallScreen",
            {1080, 2400},
            R"("anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "anchoredPosition": [0, -120], "sizeDelta": [480, 160])",
            {300, 2120, 480, 160}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiDraw, ChildFollowsItsParentsScaleAboutThePivot) {
    // The screen is as large as the reference here, one pixel per unit, so the only scaling in the
    // numbers below is the parent's factor of two.
    Run(R"({"name": "Parent", "scale": 2, "components": [{"type": "RectTransform", "sizeDelta": [100, 100]}], "children": [
             {"name": "Corner", "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "sizeDelta": [20, 20]}]}]})",
        {1080, 1920});
    auto r = GameObject::Find("Corner")->GetComponent<RectTransform>()->screenRect();
    ASSERT_TRUE(r);
    // The parent's corner is 50 units from its centre; doubled, 100; the child, 20 units, is 40 pixels.
    EXPECT_NEAR(r->x, 540 + 100 - 20, 0.01f);
    EXPECT_NEAR(r->y, 960 + 100 - 20, 0.01f);
    EXPECT_NEAR(r->width, 40, 0.01f);
}

// fields is pasted into the Image component's JSON. lo and hi are not looked at when area is 0, as
// there are then no bounds to compare.
struct FillCase {
    const char* name;
    const char* fields;
    float area;  // pixels; the image is 200 x 200 pixels, from (170, 380) to (370, 580)
    Vector2 lo, hi;
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class UiFill : public UiDraw, public ::testing::WithParamInterface<FillCase> {};

TEST_P(UiFill, FilledImageCoversItsShare) {
    const FillCase& c = GetParam();
    // 400 units at half a pixel per unit make 200 pixels a side, or 40000 pixels in full. Red
    // appears nowhere else in the scene, so what Drawn finds is the image alone.
    Run(std::string(
            R"({"name": "Bar", "components": [{"type": "RectTransform", "sizeDelta": [400, 400]}, {"type": "Image", "color": "#ff0000", )") +
        c.fields + "}]}");
    Box b = Drawn({1, 0, 0});
    // The margin grows with the area, 80.5 pixels for a full image, and the added half pixel keeps
    // it above zero for the empty case.
    EXPECT_NEAR(b.area, c.area, c.area * 0.002f + 0.5f);
    if (c.area > 0) {
        EXPECT_NEAR(b.lo.x, c.lo.x, 0.05f);
        EXPECT_NEAR(b.lo.y, c.lo.y, 0.05f);
        EXPECT_NEAR(b.hi.x, c.hi.x, 0.05f);
        EXPECT_NEAR(b.hi.y, c.hi.y, 0.05f);
    } else {
        // An empty fill must add no triangles at all, not merely triangles without area.
        EXPECT_EQ(b.vertices, 0);
    }
}

// Without a fillMethod the amount is ignored. Origin 0 is the left or the bottom, and 1 the right
// or the top for straight fills; for radial ones 2 is the top. HorizontalQuarterFromRight covers
// 0.25 x 200 = 50 pixels, from 320 to 370, times 200 in height: 10000.
// RadialQuarterFromTopClockwise sweeps the upper right quadrant, 100 x 100 from (270, 480).
// Clockwise from the bottom goes to the left half first. RadialThreeQuarters touches all four
// sides, so only its area tells it from a full image.
INSTANTIATE_TEST_SUITE_P(
    Methods, UiFill,
    ::testing::Values(
        FillCase{"NoFill", R"("fillAmount": 0.3)", 40000, {170, 380}, {370, 580}},
        FillCase{"HorizontalHalfFromLeft",
                 R"("fillMethod": "Horizontal", "fillAmount": 0.5)",
                 20000,
                 {170, 380},
                 {270, 580}},
        FillCase{"HorizontalQuarterFromRight",
                 R"("fillMethod": "Horizontal", "fillOrigin": 1, "fillAmount": 0.25)",
                 10000,
                 {320, 380},
                 {370, 580}},
        FillCase{
            "VerticalHalfFromBottom", R"("fillMethod": "Vertical", "fillAmount": 0.5)", 20000, {170, 380}, {370, 480}},
        FillCase{"VerticalFromTop",
                 R"("fillMethod": "Vertical", "fillOrigin": 1, "fillAmount": 0.1)",
                 4000,
                 {170, 560},
                 {370, 580}},
        FillCase{"RadialQuarterFromTopClockwise",
                 R"("fillMethod": "Radial", "fillOrigin": 2, "fillAmount": 0.25)",
                 10000,
                 {270, 480},
                 {370, 580}},
        FillCase{"RadialHalfFromBottomClockwise",
                 R"("fillMethod": "Radial", "fillAmount": 0.5)",
                 20000,
                 {170, 380},
                 {270, 580}},
        FillCase{"RadialHalfFromBottomCounter",
                 R"("fillMethod": "Radial", "fillClockwise": false, "fillAmount": 0.5)",
                 20000,
                 {270, 380},
                 {370, 580}},
        FillCase{"RadialThreeQuarters",
                 R"("fillMethod": "Radial", "fillOrigin": 1, "fillAmount": 0.75)",
                 30000,
                 {170, 380},
                 {370, 580}},
        FillCase{"Empty", R"("fillMethod": "Horizontal", "fillAmount": 0)", 0, {}, {}},
        FillCase{"AmountAboveOneIsFull", R"("fillMethod": "Radial", "fillAmount": 7)", 40000, {170, 380}, {370, 580}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiDraw, FillAmountSetFromCodeTakesEffectNextDraw) {
    Run(R"({"name": "Bar", "components": [{"type": "RectTransform", "sizeDelta": [400, 400]}, {"type": "Image", "color": "#ff0000", "fillMethod": "Horizontal"}]})");
    auto* img = GameObject::Find("Bar")->GetComponent<Image>();
    for (float f : {0.1f, 0.5f, 0.9f}) {
        img->fillAmount(f);
        // The draw list is rebuilt by a frame, so a new amount shows only after one has run.
        Frames(1);
        EXPECT_NEAR(Drawn({1, 0, 0}).area, 40000 * f, 1) << f;
    }
    img->fillAmount(-3);
    // The setter clamps: the value reads back as 0 at once, without a frame.
    EXPECT_EQ(img->fillAmount(), 0.f);
}

TEST_F(UiDraw, CanvasGroupAlphaMultipliesDownAndAtZeroHidesDrawingButNotObjects) {
    Run(R"({"name": "Panel", "components": [{"type": "RectTransform", "sizeDelta": [400, 400]}, {"type": "CanvasGroup", "alpha": 0.5},
                                            {"type": "Image", "color": "#ff0000"}],
            "children": [{"name": "Inner", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]}, {"type": "CanvasGroup", "alpha": 0.5},
                                                          {"type": "Image", "color": [0, 1, 0, 0.8]}]}]},
           {"name": "Other", "components": [{"type": "RectTransform", "anchoredPosition": [0, 600]}, {"type": "Image", "color": "#0000ff"}]},
           {"name": "EventSystem", "components": [{"type": "EventSystem"}]})");
    EXPECT_NEAR(AlphaOf({1, 0, 0}), 0.5f, 1e-5f);
    // The image's own alpha is multiplied by both groups above it: 0.8 x 0.5 x 0.5 = 0.2.
    EXPECT_NEAR(AlphaOf({0, 1, 0}), 0.8f * 0.25f, 1e-5f);

    auto* group = GameObject::Find("Panel")->GetComponent<CanvasGroup>();
    group->alpha(0);
    Frames(1);
    EXPECT_EQ(Drawn({1, 0, 0}).vertices, 0);
    EXPECT_EQ(Drawn({0, 1, 0}).vertices, 0);
    // Other lies outside the panel's group, so it shows that only the group was hidden and the
    // canvas still draws.
    EXPECT_GT(Drawn({0, 0, 1}).vertices, 0);
    GameObject* inner = GameObject::Find("Inner");
    ASSERT_TRUE(inner);
    EXPECT_TRUE(inner->activeInHierarchy());
    // Still there for pointers: a transparent panel keeps blocking what lies behind it.
    auto hits = EventSystem::current()->RaycastAll({270, 480});
    ASSERT_FALSE(hits.empty());
    // The point (270, 480) is the centre of both Panel and Inner. The list starts with the topmost
    // hit, and a child lies over its parent.
    EXPECT_EQ(hits.front().gameObject, inner);

    group->alpha(1);
    Frames(1);
    EXPECT_NEAR(AlphaOf({1, 0, 0}), 1.f, 1e-5f);
}

TEST_F(UiDraw, InactiveAndDisabledElementsAreNotDrawn) {
    Run(R"({"name": "A", "components": [{"type": "RectTransform"}, {"type": "Image", "color": "#ff0000"}],
            "children": [{"name": "B", "components": [{"type": "RectTransform"}, {"type": "Image", "color": "#00ff00"}]}]})");
    EXPECT_GT(Drawn({0, 1, 0}).vertices, 0);
    GameObject::Find("A")->SetActive(false);
    Frames(1);
    // The canvas holds nothing but A and its child B, so hiding A leaves no batch at all.
    EXPECT_TRUE(UiDrawList::Batches().empty());
    // A is inactive at this point and is reached through the transform of its parent, which is
    // still active.
    GameObject::Find("Canvas")->transform().Find("A")->gameObject().SetActive(true);
    // Disabling one component is narrower than hiding the object: A's image goes, while its child
    // B goes on drawing.
    GameObject::Find("A")->GetComponent<Image>()->enabled(false);
    Frames(1);
    EXPECT_EQ(Drawn({1, 0, 0}).vertices, 0);
    EXPECT_GT(Drawn({0, 1, 0}).vertices, 0);
}

TEST_F(UiDraw, CanvasesDrawInSortingOrderThenChildrenInSiblingOrder) {
    // Front comes first in the file but has the higher sortingOrder, so file order and drawing
    // order differ. The scene is written out in full because Run makes only a single canvas.
    Scene("Main", R"({"objects": [
        {"name": "Front", "components": [{"type": "Canvas", "sortingOrder": 1}], "children": [
            {"name": "R", "components": [{"type": "RectTransform"}, {"type": "Image", "color": "#ff0000"}]}]},
        {"name": "Back", "components": [{"type": "Canvas"}], "children": [
            {"name": "G", "components": [{"type": "RectTransform"}, {"type": "Image", "color": "#00ff00"}],
             "children": [{"name": "W", "components": [{"type": "RectTransform"}, {"type": "Image", "color": "#ffffff"}]}]},
            {"name": "B", "components": [{"type": "RectTransform"}, {"type": "Image", "color": "#0000ff"}]}]}
    ]})");
    Start();
    Frames(1);
    const Vector3 r{1, 0, 0}, g{0, 1, 0}, b{0, 0, 1}, w{1, 1, 1};
    // G is followed by its own child W before its sibling B, and the canvas with the higher order
    // comes last.
    EXPECT_EQ(ColourSequence(), (std::vector<Vector3>{g, w, b, r}));
    GameObject::Find("B")->transform().SetAsFirstSibling();
    Frames(1);
    // Moving B to the front of its siblings leaves G and W together, since a child is drawn right
    // after its parent.
    EXPECT_EQ(ColourSequence(), (std::vector<Vector3>{b, g, w, r}));
    // Plain rectangles share one batch: nothing between them needs another texture.
    EXPECT_EQ(UiDrawList::Batches().size(), 1u);
}

TEST_F(UiDraw, RoundedButtonWithShadowDrawsShadowFirstAndStaysInsideItsSoftEdge) {
    Run(R"({"name": "Button", "components": [{"type": "RectTransform", "sizeDelta": [480, 160]},
            {"type": "Image", "color": "#ff8800", "cornerRadius": 40, "shadowColor": [0, 0, 0, 0.4], "shadowOffset": [0, -12], "shadowSoftness": 24}]})");
    auto seq = ColourSequence();
    // Two entries mean that the black of the shadow ends before the orange of the face begins,
    // with no return to it.
    ASSERT_EQ(seq.size(), 2u);
    EXPECT_EQ(seq[0], Vector3(0, 0, 0));
    Box face = Drawn({1, 136.f / 255.f, 0});
    // 240 x 80 pixels centred at (270, 480), plus the texture's rim of two pixels.
    EXPECT_NEAR(face.lo.x, 150 - 2, 0.01f);
    EXPECT_NEAR(face.hi.y, 520 + 2, 0.01f);
    // The face is drawn last, so its texture is the one in the last batch.
    const auto& tex = UiDrawList::Batches().back().texture;
    ASSERT_TRUE(tex);
    // The corner texture is clear outside the radius and solid in the middle.
    EXPECT_EQ(tex->pixels()[3], 0);
    // Pixels are four bytes each, row after row, with alpha as the fourth byte. For a texture 10
    // wide and 8 high this gives (4 x 10 + 5) x 4 = 180, and the alpha is byte 183. Byte 3,
    // checked above, is the alpha of the very first pixel, in a corner.
    size_t mid = (static_cast<size_t>(tex->height() / 2) * static_cast<size_t>(tex->width()) +
                  static_cast<size_t>(tex->width() / 2)) *
                 4;
    EXPECT_EQ(tex->pixels()[mid + 3], 255);
}

// A text longer than its rectangle stays inside it (a remote credits text of a few kilobytes
// over the buttons below it), and one larger than a texture can hold still shows its beginning,
// with a warning.
TEST_F(UiDraw, LongTextStaysInsideItsRectangle) {
    for (int lines : {30, 3000}) {
        SCOPED_TRACE(std::to_string(lines) + " lines");
        std::string text;
        // The doubled backslash puts the two characters \n into the JSON, which its parser turns
        // into a line break; a raw line break is not allowed inside a JSON string.
        for (int i = 0; i < lines; ++i) text += "Thanks to everyone who played line " + std::to_string(i) + "\\n";
        // The second round needs a fresh engine and an empty log. Without the clearing, a message
        // from an earlier run could be taken for one of this round.
        engine.reset();
        Log::Clear();
        Run(R"({"name": "Credits", "components": [{"type": "RectTransform", "sizeDelta": [800, 600]},
                {"type": "Label", "fontSize": 48, "alignment": "UpperCenter", "outlineWidth": 4, "text": ")" +
            text + R"("}]})");
        auto rect = GameObject::Find("Credits")->GetComponent<RectTransform>()->screenRect();
        ASSERT_TRUE(rect);
        int vertices = 0;
        for (const auto& b : UiDrawList::Batches())
            for (const auto& v : b.vertices) {
                ++vertices;
                // Half a pixel a unit on this screen; the outline's few pixels may pass the edge.
                EXPECT_GE(v.position.x, rect->x - 8);
                EXPECT_LE(v.position.x, rect->x + rect->width + 8);
                EXPECT_GE(v.position.y, rect->y - 8);
                EXPECT_LE(v.position.y, rect->y + rect->height + 8);
            }
        // With no vertices the loop above would have checked nothing and passed.
        EXPECT_GT(vertices, 0) << "nothing drawn";
        bool warned = false;
        for (const auto& e : Log::Entries()) warned |= e.text.find("larger than a label can draw") != std::string::npos;
        // The check works both ways: 3000 lines must give the warning and 30 lines must not.
        EXPECT_EQ(warned, lines == 3000) << (Log::Entries().empty() ? "" : Log::Entries().back().text);
    }
}

// The renderer may sample an interface texture more cheaply only where that gives the very pixels
// trilinear filtering would.
struct SamplingCase {
    const char* name;
    Rect quad;  // screen pixels
    Rect uv;    // of a 64 x 32 texture
    GlRenderer::Sampling want;
};

void PrintTo(const SamplingCase& c, std::ostream* os) { *os << c.name; }

// uv holds an origin and a size, in shares of the texture. With a width of 0 every pixel across
// reads the same u. 31.5 / 64 is the middle of texel 31, so there is nothing to blend and the
// nearest texel is exact; 0.5 is 32 / 64, the border of texels 31 and 32, where linear filtering
// mixes the two. Drawing 64 texels on 60 pixels is already a reduction and needs mipmaps.
const SamplingCase kSampling[] = {
    {"texel_for_pixel_on_whole_pixels", {10, 20, 64, 32}, {0, 0, 1, 1}, GlRenderer::Sampling::Nearest},
    {"texel_for_pixel_half_a_pixel_off", {10.5f, 20, 64, 32}, {0, 0, 1, 1}, GlRenderer::Sampling::Linear},
    {"enlarged", {10, 20, 128, 64}, {0, 0, 1, 1}, GlRenderer::Sampling::Linear},
    {"shrunk_a_little", {10, 20, 60, 30}, {0, 0, 1, 1}, GlRenderer::Sampling::Mipmapped},
    {"stretched_texel_centre", {10, 20, 300, 32}, {31.5f / 64, 0, 0, 1}, GlRenderer::Sampling::Nearest},
    {"stretched_between_texels", {10, 20, 300, 32}, {0.5f, 0, 0, 1}, GlRenderer::Sampling::Linear},
};

class UiSampling : public ::testing::TestWithParam<SamplingCase> {};

TEST_P(UiSampling, CheaperFilteringOnlyWhereThePixelsAreTheSame) {
    const SamplingCase& c = GetParam();
    std::vector<UiBatch> batches;
    // The mesh writes into this vector, which therefore has to outlive it.
    UiMesh mesh(batches);
    // With the identity transform the quad's coordinates are screen pixels as they stand.
    mesh.transform(glm::mat3(1.f));
    auto tex = std::make_shared<Texture>(64, 32, std::vector<uint8_t>(64 * 32 * 4, 255));
    mesh.Quad(tex, c.quad, c.uv, {1, 1, 1, 1});
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(GlRenderer::UiSampling(batches[0], 64, 32), c.want);
    // One quad that needs mipmaps makes the whole batch need them.
    mesh.Quad(tex, {200, 300, 16, 8}, {0, 0, 1, 1}, {1, 1, 1, 1});
    // The second quad uses the same texture and so joins the first batch. It puts 64 texels on 16
    // pixels, and the batch must take the costliest filtering that any of its quads needs,
    // whatever the first one asked for.
    EXPECT_EQ(GlRenderer::UiSampling(batches[0], 64, 32), GlRenderer::Sampling::Mipmapped);
}

INSTANTIATE_TEST_SUITE_P(Quads, UiSampling, ::testing::ValuesIn(kSampling),
                         [](const auto& info) { return std::string(info.param.name); });

class OverlayProbe : public Behaviour {
public:
    void OnGUI() override {
        GuiStyle s;
        s.fontSize = 40;
        // Overlay rectangles are measured from the top left with y downwards, unlike the rest of
        // the interface: y = 20 is the height 940 on a screen of 960 pixels.
        Gui::Label({10, 20, 500, 60}, "Overlay", s);
    }
};
QV_REGISTER_COMPONENT(OverlayProbe);

TEST_F(UiDraw, OverlayLabelsAreDrawnLastFromTheTopLeft) {
    Run(R"({"name": "Back", "components": [{"type": "RectTransform"}, {"type": "Image", "color": "#00ff00"}]},
           {"name": "Probe", "components": [{"type": "OverlayProbe"}]})");
    Frames(1);
    // The plain green rectangle and the label's text use different textures, so they cannot share
    // a batch.
    ASSERT_GE(UiDrawList::Batches().size(), 2u);
    const UiBatch& last = UiDrawList::Batches().back();
    ASSERT_TRUE(last.texture);
    Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (auto& v : last.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    // 20 pixels below the top of a 960-pixel screen, 40-pixel text, a few pixels of margin.
    EXPECT_GT(hi.y, 940);
    EXPECT_LT(hi.y, 950);
    // The label's rectangle is 60 pixels high, so its text must not reach below 940 - 60 = 880.
    EXPECT_GT(lo.y, 940 - 60);
    // The text begins at x = 10, and the margin around its glyphs takes the quad a little further
    // left.
    EXPECT_LT(lo.x, 10);
    EXPECT_GT(lo.x, 0);
}

// Animation reaches interface elements: an image's fill, and an alpha track on an object with both
// an image and a canvas group fades the group (its children too), whichever component comes first.
TEST_F(UiDraw, AnimatorDrivesFillAndFadesTheCanvasGroupOfAPanel) {
    Run(R"({"name": "Panel", "components": [{"type": "RectTransform", "sizeDelta": [400, 400]},
                {"type": "Image", "color": "#ff0000", "fillMethod": "Vertical"}, {"type": "CanvasGroup"},
                {"type": "Animator", "states": [{"name": "fade", "space": "absolute",
                    "tracks": {"alpha": [[0, 1], [1, 0]], "fillAmount": [[0, 0], [1, 1]]}}]}],
            "children": [{"name": "Child", "components": [{"type": "RectTransform"}, {"type": "Image", "color": "#00ff00"}]}]})");
    // Halfway through tracks of one second, alpha running from 1 to 0 and the fill from 0 to 1
    // both stand near 0.5. The wide margin below allows for the frame Run has already played.
    Seconds(0.5);
    auto* group = GameObject::Find("Panel")->GetComponent<CanvasGroup>();
    auto* image = GameObject::Find("Panel")->GetComponent<Image>();
    EXPECT_NEAR(group->alpha(), 0.5f, 0.05f);
    // The track must leave the image's own alpha alone, or the panel would be faded twice, once by
    // its colour and once by its group.
    EXPECT_FLOAT_EQ(image->color().a, 1.f);
    EXPECT_NEAR(image->fillAmount(), 0.5f, 0.05f);
    // The child's colour is opaque, so the alpha it is drawn with is exactly the group's.
    EXPECT_NEAR(AlphaOf({0, 1, 0}), group->alpha(), 1e-5f);
    Seconds(1);
    // The tracks are past their end and hold the last key, alpha 0, so nothing is drawn although
    // the object still exists.
    EXPECT_EQ(Drawn({0, 1, 0}).vertices, 0);
    EXPECT_TRUE(GameObject::Find("Child"));
}

// The interface test scene shipped in resources (the one the screenshot shows).
TEST_F(UiDraw, UiTestSceneDrawsLabelsHalfFilledBarButtonAndToggleAndAnswersClicks) {
    std::ifstream in(std::string(QUORVANE_SOURCE_RESOURCES) + "/Scenes/Dev/UiTest.json");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    Scene("UiTest", text.str());
    Start("UiTest");
    Camera::screenSize({540, 960});
    Frames(1);
    // Any entry above Info while the scene loads or draws its first frame fails the test and shows
    // its text.
    for (auto& e : Log::Entries()) EXPECT_EQ(e.level, LogLevel::Info) << e.text;

    auto* title = GameObject::Find("Title")->GetComponent<Label>();
    EXPECT_TRUE(title->raster().drawn());
    EXPECT_TRUE(title->raster().hasOutline());

    // The bar's gold fill reaches exactly to the middle of its track.
    auto track = GameObject::Find("ProgressTrack")->GetComponent<RectTransform>()->screenRect();
    ASSERT_TRUE(track);
    // Looks for the rightmost gold vertex, but only within three pixels of the track's height, so
    // that gold used elsewhere in the scene does not count. If there is none, -1 remains and the
    // comparison fails.
    float right = -1;
    for (auto& batch : UiDrawList::Batches())
        for (auto& v : batch.vertices)
            if (glm::distance(Vector3(v.color), Vector3(1, 200 / 255.f, 61 / 255.f)) < 1e-3f &&
                v.position.y >= track->y - 3 && v.position.y <= track->y + track->height + 3)
                right = std::max(right, v.position.x);
    EXPECT_NEAR(right, track->x + track->width / 2, 0.01f);

    int clicks = 0;
    GameObject::Find("PlayButton")->GetComponent<Button>()->clicked += [&] { ++clicks; };
    auto* toggle = GameObject::Find("SoundToggle")->GetComponent<Toggle>();
    EXPECT_TRUE(toggle->isOn());
    EXPECT_GT(Drawn({60 / 255.f, 207 / 255.f, 110 / 255.f}).vertices, 0);  // the green "on" track
    // Each line of the script is a time in seconds, an action and an object's name. The frames run
    // below have to reach past the last time, 0.3.
    ASSERT_TRUE(ScriptedInput::Load("0.1 click PlayButton\n0.3 click SoundToggle\n"));
    Frames(15);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(toggle->isOn());
    // The toggle must also look switched off: the green of its "on" track is gone from the draw
    // list.
    EXPECT_EQ(Drawn({60 / 255.f, 207 / 255.f, 110 / 255.f}).vertices, 0);
}

}  // namespace
