#include "platform/ui/TextGraphic.h"

#include <cmath>

#include "platform/ui/UiMesh.h"

namespace Quorvane::Engine {
namespace {
const char* const kAnchors[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
}

void TextGraphic::Serialize(Archive& a) {
    Graphic::Serialize(a);
    a.Field("text", mText);
    a.Field("fontSize", fontSize);
    a.Field("bold", bold);
    EnumField(a, "alignment", alignment, kAnchors, *this);
    a.Field("wrap", wrap);
    a.Field("lineSpacing", lineSpacing);
    a.Field("outlineWidth", outlineWidth);
    a.Field("outlineColor", outlineColor);
    a.Field("shadowOffset", shadowOffset);
    a.Field("shadowColor", shadowColor);
}

void TextGraphic::Populate(UiMesh& mesh, const Rect& rect, float alpha, float ppu) {
    TextRasterKey key;
    key.text = mText;
    key.rich = rich();
    key.pixelSize = static_cast<int>(std::lround(static_cast<float>(fontSize) * ppu));
    key.unitsToPixels = ppu;
    key.bold = bold;
    key.wrapWidth = wrap && rect.width > 0 ? std::max(1, static_cast<int>(std::lround(rect.width * ppu))) : 0;
    key.outline = outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(outlineWidth * ppu))) : 0;
    key.lineAlign = static_cast<int>(alignment) % 3;
    key.lineSpacing = lineSpacing;
    if (key.rich) key.baseColor = {mColor.r, mColor.g, mColor.b, 1.f};
    if (!mRaster.Update(key)) return;

    const float a = mColor.a * alpha;
    // Rich text carries its colours in the texture; plain text takes the label's colour here, so
    // colour animations never render the text again.
    Color fill = key.rich ? Color{1, 1, 1, a} : Color{Vector3(mColor), a};
    Emit(mesh, mRaster, rect, alignment, ppu, fill, {Vector3(outlineColor), outlineColor.a * a},
         {Vector3(shadowColor), shadowColor.a * a}, shadowOffset);
}

void TextGraphic::Emit(UiMesh& mesh, const TextRaster& r, const Rect& rect, TextAnchor alignment, float ppu,
                       const Color& fill, const Color& outline, const Color& shadow, const Vector2& shadowOffset) {
    if (!r.drawn() || !r.texture() || ppu <= 0) return;
    const int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    const float cw = static_cast<float>(r.contentWidth()) / ppu, ch = static_cast<float>(r.contentHeight()) / ppu;
    float x = column == 0 ? rect.x : column == 1 ? rect.x + (rect.width - cw) * 0.5f : rect.x + rect.width - cw;
    float y = row == 0 ? rect.y + rect.height - ch : row == 1 ? rect.y + (rect.height - ch) * 0.5f : rect.y;
    x -= static_cast<float>(r.marginX()) / ppu;
    y -= static_cast<float>(r.marginY()) / ppu;

    // Glyphs rendered for whole pixels stay sharp when they land on whole pixels.
    const glm::mat3& m = mesh.transform();
    Vector2 scale = mesh.pixelScale();
    if (m[0][1] == 0 && m[1][0] == 0 && std::abs(scale.x - ppu) < 1e-3f && std::abs(scale.y - ppu) < 1e-3f) {
        Vector2 s = UiMesh::Apply(m, {x, y});
        x += (std::round(s.x) - s.x) / ppu;
        y += (std::round(s.y) - s.y) / ppu;
    }

    const auto& tex = r.texture();
    const float w = static_cast<float>(tex->width()) / ppu;
    const float h = static_cast<float>(tex->height()) * r.fillUv().height / ppu;
    const Rect at{x, y, w, h};
    // Text longer than its rectangle (a remote credits text, say) is cut at the rectangle's edges,
    // with room for the outline, rather than drawn over what lies around it.
    if (cw > rect.width + 0.5f || ch > rect.height + 0.5f) {
        const float mx = static_cast<float>(r.marginX()) / ppu, my = static_cast<float>(r.marginY()) / ppu;
        mesh.clip({{{1, 0}, rect.x - mx},
                   {{-1, 0}, -(rect.x + rect.width + mx)},
                   {{0, 1}, rect.y - my},
                   {{0, -1}, -(rect.y + rect.height + my)}});
    }
    if ((shadowOffset.x != 0 || shadowOffset.y != 0) && shadow.a > 0)
        mesh.Quad(tex, {x + shadowOffset.x, y + shadowOffset.y, w, h}, r.hasOutline() ? r.outlineUv() : r.fillUv(),
                  shadow);
    if (r.hasOutline() && outline.a > 0) mesh.Quad(tex, at, r.outlineUv(), outline);
    if (fill.a > 0) mesh.Quad(tex, at, r.fillUv(), fill);
    mesh.clip({});
}

}  // namespace Quorvane::Engine
