#pragma once
// What the interface draws each frame, in screen pixels with the origin at the bottom left:
// textured, coloured triangles in back-to-front order. The UI builds it, the renderer draws it
// over the 3D scene.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/Texture.h"

namespace Quorvane::Engine {

struct UiVertex {
    Vector2 position;
    Vector2 uv;
    Color color;
};

struct UiBatch {
    std::shared_ptr<const Texture> texture;  // none: plain colour
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
};

class UiDrawList {
public:
    static void Clear();
    static void Add(UiBatch batch);
    static const std::vector<UiBatch>& Batches();
};

}  // namespace Quorvane::Engine
