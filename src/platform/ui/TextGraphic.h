#pragma once
// What labels and rich labels share: the text, its style and its rendering. A label renders its
// text again only when the text or its style (or the screen's scale) changes; setting the same
// text every frame costs a comparison.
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

    void Serialize(Archive& a) override;
    void Populate(UiMesh& mesh, const Rect& rect, float alpha, float pixelsPerUnit) override;

    // Whether tags in the text are read (rich labels) or shown as they are (labels).
    virtual bool rich() const = 0;
    // The rendered text as last drawn (its size, lines and texture).
    const TextRaster& raster() const { return mRaster; }

    // Places rendered text in a rectangle by alignment and adds its shadow, outline and glyphs.
    static void Emit(UiMesh& mesh, const TextRaster& raster, const Rect& rect, TextAnchor alignment,
                     float pixelsPerUnit, const Color& fill, const Color& outline, const Color& shadow,
                     const Vector2& shadowOffset);

protected:
    std::string mText;

private:
    TextRaster mRaster;
};

}  // namespace Quorvane::Engine
