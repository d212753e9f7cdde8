/*
 * Turns an image's settings into quads: a sprite, a rounded rectangle or a plain one, cut by the
 * fill and laid over an optional shadow. Populate settles the area, draws the shadow, then draws
 * the picture once per convex piece from FillPieces with the mesh's clip set to that piece.
 * RoundedRect builds nine quads from a disc texture, which Disc makes once per size and shares
 * between images.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/scene/Registry.h"
#include "platform/ui/UiMesh.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(Image);

namespace {

// In the order of FillMethod: EnumField uses the position of a name as the enumeration value.
const char* const kFillMethods[] = {"None", "Horizontal", "Vertical", "Radial"};
constexpr float kPi = 3.14159265358979f;

// A white disc of `radius` pixels whose rim fades over `feather` pixels: its quarters are the
// corners of rounded rectangles, its middle row and column their edges.
std::shared_ptr<const Texture> Disc(int radius, int feather) {
    // Shared by all images and kept for the life of the process, one texture per radius and
    // feather pair.
    static std::map<std::pair<int, int>, std::shared_ptr<const Texture>> cache;
    auto key = std::make_pair(radius, feather);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // Half the feather rounded up, plus one texel, so the fade reaches zero before the texture
    // ends. RoundedRect repeats this formula to size its quads, so the two must change together.
    const int extra = (feather + 1) / 2 + 1;
    const int half = radius + extra, size = 2 * half;
    std::vector<uint8_t> px(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 255);
    const float f = static_cast<float>(std::max(1, feather));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d = std::hypot(static_cast<float>(x) + 0.5f - static_cast<float>(half),
                                 static_cast<float>(y) + 0.5f - static_cast<float>(half));
            // Full inside radius - f/2, half at the radius, zero beyond radius + f/2. With radius
            // 10 and feather 4, a distance of 9 gives 0.75, which the smoothing below lifts to
            // about 0.84.
            float t = std::clamp((static_cast<float>(radius) + f * 0.5f - d) / f, 0.f, 1.f);
            if (feather > 1) t = t * t * (3 - 2 * t);  // a shadow's falloff
            px[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4 + 3] =
                static_cast<uint8_t>(std::lround(t * 255.f));
        }
    auto tex = std::make_shared<Texture>(size, size, std::move(px));
    tex->name("rounded corner");
    cache[key] = tex;
    return tex;
}

// The half-planes that cut out the filled part of a rectangle; one set per convex piece.
std::vector<std::vector<HalfPlane>> FillPieces(Image::FillMethod method, int origin, bool clockwise, float amount,
                                               const Rect& r) {
    // One piece without planes means uncut, while the empty list below means nothing is drawn.
    // None is tested first, so it draws whole even at amount 0.
    if (method == Image::FillMethod::None || amount >= 1) return {{}};
    if (amount <= 0) return {};
    switch (method) {
        case Image::FillMethod::Horizontal:
            // A plane keeps the points whose dot product with its normal is at least the offset.
            // For x 0, width 200 and amount 0.25, origin 1 keeps x from 150 up; any other origin
            // keeps x up to 50.
            if (origin == 1) return {{{{1, 0}, r.x + r.width * (1 - amount)}}};
            return {{{{-1, 0}, -(r.x + r.width * amount)}}};
        case Image::FillMethod::Vertical:
            if (origin == 1) return {{{{0, 1}, r.y + r.height * (1 - amount)}}};
            return {{{{0, -1}, -(r.y + r.height * amount)}}};
        default:
            break;
    }
    const Vector2 c{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    const float starts[] = {-kPi / 2, 0, kPi / 2, kPi};  // bottom, right, top, left
    const float start = starts[std::clamp(origin, 0, 3)];
    const float sweep = amount * 2 * kPi;
    // Wedges run counter-clockwise, so a clockwise fill begins at its far end and finishes at the
    // origin: a quarter from the top spans angle 0 to 90 degrees, the upper right.
    const float from = clockwise ? start - sweep : start;
    // A wedge from angle a to angle b (counter-clockwise, at most half a turn).
    auto wedge = [&](float a, float b) {
        // Each normal is its edge's direction turned a quarter towards the inside of the wedge,
        // and both planes pass through the centre.
        Vector2 da{std::cos(a), std::sin(a)}, db{std::cos(b), std::sin(b)};
        Vector2 n1{-da.y, da.x}, n2{db.y, -db.x};
        return std::vector<HalfPlane>{{n1, glm::dot(n1, c)}, {n2, glm::dot(n2, c)}};
    };
    // Intersected half-planes can only give a convex shape, so a sweep beyond half a turn is
    // split: 0.75 becomes a half turn and a quarter.
    if (sweep <= kPi) return {wedge(from, from + sweep)};
    return {wedge(from, from + kPi), wedge(from + kPi, from + sweep)};
}

}  // namespace

// Clamping would let NaN through, so anything not finite, infinity included, becomes 0.
void Image::fillAmount(float amount) { mFillAmount = std::isfinite(amount) ? std::clamp(amount, 0.f, 1.f) : 0.f; }

void Image::sprite(std::shared_ptr<Sprite> s) {
    mSprite = std::move(s);
    mSpritePath = mSprite && mSprite->texture ? mSprite->texture->name() : std::string();
}

bool Image::SetSprite(const std::string& path) {
    // Kept even if loading fails, so the scene is written back with the path it named.
    mSpritePath = path;
    mSprite.reset();
    if (path.empty()) return true;
    mSprite = Sprite::Load(path);
    if (!mSprite && path.rfind("Images/", 0) != 0) mSprite = Sprite::Load("Images/" + path);
    if (!mSprite) {
        // A file that is there but unreadable has been reported by the loader.
        if (!Resources::Find(path, Texture::Endings()) && !Resources::Find("Images/" + path, Texture::Endings()))
            Log::Warning("Image on \"" + gameObject().name() + "\": no sprite \"" + path +
                         "\" under resources/Images; drawn without");
        return false;
    }
    return true;
}

void Image::Serialize(Archive& a) {
    Graphic::Serialize(a);
    std::string path = mSpritePath;
    a.Field("sprite", path);
    // Loads only when the data names a sprite; otherwise the current one stays.
    if (a.IsReading() && a.Has("sprite")) SetSprite(path);
    EnumField(a, "fillMethod", fillMethod, kFillMethods, *this);
    a.Field("fillOrigin", fillOrigin);
    // Read through a local so that the setter limits what the data holds.
    float amount = mFillAmount;
    a.Field("fillAmount", amount);
    fillAmount(amount);
    a.Field("fillClockwise", fillClockwise);
    a.Field("preserveAspect", preserveAspect);
    a.Field("cornerRadius", cornerRadius);
    a.Field("shadowColor", shadowColor);
    a.Field("shadowOffset", shadowOffset);
    a.Field("shadowSoftness", shadowSoftness);
}

bool Image::SetAnimatedValue(const std::string& property, const Vector4& value) {
    if (property != "fillAmount") return Graphic::SetAnimatedValue(property, value);
    fillAmount(value.x);
    return true;
}

bool Image::GetAnimatedValue(const std::string& property, Vector4& value) const {
    if (property != "fillAmount") return Graphic::GetAnimatedValue(property, value);
    value = {mFillAmount, 0, 0, 0};
    return true;
}

void Image::RoundedRect(UiMesh& mesh, const Rect& r, float radius, float featherPx, float ppu,
                        const Color& color) const {
    if (r.width <= 0 || r.height <= 0 || ppu <= 0) return;
    // Pixel sizes for the texture; the corners need room for their soft rim inside the radius.
    int feather = std::max(1, static_cast<int>(std::lround(featherPx)));
    float maxRadius = std::min(r.width, r.height) * 0.5f * ppu;
    int rpx = static_cast<int>(std::lround(std::min(radius * ppu, maxRadius)));
    // Leaves a solid core: feather 24 needs a radius of at least 13, full alpha then reaching 1
    // pixel from the centre, past the nearest texel centres at 0.71.
    rpx = std::max(rpx, (feather + 1) / 2 + 1);
    const int extra = (feather + 1) / 2 + 1;
    auto tex = Disc(rpx, feather);
    const float ru = static_cast<float>(rpx) / ppu, eu = static_cast<float>(extra) / ppu;
    // Grid lines of the nine quads. For x 0, width 100, radius 10, feather 1 and 2 pixels per unit
    // they are -1, 10, 90 and 101; the outer unit holds the rim's fade.
    float xs[4] = {r.x - eu, r.x + ru, r.x + r.width - ru, r.x + r.width + eu};
    float ys[4] = {r.y - eu, r.y + ru, r.y + r.height - ru, r.y + r.height + eu};
    // Rounding or the raised minimum radius can make the corners cross. They then meet in the
    // middle, as overlapping quads would blend twice.
    if (xs[1] > xs[2]) xs[1] = xs[2] = r.x + r.width * 0.5f;
    if (ys[1] > ys[2]) ys[1] = ys[2] = r.y + r.height * 0.5f;
    const float uv[4] = {0, 0.5f, 0.5f, 1};
    // The edges stretch the texel column (row) beside the disc's centre line, which holds the same
    // values as the one across it: read at a texel centre, a pixel takes one texel unfiltered.
    const int size = tex->width(), half = size / 2;
    const float mid = (static_cast<float>(half) - 0.5f) / static_cast<float>(size);
    auto span = [&](int k) { return k == 1 ? std::pair{mid, 0.f} : std::pair{uv[k], uv[k + 1] - uv[k]}; };
    // The middle, most of a panel's area, reads the disc's solid centre: drawn untextured it is the
    // same colour at a fraction of the cost of sampling.
    const auto& px = tex->pixels();
    const size_t centre =
        (static_cast<size_t>(half - 1) * static_cast<size_t>(size) + static_cast<size_t>(half - 1)) * 4 + 3;
    const bool solidMiddle = centre < px.size() && px[centre] == 255;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const auto [u, du] = span(i);
            const auto [v, dv] = span(j);
            mesh.Quad(i == 1 && j == 1 && solidMiddle ? nullptr : tex,
                      {xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]}, {u, v, du, dv}, color);
        }
}

void Image::Populate(UiMesh& mesh, const Rect& rect, float alpha, float ppu) {
    const float a = mColor.a * alpha;
    if (a <= 0) return;
    Rect r = rect;
    const bool hasSprite = mSprite && mSprite->texture;
    Rect uv{0, 0, 1, 1};
    if (hasSprite) {
        const auto& t = *mSprite->texture;
        float tw = static_cast<float>(std::max(1, t.width())), th = static_cast<float>(std::max(1, t.height()));
        // A sprite without a size of its own covers the whole texture.
        float sw = mSprite->width > 0 ? mSprite->width : tw, sh = mSprite->height > 0 ? mSprite->height : th;
        uv = {mSprite->x / tw, mSprite->y / th, sw / tw, sh / th};
        if (preserveAspect && sw > 0 && sh > 0 && r.width > 0 && r.height > 0) {
            // The smaller ratio fits both sides: a 200 by 100 sprite in a 100 by 100 box becomes
            // 100 by 50, placed 25 up. Shadow and fill then follow this fitted area.
            float s = std::min(r.width / sw, r.height / sh);
            Rect fit{0, 0, sw * s, sh * s};
            fit.x = r.x + (r.width - fit.width) * 0.5f;
            fit.y = r.y + (r.height - fit.height) * 0.5f;
            r = fit;
        }
    }

    mesh.clip({});
    if (shadowColor.a > 0) {
        Rect s{r.x + shadowOffset.x, r.y + shadowOffset.y, r.width, r.height};
        // Drawn before the fill's planes are set, so a partly filled image still casts its whole
        // shadow, which fades with the image's own alpha.
        RoundedRect(mesh, s, cornerRadius, shadowSoftness * ppu, ppu, {Vector3(shadowColor), shadowColor.a * a});
    }
    const Color c{Vector3(mColor), a};
    for (auto& planes : FillPieces(fillMethod, fillOrigin, fillClockwise, mFillAmount, r)) {
        // Each pass submits the full rectangle and the clip keeps one piece, so texture
        // coordinates need no adjusting.
        mesh.clip(planes);
        if (hasSprite)
            mesh.Quad(mSprite->texture, r, uv, c);
        else if (cornerRadius > 0)
            RoundedRect(mesh, r, cornerRadius, 1, ppu, c);
        else
            mesh.Quad(nullptr, r, uv, c);
    }
    // The clip stays on the mesh until replaced; left set, it would cut whatever is drawn next.
    mesh.clip({});
}

}  // namespace Quorvane::Engine
