// Labels and rich labels: rendering only on change, wrapping, alignment, outlines, and the
// rich-text tags. Headless: the font renders without a window.
#include <optional>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/render/UiDraw.h"
#include "platform/scene/Camera.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"

using namespace Quorvane::Engine;
using QuorvaneTest::EngineTest;

namespace {

// The rectangle is centred at (540, 960), so it covers x 140..940 and y 860..1060, the numbers
// that the tests below compare with.
class UiLabel : public EngineTest {
protected:
    // One label 800 x 200 units in the middle of a 1080 x 1920 screen (one pixel per unit).
    TextGraphic* Make(const std::string& type, const std::string& fields) {
        // The fields are pasted into the component's JSON as they are. They must be a
        // comma-separated list of members without the outer braces, and there must be at least
        // one, because a comma is written before them.
        Scene("Main", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Text", "components": [{"type": "RectTransform", "sizeDelta": [800, 200]}, {"type": ")" +
                          type + "\", " + fields + "}]}]}]}");
        Start();
        Camera::screenSize({1080, 1920});
        Frames(1);
        // Looked up by the shared base type, so the same helper serves Label and RichLabel. The
        // check is an EXPECT because googletest's ASSERT macros cannot be used in a function that
        // returns a value.
        auto* t = GameObject::Find("Text")->GetComponent<TextGraphic>();
        EXPECT_TRUE(t);
        return t;
    }
    // The glyph quad: the last one drawn with the label's texture.
    Rect GlyphQuad() const {
        // Needs at least one batch with four or more vertices, so call it only after text that is
        // drawn. Shadow and outline quads come earlier in the batch, which is why the last four
        // vertices are taken.
        const UiBatch& b = UiDrawList::Batches().back();
        // The bounds start inverted, so the first vertex replaces both corners.
        Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (size_t i = b.vertices.size() - 4; i < b.vertices.size(); ++i) {
            lo = glm::min(lo, b.vertices[i].position);
            hi = glm::max(hi, b.vertices[i].position);
        }
        return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }
};

TEST_F(UiLabel, RendersAgainOnlyWhenTextOrStyleChanges) {
    auto* label = Make("Label", R"("text": "Score 10", "fontSize": 64)");
    ASSERT_TRUE(label->raster().drawn());
    auto tex = label->raster().texture();
    // The version counts uploads of new pixels to the texture. The checks below compare with this
    // starting value, so they do not depend on how often the label rendered during setup.
    const uint64_t v0 = tex->version();

    for (int i = 0; i < 5; ++i) {
        label->text("Score 10");  // set every frame, unchanged
        Frames(1);
    }
    EXPECT_EQ(tex->version(), v0);

    label->color({1, 0, 0, 1});  // a colour is a vertex attribute, not pixels
    Frames(1);
    EXPECT_EQ(tex->version(), v0);
    EXPECT_EQ(UiDrawList::Batches().back().vertices.back().color, Color(1, 0, 0, 1));

    label->text("Score 11");
    Frames(1);
    // Each change must cost exactly one render: v0 + 1 for the text, + 2 for the size and + 3 for
    // bold. A larger step would mean repeated work.
    EXPECT_EQ(tex->version(), v0 + 1);
    label->fontSize = 80;
    Frames(1);
    EXPECT_EQ(tex->version(), v0 + 2);
    label->bold = true;
    Frames(1);
    EXPECT_EQ(tex->version(), v0 + 3);
    // The same texture object is kept, so the renderer updates it in place.
    EXPECT_EQ(label->raster().texture(), tex);
}

TEST_F(UiLabel, WrapsToTheRectangleWidthOnlyWhenAsked) {
    const std::string text =
        R"("text": "A long line of words that cannot fit in eight hundred pixels at this size", "fontSize": 64)";
    auto* label = Make("Label", text + R"(, "wrap": true, "shrinkToFit": false)");
    const int wrapped = label->raster().lineCount();
    // Only a lower bound, since the exact number of lines depends on the widths of the font's
    // glyphs.
    EXPECT_GE(wrapped, 2);
    EXPECT_LE(label->raster().contentWidth(), 800);
    label->wrap = false;
    Frames(1);
    EXPECT_EQ(label->raster().lineCount(), 1);
    EXPECT_GT(label->raster().contentWidth(), 800);
    // Explicit line breaks count either way.
    label->text("one\ntwo\nthree");
    Frames(1);
    // Wrapping is still off here, so the three lines come from the two line breaks alone.
    EXPECT_EQ(label->raster().lineCount(), 3);
}

