#include "platform/ui/TextGraphic.h"

#include <cmath>

#include "platform/ui/UiMesh.h"

namespace Quorvane::Engine {
namespace {
uint64_t gFitsSearched = 0;
const char* const kAnchors[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
}  // namespace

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
    a.Field("shrinkToFit", shrinkToFit);
    a.Field("minFontScale", minFontScale);
}

uint64_t TextGraphic::FitsSearched() { return gFitsSearched; }

TextRasterKey TextGraphic::KeyAt(int pixelSize, float ppu, bool wrapLines, bool breakWords, float width) const {
    TextRasterKey key;
    key.text = mText;
    key.rich = rich();
    key.pixelSize = pixelSize;
    // Rich-text sizes shrink with the base size.
    const int full = static_cast<int>(std::lround(static_cast<float>(fontSize) * ppu));
    key.unitsToPixels = full > 0 ? ppu * static_cast<float>(pixelSize) / static_cast<float>(full) : ppu;
    key.bold = bold;
    key.wrapWidth = wrapLines && width > 0 ? std::max(1, static_cast<int>(std::lround(width * ppu))) : 0;
    key.breakWords = breakWords;
    key.outline = outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(outlineWidth * ppu))) : 0;
    key.lineAlign = static_cast<int>(alignment) % 3;
    key.lineSpacing = lineSpacing;
    return key;
}

TextRasterKey TextGraphic::Fit(const Rect& rect, float ppu) const {
    ++gFitsSearched;
    const float boxW = rect.width * ppu + 0.5f, boxH = rect.height * ppu + 0.5f;
    const int full = static_cast<int>(std::lround(static_cast<float>(fontSize) * ppu));
    const int floor = std::clamp(static_cast<int>(std::lround(static_cast<float>(full) * minFontScale)), 1, full);
    auto fits = [&](int px, bool wrapLines) {
        const TextExtent e = TextRaster::Measure(KeyAt(px, ppu, wrapLines, false, rect.width));
        return static_cast<float>(e.width) <= boxW && static_cast<float>(e.height) <= boxH;
    };
    // The largest pixel size from hi down to lo that fits; 0 when even lo does not.
    auto largest = [&](int lo, int hi, bool wrapLines) {
        if (lo > hi || !fits(lo, wrapLines)) return 0;
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (fits(mid, wrapLines))
                lo = mid;
            else
                hi = mid - 1;
        }
        return lo;
    };
    if (fits(full, wrap)) return KeyAt(full, ppu, wrap, false, rect.width);
    // Smaller on the label's own lines first; a label that does not wrap wraps only after that.
    for (bool wrapLines : {wrap, true})
        if (const int px = largest(floor, full, wrapLines)) return KeyAt(px, ppu, wrapLines, false, rect.width);
    // A word longer than the box even at the floor: a broken word reads worse than a smaller
    // one, so smaller still, down to half the floor.
    if (const int px = largest(std::max(1, floor / 2), floor - 1, true)) return KeyAt(px, ppu, true, false, rect.width);
    // Words break inside; what is still too tall is cut when drawn.
    return KeyAt(floor, ppu, true, true, rect.width);
}

void TextGraphic::Populate(UiMesh& mesh, const Rect& rect, float alpha, float ppu) {
    // Compared field by field, not as a new key, so an unchanged label copies nothing each frame.
    const FitInputs in{fontSize,
                       static_cast<int>(alignment),
                       static_cast<int>(std::lround(rect.width * ppu)),
                       static_cast<int>(std::lround(rect.height * ppu)),
                       bold,
                       wrap,
                       shrinkToFit && rect.width > 0 && rect.height > 0,
                       lineSpacing,
                       outlineWidth,
                       minFontScale,
                       ppu};
    if (!mHaveFit || !(in == mFitFor) || mKey.text != mText) {
        const int full = static_cast<int>(std::lround(static_cast<float>(fontSize) * ppu));
        mKey = in.fitting && full > 0 && !mText.empty() ? Fit(rect, ppu) : KeyAt(full, ppu, wrap, true, rect.width);
        mFittedSize = ppu > 0 ? static_cast<float>(mKey.pixelSize) / ppu : static_cast<float>(fontSize);
        mFitFor = in;
        mHaveFit = true;
    }
    // The colour of rich text's untagged runs is in its pixels; the fit does not depend on it.
    if (mKey.rich) mKey.baseColor = {mColor.r, mColor.g, mColor.b, 1.f};
    if (!mRaster.Update(mKey)) return;

    const float a = mColor.a * alpha;
    // Rich text carries its colours in the texture; plain text takes the label's colour here, so
    // colour animations never render the text again.
    Color fill = mKey.rich ? Color{1, 1, 1, a} : Color{Vector3(mColor), a};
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
