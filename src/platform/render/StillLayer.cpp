/*
 * Splits a frame into things that have stood still long enough to live in a kept picture and
 * things to draw over it. Next hashes the scene's settings, then gives opaque items and blobs keys
 * and counts for how many frames in a row each key has appeared. Keys old enough enter mKept, and
 * the rest get screen rectangles from Footprint, which Cover merges into tiles. The ages, mKept
 * and counters carry over between calls, so Next has to see the frames in order, once each.
 */
#include "platform/render/StillLayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <type_traits>
#include <unordered_set>

#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"
#include "platform/scene/Mesh.h"

namespace Quorvane::Engine {
namespace {

// FNV-1a over the bytes of what a thing's pixels depend on.
class Hash {
public:
    // The seed goes in as data, so equal content under different seeds gives different byte
    // streams.
    explicit Hash(uint64_t seed) { Add(seed); }
    template <typename T>
    void Add(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const unsigned char*>(&v);
        for (size_t i = 0; i < sizeof(T); ++i) mValue = (mValue ^ p[i]) * 1099511628211ull;
    }
    uint64_t value() const { return mValue; }

private:
    uint64_t mValue = 14695981039346656037ull;
};

// A body at rest in the physics still stirs by a hair from frame to frame; counted in steps of
// kStep (world units, a third of a pixel for a fruit in hand) it stands still. What is kept is
// then at most a step from where it is.
constexpr float kStep = 1.f / 1024;
template <typename T>
void AddStepped(Hash& h, const T& v) {
    // With 1024 steps to a unit, 2.0 and 2.0003 both become 2048 and hash alike, while 2.001
    // becomes 2049.
    for (int i = 0; i < T::length(); ++i) h.Add(static_cast<int32_t>(std::lround(v[i] / kStep)));
}

// Hashes the mesh, the stepped model matrix and the material's values. A changed colour or texture
// version thus makes a new key, whose age starts again at 1.
uint64_t ItemKey(const DrawItem& d, uint64_t occurrence) {
    Hash h(occurrence);
    h.Add(reinterpret_cast<uintptr_t>(d.mesh));
    h.Add(d.mesh ? d.mesh->id : 0);
    for (int c = 0; c < 4; ++c) AddStepped(h, d.model[c]);
    if (const Material* m = d.material) {
        h.Add(m->color);
        const Texture* t = m->mainTexture.get();
        h.Add(t ? t->id() : 0);
        h.Add(t ? t->version() : 0);
        h.Add(m->textureScale);
        h.Add(m->repeat);
        h.Add(m->glossiness);
        h.Add(m->emission);
        h.Add(m->rim);
        h.Add(m->unlit);
    }
    return h.value();
}

uint64_t BlobKey(const BlobShadow& b, uint64_t occurrence) {
    // Blob and item keys share mAges and mKept, so blobs start from a different seed for the same
    // occurrence.
    Hash h(occurrence ^ 0x9e3779b97f4a7c15ull);
    AddStepped(h, b.center);
    AddStepped(h, Vector2(b.radius, b.strength));
    return h.value();
}

// Keys for a list, the same thing twice in a frame told apart by its count so far.
template <typename T, typename F>
void KeysOf(const std::vector<T>& list, F key, std::vector<uint64_t>& out) {
    // A list A, A, B gets key(A, 0), key(A, 1), key(B, 0). With one shared key, the loss of one A
    // would go unnoticed while the other was still there.
    out.clear();
    std::unordered_map<uint64_t, uint64_t> seen;
    for (const T& v : list) {
        const uint64_t first = key(v, 0);
        const uint64_t n = seen[first]++;
        out.push_back(n == 0 ? first : key(v, n));
    }
}

bool Empty(const PixelRect& r) { return r.width <= 0 || r.height <= 0; }
// Widened before multiplying, so the product is not limited to int.
long long Area(const PixelRect& r) { return Empty(r) ? 0 : static_cast<long long>(r.width) * r.height; }

Bounds WorldBounds(const DrawItem& d) {
    // Without a mesh the box is a point at the matrix's translation.
    return d.mesh ? d.mesh->bounds.Transformed(d.model) : Bounds{Vector3(d.model[3]), {0, 0, 0}};
}

}  // namespace

// Projects the box's eight corners and returns the pixel rectangle around them, one pixel wider on
// each side and cut to the frame. Where the projection cannot be trusted it returns the whole
// frame, which is too much rather than too little.
PixelRect StillLayer::Footprint(const Bounds& b, const Matrix4& viewProjection, int width, int height) {
    const PixelRect whole{0, 0, width, height};
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the sign on x, y and z, so 0 to 7 visits each corner
        // once.
        const Vector3 corner =
            b.center + b.extents * Vector3(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f);
        const Vector4 clip = viewProjection * Vector4(corner, 1.f);
        if (!(clip.w > 1e-5f)) return whole;  // reaches behind the eye (or is no number at all)
        // From -1..1 to pixels: at a width of 800, a clip.x / clip.w of -0.5 lands on 200.
        const float x = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(width);
        const float y = (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(height);
        if (!std::isfinite(x) || !std::isfinite(y)) return whole;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    // Clamped while still a float, because converting a value outside int's range is undefined.
    const auto clampX = [&](float v) { return static_cast<int>(std::clamp(v, 0.f, static_cast<float>(width))); };
    const auto clampY = [&](float v) { return static_cast<int>(std::clamp(v, 0.f, static_cast<float>(height))); };
    const int left = clampX(std::floor(x0) - 1), bottom = clampY(std::floor(y0) - 1);
    const int right = clampX(std::ceil(x1) + 1), top = clampY(std::ceil(y1) + 1);
    // A box beyond one side has both edges clamped to the same border: spanning 900 to 950 at a
    // width of 800 gives left = right = 800.
    if (right <= left || top <= bottom) return {};
    return {left, bottom, right - left, top - bottom};
}

// Marks the tiles the rectangles touch and returns them as rectangles that do not overlap, cut to
// the frame. Overlapping input is therefore counted once.
std::vector<PixelRect> StillLayer::Cover(const std::vector<PixelRect>& rects, int width, int height) {
    // Rounded up, so a partial tile at the right or top edge counts too.
    const int columns = (width + kTile - 1) / kTile, rows = (height + kTile - 1) / kTile;
    if (columns <= 0 || rows <= 0) return {};
    std::vector<char> covered(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
    for (const PixelRect& r : rects) {
        if (Empty(r)) continue;
        // The -1 makes the last pixel inclusive: if tiles were 16 pixels, x = 10 with width 6 ends
        // on pixel 15 and stays in tile 0.
        for (int y = std::max(0, r.y / kTile); y <= std::min(rows - 1, (r.y + r.height - 1) / kTile); ++y)
            for (int x = std::max(0, r.x / kTile); x <= std::min(columns - 1, (r.x + r.width - 1) / kTile); ++x)
                covered[static_cast<size_t>(y * columns + x)] = 1;
    }
    // Runs of covered tiles along each row; a run with the same span as one in the row beneath
    // lengthens that one.
    std::vector<PixelRect> out;
    std::vector<std::pair<int, int>> below, here;  // spans (first, last tile) of the row beneath
    std::vector<size_t> belowRect, hereRect;
    for (int y = 0; y < rows; ++y) {
        here.clear();
        hereRect.clear();
        for (int x = 0; x < columns;) {
            if (!covered[static_cast<size_t>(y * columns + x)]) {
                ++x;
                continue;
            }
            int last = x;
            while (last + 1 < columns && covered[static_cast<size_t>(y * columns + last + 1)]) ++last;
            // out.size() stands for no match beneath, and a new rectangle then lands at that
            // index.
            size_t index = out.size();
            for (size_t i = 0; i < below.size(); ++i)
                if (below[i] == std::pair<int, int>{x, last}) index = belowRect[i];
            if (index == out.size()) out.push_back({x * kTile, y * kTile, (last - x + 1) * kTile, 0});
            // Measured from the rectangle's own bottom, so the same line sets a new height and
            // lengthens an old one.
            out[index].height = std::min(height, (y + 1) * kTile) - out[index].y;
            out[index].width = std::min(width, (last + 1) * kTile) - out[index].x;
            here.emplace_back(x, last);
            hereRect.push_back(index);
            x = last + 1;
        }
        // An empty row leaves no spans here, so a run above a gap starts a new rectangle.
        std::swap(below, here);
        std::swap(belowRect, hereRect);
    }
    return out;
}

void StillLayer::Forget() { mKept.clear(); }

// Ages are updated before anything is decided, and the checks on the kept picture rely on mAges
// holding just this frame's keys.
StillLayer::Plan StillLayer::Next(const RenderFrame& f, const Matrix4& viewProjection, int width, int height) {
    Plan plan;
    Hash scene(1);
    scene.Add(width);
    scene.Add(height);
    scene.Add(f.hasCamera);
    scene.Add(f.view);
    scene.Add(f.projection);
    scene.Add(f.cameraPosition);
    scene.Add(f.lightDirection);
    scene.Add(f.lightColor);
    scene.Add(f.ambientColor);
    scene.Add(f.clearColor);
    // These values touch the whole picture and are compared exactly, without steps: any change
    // drops the kept picture and all ages.
    if (scene.value() != mSceneKey) {
        mSceneKey = scene.value();
        mSceneAge = 0;
        mAges.clear();
        Forget();
    }
    ++mSceneAge;

    std::vector<uint64_t> opaqueKeys, blobKeys;
    KeysOf(f.opaque, ItemKey, opaqueKeys);
    KeysOf(f.blobs, BlobKey, blobKeys);
    // Built afresh from the keys present now, so something missing for one frame loses its age and
    // has to settle again.
    mNextAges.clear();
    for (const auto* keys : {&opaqueKeys, &blobKeys})
        for (uint64_t k : *keys) {
            auto it = mAges.find(k);
            mNextAges[k] = it == mAges.end() ? 1 : it->second + 1;
        }
    std::swap(mAges, mNextAges);
    if (!f.hasCamera || mSceneAge < kSettle) {
        Forget();
        return plan;
    }

    // The kept picture is right while everything drawn into it is still there, unchanged.
    ++mSinceRedraw;
    // A kept key that is gone means its pixels are out of date, so the picture is redrawn at once.
    bool valid = !mKept.empty();
    for (auto it = mKept.begin(); valid && it != mKept.end(); ++it) valid = mAges.count(*it) != 0;
    bool settledSince = false;
    for (const auto& [k, age] : mAges) settledSince = settledSince || (age >= kSettle && !mKept.count(k));
    // Newly settled things can wait, as they are still drawn as moving. Joining them at most once
    // per kRedrawEvery frames avoids a redraw for each one.
    plan.redraw = !valid || (settledSince && mSinceRedraw >= kRedrawEvery);
    if (plan.redraw) {
        mKept.clear();
        for (const auto& [k, age] : mAges)
            if (age >= kSettle) mKept.insert(k);
        mSinceRedraw = 0;
    }
    // Nothing has settled yet. plan.redraw is already true on this path, but keep is not set.
    if (mKept.empty()) {
        Forget();
        return plan;
    }

    std::vector<PixelRect> all;
    // Empty rectangles stay out of the tiles but are still returned, so the rectangle lists keep
    // the same order and length as the index lists beside them.
    auto footprint = [&](const Bounds& b) {
        const PixelRect r = Footprint(b, viewProjection, width, height);
        if (!Empty(r)) all.push_back(r);
        return r;
    };
    for (size_t i = 0; i < f.opaque.size(); ++i) {
        if (mKept.count(opaqueKeys[i])) {
            plan.stillOpaque.push_back(static_cast<int>(i));
        } else {
            plan.movingOpaque.push_back(static_cast<int>(i));
            plan.opaqueRects.push_back(footprint(WorldBounds(f.opaque[i])));
        }
    }
    for (size_t i = 0; i < f.blobs.size(); ++i) {
        const BlobShadow& b = f.blobs[i];
        if (mKept.count(blobKeys[i])) {
            plan.stillBlobs.push_back(static_cast<int>(i));
        } else {
            plan.movingBlobs.push_back(static_cast<int>(i));
            // A flat square around the disc, with no height.
            plan.blobRects.push_back(footprint(Bounds{b.center, {b.radius, 0, b.radius}}));
        }
    }
    // Transparent items get no keys and never enter the kept picture, so they count as moving even
    // at rest.
    for (const DrawItem& d : f.transparent) plan.transparentRects.push_back(footprint(WorldBounds(d)));
    if (!f.trailIndices.empty()) {
        // Triangle by triangle: a trail across the screen covers a ribbon of it, not its box.
        Bounds ribbon{f.trailVertices.front().position, {0, 0, 0}};
        for (size_t i = 0; i + 2 < f.trailIndices.size(); i += 3) {
            Bounds piece{f.trailVertices[f.trailIndices[i]].position, {0, 0, 0}};
            for (size_t k = 1; k < 3; ++k) piece.Encapsulate(f.trailVertices[f.trailIndices[i + k]].position);
            footprint(piece);
            // Taking in both corners of the piece grows the ribbon's box to hold all of it.
            ribbon.Encapsulate(piece.min());
            ribbon.Encapsulate(piece.max());
        }
        // Calls Footprint directly, so this larger box stays out of the saved tiles.
        plan.trailRect = Footprint(ribbon, viewProjection, width, height);
    }
    plan.saved = Cover(all, width, height);
    // The tiles do not overlap, so their areas add up without counting a pixel twice.
    long long moving = 0;
    for (const PixelRect& r : plan.saved) moving += Area(r);
    // Above this share of the frame the plan is dropped for an empty one. With mKept cleared, the
    // next call that gets as far as the validity check asks for a redraw.
    if (static_cast<double>(moving) > kMostMoving * static_cast<double>(width) * static_cast<double>(height)) {
        Forget();
        return Plan{};
    }
    plan.keep = true;
    return plan;
}

}  // namespace Quorvane::Engine
