#pragma once
// Most of a round's 3D scene stands still from one frame to the next (the ground, the hills, the
// pedestals, a fruit at rest) while a few things move (the fruit in hand, a throw, a falling
// target). In software every pixel of the still part costs as much to draw again as the first
// time, so a backend may keep it: the still things are drawn once into the scene's picture, and
// each frame only the moving things are drawn over it, inside rectangles whose pixels (colour and
// depth) are saved before and put back at the start of the next frame.
//
// This is the bookkeeping of that: which of a frame's meshes and blob shadows count as still (the
// same for a few frames in a row), when the kept picture must be drawn anew (the camera or the
// light changed, or something in it moved or went), and where the moving things land on the
// picture. It knows no GL; GlRenderer does the drawing.
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/render/Renderer.h"

namespace Quorvane::Engine {

class StillLayer {
public:
    // Frames a thing must stay the same before it is drawn into the kept picture, and frames
    // between two redraws of that picture for things that have come to rest since.
    static constexpr int kSettle = 3;
    static constexpr int kRedrawEvery = 15;
    // Past this share of the picture, saving and restoring the moving part costs about what
    // drawing it all does: the frame is then drawn whole.
    static constexpr float kMostMoving = 0.5f;
    static constexpr int kTile = 32;  // pixels; what is saved is whole tiles

    struct Plan {
        // False: draw the whole scene as usual; nothing is kept.
        bool keep = false;
        // The still things are drawn anew (after a clear) before the moving ones; otherwise the
        // picture holds them, with the last frame's saved rectangles to put back first.
        bool redraw = false;
        std::vector<int> stillOpaque, movingOpaque;  // indices into the frame's opaque list, in order
        std::vector<int> stillBlobs, movingBlobs;    // into its blobs
        // Where each moving thing lands (scene pixels; empty: off the picture), parallel to
        // movingOpaque, movingBlobs and the transparent list; and the box round the trails (what
        // is saved for them is their triangles' tiles).
        std::vector<PixelRect> opaqueRects, blobRects, transparentRects;
        PixelRect trailRect;
        // The rectangles to save before the moving things are drawn: the tiles theirs touch.
        std::vector<PixelRect> saved;
    };

    // The plan for `frame` drawn into a picture of `width` x `height` with `viewProjection`.
    Plan Next(const RenderFrame& frame, const Matrix4& viewProjection, int width, int height);
    // The picture no longer holds what the last plan left in it (it was drawn over, or made anew).
    void Forget();

    // The pixels of the picture that `bounds` (world space) may cover, a pixel to spare; the whole
    // picture when part of it is behind the eye.
    static PixelRect Footprint(const Bounds& bounds, const Matrix4& viewProjection, int width, int height);
    // The kTile-square tiles of a `width` x `height` picture that `rects` touch, as few
    // rectangles that do not overlap (runs along rows, lengthened upwards where they line up).
    static std::vector<PixelRect> Cover(const std::vector<PixelRect>& rects, int width, int height);

private:
    uint64_t mSceneKey = 0;                              // camera, light, clear colour, picture size
    int mSceneAge = 0;                                   // frames with that key
    std::unordered_map<uint64_t, int> mAges, mNextAges;  // thing -> frames seen the same in a row
    // Things drawn into the kept picture; none while the picture holds nothing to keep.
    std::unordered_set<uint64_t> mKept;
    int mSinceRedraw = 0;
};

}  // namespace Quorvane::Engine