// The rectangle is 800 x 200 units; the floor is 60 % of the size asked for.
TEST_F(UiLabel, TextTooWideTakesTheLargestSizeThatFitsBeforeItWraps) {
    auto* label = Make("Label", R"("text": "Weiter", "fontSize": 120, "wrap": false)");
    EXPECT_EQ(label->fittedFontSize(), 120) << "what fits keeps its size";

    // One long word: smaller, on one line, whole, and no smaller than it must be.
    label->text("Zusammenarbeit");
    Frames(1);
    // The reference is kept across later text changes and read again after each frame, so it shows
    // the label's current raster.
    const TextRaster& r = label->raster();
    EXPECT_LT(label->fittedFontSize(), 120);
    // The floor for 120 is 0.6 * 120 = 72.
    EXPECT_GE(label->fittedFontSize(), 72);
    EXPECT_EQ(r.lineCount(), 1);
    EXPECT_LE(r.contentWidth(), 800);
    // Works on a copy of the key, so measuring leaves the label alone. The check proves that the
    // fit is tight: a size that is merely small enough would pass the width check above but fail
    // this one.
    TextRasterKey bigger = r.key();
    bigger.pixelSize += 2;
    EXPECT_GT(TextRaster::Measure(bigger).width, 800) << "two pixels larger would not fit";

    // Words that do not fit on one line even at the floor: the label wraps at spaces, larger than
    // the floor where two lines allow it, and keeps every word whole.
    label->text("Bitte noch einmal versuchen");
    Frames(1);
    EXPECT_EQ(r.lineCount(), 2);
    EXPECT_GE(label->fittedFontSize(), 72);
    EXPECT_LE(r.contentWidth(), 800);
    EXPECT_LE(r.contentHeight(), 200);
    // Wrapping at spaces is enough here, so the raster must not have been allowed to split words.
    EXPECT_FALSE(r.key().breakWords);
}

// The limits for 120 are the floor, 72, and half of it, 36. A single word that fits somewhere
// between them stays on one line, and only a longer one is broken.
TEST_F(UiLabel, AWordTooLongAtTheFloorShrinksToHalfOfItThenBreaksInsideAndIsCut) {
    auto* label = Make("Label", R"("text": "Supercalifragilisticexpialidocious", "fontSize": 120)");
    const TextRaster& r = label->raster();
    EXPECT_LT(label->fittedFontSize(), 72);
    EXPECT_GE(label->fittedFontSize(), 36);
    EXPECT_EQ(r.lineCount(), 1) << "smaller, but whole";
    EXPECT_LE(r.contentWidth(), 800);

    // Too long even at half the floor: broken inside at the floor.
    label->text("Rindfleischetikettierungsüberwachungsaufgabenübertragungsgesetzesänderungsvorschlagsbegründung");
    Frames(1);
    // Once even 36 is too large, the size goes back up to 72, not on down, because breaking inside
    // the word removes the need to shrink for width.
    EXPECT_EQ(label->fittedFontSize(), 72);
    EXPECT_GE(r.lineCount(), 2);
    EXPECT_LE(r.contentWidth(), 800);
    // Its lines at 72 are taller than 200 units: what is drawn is cut at the rectangle (x 140 to
    // 940, y 860 to 1060), with room for the margins.
    EXPECT_GT(r.contentHeight(), 200);
    // The quads include the texture's margins around the content, so vertices may pass the
    // rectangle by that much. The extra 0.01 allows for rounding.
    const float mx = static_cast<float>(r.marginX()), my = static_cast<float>(r.marginY());
    for (const UiVertex& v : UiDrawList::Batches().back().vertices) {
        EXPECT_GE(v.position.x, 140 - mx - 0.01f);
        EXPECT_LE(v.position.x, 940 + mx + 0.01f);
        EXPECT_GE(v.position.y, 860 - my - 0.01f);
        EXPECT_LE(v.position.y, 1060 + my + 0.01f);
    }
}

