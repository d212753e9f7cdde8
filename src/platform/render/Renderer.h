#pragma once
// The drawing backend interface and what it is handed each frame. RendererSystem gathers a
// RenderFrame from the scene (the same way for every backend); a backend only draws it: GL in a
// window or offscreen, or nothing at all in headless runs.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/UiDraw.h"

namespace Quorvane::Engine {

struct Mesh;
struct Material;

// One mesh under one material. The pointers are valid for the frame being drawn.
struct DrawItem {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    Matrix4 model{1.f};
    float depth = 0;  // distance in front of the camera, for sorting
};

// Vertex of unlit, vertex-coloured geometry built on the CPU each frame (trails).
struct ColorVertex {
    Vector3 position;
    Vector2 uv;
    Color color;
};

// A soft dark disc lying on a flat surface under an object.
struct BlobShadow {
    Vector3 center;  // on the surface
    float radius = 0;
    float strength = 0;  // darkness in the middle, 0..1
};

// Screen pixels, origin bottom left; empty when its width or height is 0.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    // The smallest rectangle holding both.
    PixelRect Union(const PixelRect& other) const;
    int area() const { return empty() ? 0 : width * height; }
    bool operator==(const PixelRect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

struct RenderFrame {
    int width = 0, height = 0;  // drawable pixels
    // The 3D scene's resolution against the screen's, along each side (the interface is always
    // drawn at the screen's): 0.75 draws the scene into 0.75 x 0.75 of the pixels and scales it up.
    float renderScale = 1;
    // The 3D scene (everything but the interface) is what the frame drawn before showed: a backend
    // that kept that picture may draw the interface over it again instead. `uiChanged` is then
    // where the interface differs from that frame's: a few rectangles, apart from each other.
    bool sceneUnchanged = false;
    std::vector<PixelRect> uiChanged;
    bool hasCamera = false;  // without one only the clear colour and the UI are drawn
    Color clearColor{0, 0, 0, 1};
    Matrix4 view{1.f}, projection{1.f};
    Vector3 cameraPosition{0, 0, 0};
    Vector3 lightDirection{0, -1, 0};  // the way the light travels
    Color lightColor{1, 1, 1, 1};      // times the intensity
    Color ambientColor{0.5f, 0.5f, 0.5f, 1};
    std::vector<DrawItem> opaque;       // front to back
    std::vector<DrawItem> transparent;  // back to front
    std::vector<BlobShadow> blobs;
    std::vector<ColorVertex> trailVertices;
    std::vector<uint32_t> trailIndices;
    const std::vector<UiBatch>* ui = nullptr;  // screen pixels, origin bottom left, in order

    void Clear();
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // For the log: "OpenGL ES 3.2 (llvmpipe ...)" or "none".
    virtual std::string description() const = 0;
    // Draws the 3D scene, then the UI over it. Not shown until the window swaps.
    virtual void Draw(const RenderFrame& frame) = 0;
    // The frame just drawn as RGBA, bottom row first (GL's order); false when nothing was drawn.
    virtual bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba) = 0;
};

}  // namespace Quorvane::Engine
