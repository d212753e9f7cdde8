#pragma once
// Lays out a text, plain or with rich-text tags, and renders it into one texture: the glyphs
// (white with their coverage as alpha; rich text in its runs' colours) and, when an outline is
// asked for, the same glyphs dilated into an outline mask in a second region below. It renders
// again only when something it depends on changes, since many labels are set every frame.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/Texture.h"
#include "platform/ui/Gui.h"

namespace Quorvane::Engine {

// Everything the rendered pixels depend on.
struct TextRasterKey {
    std::string text;
    bool rich = false;
    int pixelSize = 0;        // the base font size in pixels
    float unitsToPixels = 1;  // rich-text sizes are given in canvas units
    bool bold = false;
    int wrapWidth = 0;       // pixels; 0: lines break only at '\n'
    bool breakWords = true;  // a word wider than the wrap width breaks inside; false: it stays whole
    int outline = 0;         // outline width in pixels; 0: none
    int lineAlign = 0;       // 0 left, 1 centre, 2 right
    float lineSpacing = 1;
    Color baseColor{1, 1, 1, 1};  // rich text only: the colour of untagged runs
    bool operator==(const TextRasterKey&) const = default;
};

// A stretch of rich text in one style.
struct TextRun {
    std::string text;
    bool bold = false, italic = false;
    bool hasColor = false;
    Color color{1, 1, 1, 1};
    float size = 0;  // canvas units; 0: the label's size
};

// The size a text takes laid out by a key, in pixels, without rendering it.
struct TextExtent {
    int width = 0, height = 0, lines = 0;
};

class TextRaster {
public:
    // Lays the text out as Update would and measures it; zero when there is nothing to lay out.
    static TextExtent Measure(const TextRasterKey& key);

    // Renders when the key differs from the last one. False when there is nothing to draw (no
    // visible text, or no font).
    bool Update(const TextRasterKey& key);
    bool drawn() const { return mDrawn; }
    const std::shared_ptr<Texture>& texture() const { return mTexture; }
    const TextRasterKey& key() const { return mKey; }

    // In pixels: the laid-out text, and the transparent margin around it in each region.
    int contentWidth() const { return mContentW; }
    int contentHeight() const { return mContentH; }
    int marginX() const { return mMarginX; }
    int marginY() const { return mMarginY; }
    int lineCount() const { return mLines; }
    // Texture regions (uv, v up) of the glyphs and of the outline mask (zero size without outline).
    const Rect& fillUv() const { return mFillUv; }
    const Rect& outlineUv() const { return mOutlineUv; }
    bool hasOutline() const { return mOutlineUv.height > 0; }

    // Splits text with <b>, <i>, <color=#rrggbb[aa]> and <size=N> (and their closing tags) into
    // runs. Anything that is not a well-formed tag stays as text.
    static std::vector<TextRun> ParseRich(const std::string& text);

private:
    bool Render();

    TextRasterKey mKey;
    bool mHaveKey = false, mDrawn = false;
    std::shared_ptr<Texture> mTexture;
    int mContentW = 0, mContentH = 0, mMarginX = 0, mMarginY = 0, mLines = 0;
    Rect mFillUv, mOutlineUv;
};

}  // namespace Quorvane::Engine