// The tag asks for 160 while the label's own size is 60. If only the base size were reduced, the
// tagged word would keep its width and could not fit on one line.
TEST_F(UiLabel, RichTextSizesShrinkWithTheLabel) {
    auto* rich =
        Make("RichLabel", R"("text": "<size=160>Donaudampfschifffahrt</size>", "fontSize": 60, "wrap": false)");
    const TextRaster& r = rich->raster();
    EXPECT_LT(rich->fittedFontSize(), 60);
    EXPECT_EQ(r.lineCount(), 1) << "the tagged run got smaller too, so the word stays whole";
    EXPECT_LE(r.contentWidth(), 800);
}

TEST_F(UiLabel, TheFitIsSearchedWhenTheTextChangesNotEachFrame) {
    auto* label = Make("Label", R"("text": "Donaudampfschifffahrt", "fontSize": 120, "wrap": false)");
    // A static count shared by all labels, so the test compares it with this value taken after
    // setup, not with a fixed number.
    const uint64_t searched = TextGraphic::FitsSearched();
    const float size = label->fittedFontSize();
    const uint64_t version = label->raster().texture()->version();
    for (int i = 0; i < 10; ++i) {
        label->text("Donaudampfschifffahrt");
        Frames(1);
    }
    EXPECT_EQ(TextGraphic::FitsSearched(), searched);
    EXPECT_EQ(label->raster().texture()->version(), version);
    label->text("Donau");
    Frames(3);
    // Three frames run after the change, yet only one search is added, because the later frames
    // reuse the result.
    EXPECT_EQ(TextGraphic::FitsSearched(), searched + 1);
    EXPECT_GT(label->fittedFontSize(), size);
    label->shrinkToFit = false;
    label->text("Donaudampfschifffahrt");
    Frames(1);
    // With shrinkToFit off, the size returns to the 120 asked for, and the smaller size found
    // earlier for this same word is not reused.
    EXPECT_EQ(label->fittedFontSize(), 120);
    EXPECT_GT(label->raster().contentWidth(), 800) << "without the fit it keeps its size and sticks out";
}

struct AlignCase {
    const char* alignment;
    int column, row;  // 0 left/upper, 1 centre, 2 right/lower
};
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.alignment; }

// Takes the scene and GlyphQuad from UiLabel and adds only the parameter, so each alignment gets a
// freshly built label.
class UiAlign : public UiLabel, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(UiAlign, TextSitsInTheRectangleAsAligned) {
    const AlignCase& c = GetParam();
    auto* label = Make("Label", std::string(R"("text": "Hi", "fontSize": 64, "alignment": ")") + c.alignment + "\"");
    const TextRaster& r = label->raster();
    Rect q = GlyphQuad();
    // The content box, without the texture's margins. The rectangle: x 140..940, y 860..1060.
    float left = q.x + static_cast<float>(r.marginX()), bottom = q.y + static_cast<float>(r.marginY());
    // Going from the quad to the content box means adding one margin at the left and bottom and
    // then using the content size. Comparing the quad itself would put the text off by the margin.
    float right = left + static_cast<float>(r.contentWidth()), top = bottom + static_cast<float>(r.contentHeight());
    const float tol = 1.01f;  // snapped to whole pixels
    if (c.column == 0) {
        EXPECT_NEAR(left, 140, tol);
    }
    if (c.column == 1) {
        EXPECT_NEAR((left + right) / 2, 540, tol);
    }
    if (c.column == 2) {
        EXPECT_NEAR(right, 940, tol);
    }
    if (c.row == 0) {
        // Screen y grows upwards, so the upper row is checked against the larger value, 1060, and
        // the lower row against 860.
        EXPECT_NEAR(top, 1060, tol);
    }
    if (c.row == 1) {
        EXPECT_NEAR((top + bottom) / 2, 960, tol);
    }
    if (c.row == 2) {
        EXPECT_NEAR(bottom, 860, tol);
    }
    // Text must start on a whole pixel, or sampling between texels would blur the glyphs.
    EXPECT_EQ(q.x, std::round(q.x));
}

// Five of the nine anchors are enough to use every column and every row at least once. The
// alignment doubles as the test name, so it may contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Anchors, UiAlign,
                         ::testing::Values(AlignCase{"UpperLeft", 0, 0}, AlignCase{"MiddleCenter", 1, 1},
                                           AlignCase{"LowerRight", 2, 2}, AlignCase{"UpperCenter", 1, 0},
                                           AlignCase{"MiddleLeft", 0, 1}),
                         [](const auto& info) { return std::string(info.param.alignment); });

