#pragma once
// Builds the interface's triangles for the draw list: shapes given in an element's own space
// (canvas units), optionally clipped by half-planes (how images fill), moved to screen pixels by
// the element's transform. Consecutive shapes with the same texture share a batch.
#include <memory>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/UiDraw.h"
#include "platform/ui/Gui.h"

namespace Quorvane::Engine {

// Keeps the points p with dot(normal, p) >= offset.
struct HalfPlane {
    Vector2 normal;
    float offset;
};

class UiMesh {
public:
    explicit UiMesh(std::vector<UiBatch>& out) : mOut(out) {}

    // Element space to screen pixels.
    void transform(const glm::mat3& m) { mM = m; }
    const glm::mat3& transform() const { return mM; }
    // For the shapes that follow; empty: none.
    void clip(std::vector<HalfPlane> planes) { mClip = std::move(planes); }

    // An axis-aligned rectangle with its texture region (uv with v up).
    void Quad(const std::shared_ptr<const Texture>& texture, const Rect& pos, const Rect& uv, const Color& color);
    // A convex polygon in element space, counter-clockwise or clockwise.
    void Polygon(const std::shared_ptr<const Texture>& texture, std::vector<UiVertex> points);

    // Pixels per element unit along x and y under the current transform.
    Vector2 pixelScale() const;

    static glm::mat3 Translation(const Vector2& t);
    static glm::mat3 Scale(const Vector2& s);
    static glm::mat3 Rotation(float radians);
    static Vector2 Apply(const glm::mat3& m, const Vector2& p);

private:
    std::vector<UiBatch>& mOut;
    glm::mat3 mM{1.f};
    std::vector<HalfPlane> mClip;
};

}  // namespace Quorvane::Engine
