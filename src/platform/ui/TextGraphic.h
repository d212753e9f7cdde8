#pragma once
// What labels and rich labels share: the text, its style and its rendering. A label renders its
// text again only when the text or its style (or the screen's scale) changes; setting the same
// text every frame costs a comparison. Text that does not fit its rectangle takes a smaller size,
// down to a floor; a label that does not wrap then wraps at spaces; a word wider than the box
// even so shrinks to half the floor before it breaks inside, and what is still too tall is cut
// at the rectangle. The fit is found again only when the text, its style or the rectangle changes.
#include <cstdint>
#include <string>

#include "platform/ui/Graphic.h"
#include "platform/ui/text/TextRaster.h"

namespace Quorvane::Engine {

class TextGraphic : public Graphic {
public:
    const std::string& text() const { return mText; }
    void text(const std::string& value) { mText = value; }

    int fontSize = 56;  // canvas units (1/1920 of a portrait screen's height)
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;  // break lines to fit the rectangle's width
    float lineSpacing = 1;
    // Legibility over the 3D scene: an outline around the glyphs and a shadow offset below them.
    float outlineWidth = 0;  // canvas units; 0: none
    Color outlineColor{0.08f, 0.08f, 0.12f, 0.9f};
    Vector2 shadowOffset{0, 0};  // canvas units; (0, 0): no shadow
    Color shadowColor{0, 0, 0, 0.5f};
    bool shrinkToFit = true;    // false: the text keeps fontSize and is cut where it does not fit
    float minFontScale = 0.6f;  // the floor of the fit, a share of fontSize

    void Serialize(Archive& a) override;
    void Populate(UiMesh& mesh, const Rect& rect, float alpha, float pixelsPerUnit) override;

    // Whether tags in the text are read (rich labels) or shown as they are (labels).
    virtual bool rich() const = 0;
    // The rendered text as last drawn (its size, lines and texture).
    const TextRaster& raster() const { return mRaster; }
    // The font size the text was last laid out at, in canvas units: fontSize unless it had to shrink.
    float fittedFontSize() const { return mFittedSize; }
    // How many fits have been searched in this process, for checks that the search is not per frame.
    static uint64_t FitsSearched();

    // Places rendered text in a rectangle by alignment and adds its shadow, outline and glyphs.
    static void Emit(UiMesh& mesh, const TextRaster& raster, const Rect& rect, TextAnchor alignment,
                     float pixelsPerUnit, const Color& fill, const Color& outline, const Color& shadow,
                     const Vector2& shadowOffset);

protected:
    std::string mText;

private:
    // The raster key for the text at a pixel size, wrapping at `width` canvas units or not at all.
    TextRasterKey KeyAt(int pixelSize, float ppu, bool wrapLines, bool breakWords, float width) const;
    // The largest size and the lines (see above) whose layout fits the rectangle.
    TextRasterKey Fit(const Rect& rect, float ppu) const;

    // What the fit depends on besides the text, as it was when last found.
    struct FitInputs {
        int fontSize = 0, alignment = 0, boxW = 0, boxH = 0;
        bool bold = false, wrap = false, fitting = false;
        float lineSpacing = 0, outlineWidth = 0, minScale = 0, ppu = 0;
        bool operator==(const FitInputs&) const = default;
    };
    FitInputs mFitFor;
    bool mHaveFit = false;
    TextRasterKey mKey;  // what the fit found: the text as the raster draws it
    float mFittedSize = 0;
    TextRaster mRaster;
};

}  // namespace Quorvane::Engine