TEST_F(UiLabel, OutlineAndShadowAreDrawnBehindTheGlyphsInTheirColours) {
    auto* label = Make("Label", R"("text": "Go", "fontSize": 96, "outlineWidth": 4, "outlineColor": "#102030",
                                  "shadowOffset": [3, -3], "shadowColor": [0, 0, 0, 0.5])");
    const TextRaster& r = label->raster();
    ASSERT_TRUE(r.hasOutline());
    const UiBatch& b = UiDrawList::Batches().back();
    // Three quads of four vertices in drawing order: 0..3 are the shadow, 4..7 the outline and
    // 8..11 the glyphs. Later quads cover earlier ones, so this order keeps the glyphs on top.
    ASSERT_EQ(b.vertices.size(), 12u);  // shadow, outline, glyphs
    // The conversion to Vector3 drops alpha, so only the colour is compared.
    EXPECT_EQ(Vector3(b.vertices[0].color), Vector3(0, 0, 0));
    EXPECT_NEAR(b.vertices[4].color.b, 0x30 / 255.f, 1e-5f);
    EXPECT_EQ(b.vertices[8].color, Color(1, 1, 1, 1));
    // One unit is one pixel here, so the shadow's x offset of 3 appears unchanged as the distance
    // between the two quads.
    EXPECT_NEAR(b.vertices[0].position.x - b.vertices[4].position.x, 3, 1e-4f);

    // The outline mask covers more than the glyphs: it is the glyphs grown by the outline width.
    auto coverage = [&](const Rect& uv) {
        const Texture& t = *r.texture();
        double sum = 0;
        int y0 = static_cast<int>(uv.y * static_cast<float>(t.height())),
            y1 = static_cast<int>((uv.y + uv.height) * static_cast<float>(t.height()));
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < t.width(); ++x)
                sum +=
                    t.pixels()[(static_cast<size_t>(y) * static_cast<size_t>(t.width()) + static_cast<size_t>(x)) * 4 +
                               3];
        return sum;
    };
    double glyphs = coverage(r.fillUv()), outline = coverage(r.outlineUv());
    EXPECT_GT(glyphs, 0);
    EXPECT_GT(outline, glyphs * 1.3);
}

TEST_F(UiLabel, EmptyTextDrawsNothing) {
    auto* label = Make("Label", R"("text": "")");
    EXPECT_FALSE(label->raster().drawn());
    // The label is the only graphic in the scene, so an empty list means that it added nothing.
    // Text made only of spaces must behave the same way.
    EXPECT_TRUE(UiDrawList::Batches().empty());
    label->text("   ");
    Frames(1);
    EXPECT_TRUE(UiDrawList::Batches().empty());
}

struct RichCase {
    const char* name;
    const char* text;
    std::vector<TextRun> runs;
};
void PrintTo(const RichCase& c, std::ostream* os) { *os << c.name; }

// Parsing is a static function on the text alone, so these cases need no scene and no engine
// fixture.
class UiRichParse : public ::testing::TestWithParam<RichCase> {};

TEST_P(UiRichParse, TagsBecomeRuns) {
    const RichCase& c = GetParam();
    auto runs = TextRaster::ParseRich(c.text);
    // Fatal, because the loop indexes both lists with the same counter.
    ASSERT_EQ(runs.size(), c.runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].text, c.runs[i].text);
        EXPECT_EQ(runs[i].bold, c.runs[i].bold);
        EXPECT_EQ(runs[i].italic, c.runs[i].italic);
        EXPECT_EQ(runs[i].hasColor, c.runs[i].hasColor);
        // The colour counts only when the run has one, so it is left out of the comparison for
        // runs without a colour tag.
        if (c.runs[i].hasColor) {
            EXPECT_EQ(runs[i].color, c.runs[i].color);
        }
        EXPECT_EQ(runs[i].size, c.runs[i].size);
    }
}

// Builds an expected run. The defaults describe text outside any tag: not bold or italic, no
// colour of its own, and size 0 for no size tag.
TextRun Span(const char* t, bool b = false, bool i = false, std::optional<Color> c = {}, float size = 0) {
    TextRun r;
    r.text = t, r.bold = b, r.italic = i, r.hasColor = c.has_value(), r.color = c.value_or(Color{1, 1, 1, 1}),
    r.size = size;
    return r;
}

