/*
 * Turns convex shapes into triangle lists grouped by texture. Quad builds four corners and hands
 * them to Polygon, which clips them in element space, transforms what is left to screen pixels and
 * appends it to the last batch or to a new one. The transform and clip planes are state that stays
 * set until replaced, so set both before the shapes they are meant for.
 */
#include "platform/ui/UiMesh.h"

#include <cmath>

namespace Quorvane::Engine {
namespace {

UiVertex Lerp(const UiVertex& a, const UiVertex& b, float t) {
    return {a.position + (b.position - a.position) * t, a.uv + (b.uv - a.uv) * t, a.color + (b.color - a.color) * t};
}

// One pass of Sutherland-Hodgman: the part of a convex polygon inside a half-plane.
std::vector<UiVertex> ClipBy(const std::vector<UiVertex>& in, const HalfPlane& h) {
    std::vector<UiVertex> out;
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        const UiVertex& a = in[i];
        const UiVertex& b = in[(i + 1) % n];
        float da = glm::dot(h.normal, a.position) - h.offset;
        float db = glm::dot(h.normal, b.position) - h.offset;
        if (da >= 0) out.push_back(a);
        // The edge crosses the border where the signed distance reaches zero. With da = 3 and db =
        // -1 that is t = 3 / 4. The signs differ here, so the divisor is not zero.
        if ((da >= 0) != (db >= 0)) out.push_back(Lerp(a, b, da / (da - db)));
    }
    return out;
}

}  // namespace

glm::mat3 UiMesh::Translation(const Vector2& t) {
    glm::mat3 m(1.f);
    m[2] = glm::vec3(t, 1.f);
    return m;
}
glm::mat3 UiMesh::Scale(const Vector2& s) {
    glm::mat3 m(1.f);
    m[0][0] = s.x;
    m[1][1] = s.y;
    return m;
}
glm::mat3 UiMesh::Rotation(float radians) {
    glm::mat3 m(1.f);
    float c = std::cos(radians), s = std::sin(radians);
    m[0] = {c, s, 0};
    m[1] = {-s, c, 0};
    return m;
}
Vector2 UiMesh::Apply(const glm::mat3& m, const Vector2& p) { return Vector2(m * glm::vec3(p, 1.f)); }

// Column lengths are unchanged by rotation, so a turned element still reports its plain scale.
Vector2 UiMesh::pixelScale() const { return {glm::length(Vector2(mM[0])), glm::length(Vector2(mM[1]))}; }

void UiMesh::Quad(const std::shared_ptr<const Texture>& texture, const Rect& p, const Rect& uv, const Color& color) {
    if (p.width == 0 || p.height == 0) return;
    Polygon(texture, {{{p.x, p.y}, {uv.x, uv.y}, color},
                      {{p.x + p.width, p.y}, {uv.x + uv.width, uv.y}, color},
                      {{p.x + p.width, p.y + p.height}, {uv.x + uv.width, uv.y + uv.height}, color},
                      {{p.x, p.y + p.height}, {uv.x, uv.y + uv.height}, color}});
}

void UiMesh::Polygon(const std::shared_ptr<const Texture>& texture, std::vector<UiVertex> points) {
    for (const HalfPlane& h : mClip) {
        if (points.size() < 3) return;
        points = ClipBy(points, h);
    }
    if (points.size() < 3) return;
    // Only the last batch is extended; joining an earlier one would change the drawing order.
    if (mOut.empty() || mOut.back().texture != texture) {
        mOut.emplace_back();
        mOut.back().texture = texture;
    }
    UiBatch& b = mOut.back();
    const auto base = static_cast<uint32_t>(b.vertices.size());
    for (auto& v : points) b.vertices.push_back({Apply(mM, v.position), v.uv, v.color});
    // A fan around the first point: four points give the triangles 0,1,2 and 0,2,3.
    for (uint32_t i = 1; i + 1 < points.size(); ++i) {
        b.indices.push_back(base);
        b.indices.push_back(base + i);
        b.indices.push_back(base + i + 1);
    }
}

}  // namespace Quorvane::Engine