// Tags that are unknown, malformed or closed without being opened stay in the text and do not
// split it, so "a</b>" is one run. Closing a tag returns to the enclosing one: in
// "InnerColourRestoresOuter", "c" is red again after the blue "b". The alpha byte 80 is
// hexadecimal, giving 128 / 255.
INSTANTIATE_TEST_SUITE_P(
    Texts, UiRichParse,
    ::testing::Values(
        RichCase{"Plain", "just text", {Span("just text")}},
        RichCase{"Bold", "a <b>b</b> c", {Span("a "), Span("b", true), Span(" c")}},
        RichCase{"Nested", "<b>x<i>y</i></b>", {Span("x", true), Span("y", true, true)}},
        RichCase{"Colour", "<color=#ff0000>red</color>!", {Span("red", false, false, Color{1, 0, 0, 1}), Span("!")}},
        RichCase{
            "ColourWithAlpha", "<color=#00ff0080>g</color>", {Span("g", false, false, Color{0, 1, 0, 128 / 255.f})}},
        RichCase{"Size", "<size=80>big</size>", {Span("big", false, false, {}, 80)}},
        RichCase{"InnerColourRestoresOuter",
                 "<color=#ff0000>a<color=#0000ff>b</color>c</color>",
                 {Span("a", false, false, Color{1, 0, 0, 1}), Span("b", false, false, Color{0, 0, 1, 1}),
                  Span("c", false, false, Color{1, 0, 0, 1})}},
        RichCase{"UnknownTagStaysText", "<u>x</u>", {Span("<u>x</u>")}},
        RichCase{"BadColourStaysText", "<color=red>x", {Span("<color=red>x")}},
        RichCase{"CloseWithoutOpenStaysText", "a</b>", {Span("a</b>")}},
        RichCase{"UnclosedRunsToTheEnd", "<i>slanted", {Span("slanted", false, true)}},
        RichCase{"LoneAngle", "1 < 2 > 0", {Span("1 < 2 > 0")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiLabel, RichLabelPaintsTaggedRunsInTheirColoursAndPlainLabelShowsTags) {
    auto* rich = Make("RichLabel", R"("text": "<color=#ff0000>RED</color> WHITE", "fontSize": 96)");
    const Texture& t = *rich->raster().texture();
    bool red = false, white = false;
    for (size_t i = 0; i + 3 < t.pixels().size(); i += 4) {
        const uint8_t* p = &t.pixels()[i];
        // Skips pixels that are not nearly opaque, such as the smoothed edges of glyphs, so only
        // solid colour is judged.
        if (p[3] < 250) continue;
        // The colours are looked for in the pixels because one quad cannot give each run its own
        // vertex colour. The limits of 240 and 15 allow small deviations from pure red.
        red = red || (p[0] > 240 && p[1] < 15 && p[2] < 15);
        white = white || (p[0] > 240 && p[1] > 240 && p[2] > 240);
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(white);
    // A rich label is not a Label: code looking for a label on the object does not get it.
    EXPECT_EQ(GameObject::Find("Text")->GetComponent<Label>(), nullptr);
    EXPECT_NE(GameObject::Find("Text")->GetComponent<RichLabel>(), nullptr);
}

TEST_F(UiLabel, PlainLabelShowsTagsAsText) {
    auto* plain = Make("Label", R"("text": "<b>x</b>", "fontSize": 64)");
    const int tagged = plain->raster().contentWidth();
    plain->text("x");
    Frames(1);
    // The tagged text shows eight characters against one. The factor 4 leaves room for glyphs of
    // different widths, yet fails if the tags were removed.
    EXPECT_GT(tagged, plain->raster().contentWidth() * 4);
}

TEST_F(UiLabel, UnknownAlignmentIsLoggedAndTheDefaultKept) {
    auto* label = Make("Label", R"("text": "x", "alignment": "Sideways")");
    // A wrong value does not stop the scene from loading: the component is created and the field
    // keeps its default. The message lists the accepted names, so a change to them must be
    // repeated in the text below.
    EXPECT_EQ(label->alignment, TextAnchor::UpperLeft);
    EXPECT_TRUE(Log::Contains(
        "Field \"alignment\" of \"Text\" should be one of UpperLeft, UpperCenter, UpperRight, MiddleLeft, "
        "MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight, not \"Sideways\"; kept UpperLeft"));
}

}  // namespace
