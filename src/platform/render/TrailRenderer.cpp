/*
 * Records where a moving object has been and turns that into a camera-facing strip of triangles.
 * LateUpdate drops points that are too old and adds new ones at the front of the motion, while
 * BuildRibbon only reads them, so it can be called for any eye position. A flag on a point marks
 * where emission resumed, and the strip is cut there.
 */
#include "platform/render/TrailRenderer.h"

#include <algorithm>

#include "platform/scene/Archive.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(TrailRenderer);

void TrailRenderer::Serialize(Archive& a) {
    a.Field("time", time);
    a.Field("startWidth", startWidth);
    a.Field("endWidth", endWidth);
    a.Field("color", color);
    a.Field("minVertexDistance", minVertexDistance);
    a.Field("emitting", emitting);
}

void TrailRenderer::OnEnable() {
    // An object shown again somewhere else must not draw a streak from where it was.
    Clear();
}

void TrailRenderer::Clear() {
    mPoints.clear();
    mWasEmitting = false;
}

// Points are stored oldest first, so the loop can stop at the first one still young enough.
void TrailRenderer::Expire(double now) {
    while (!mPoints.empty() && now - mPoints.front().time >= static_cast<double>(time)) mPoints.pop_front();
}

void TrailRenderer::LateUpdate() {
    const double now = EngineCore::Current().time();
    Expire(now);
    if (!emitting || time <= 0) {
        mWasEmitting = false;
        return;
    }
    const Vector3 p = transform().position();
    const bool fresh = !mWasEmitting;
    // The floor of 1e-4 keeps an object at rest from adding a point every frame when
    // minVertexDistance is 0. The break is marked only if older points remain to be separated
    // from.
    if (fresh || mPoints.empty() || glm::distance(p, mPoints.back().position) >= std::max(minVertexDistance, 1e-4f))
        mPoints.push_back({p, now, fresh && !mPoints.empty()});
    mWasEmitting = true;
}

void TrailRenderer::BuildRibbon(const Vector3& eye, double now, std::vector<ColorVertex>& vertices,
                                std::vector<uint32_t>& indices) const {
    if (time <= 0 || mPoints.empty()) return;
    // Split into runs at the breaks; the newest run ends at the object while it emits.
    std::vector<std::vector<Point>> runs;
    for (const Point& p : mPoints) {
        if (runs.empty() || p.breakBefore) runs.emplace_back();
        runs.back().push_back(p);
    }
    // Recorded points lag behind by up to minVertexDistance; this temporary end closes the gap
    // without being stored.
    if (emitting && mWasEmitting && IsAlive()) {
        Vector3 head = transform().position();
        if (glm::distance(head, runs.back().back().position) > 1e-4f) runs.back().push_back({head, now, false});
    }
    for (const auto& run : runs) {
        const size_t n = run.size();
        if (n < 2) continue;
        const uint32_t base = static_cast<uint32_t>(vertices.size());
        Vector3 lastSide{1, 0, 0};
        for (size_t i = 0; i < n; ++i) {
            const Vector3& p = run[i].position;
            // The direction runs from the previous point to the next, or to the point itself at
            // either end of the run.
            Vector3 tangent = run[std::min(i + 1, n - 1)].position - run[i > 0 ? i - 1 : 0].position;
            Vector3 side = glm::cross(tangent, eye - p);
            float len = glm::length(side);
            side = len > 1e-6f ? side / len : lastSide;  // moving straight at the camera: keep the last
            lastSide = side;
            // With time 0.5 and widths 0.2 to 0, a point 0.25 old has f = 0.5: width 0.1, half
            // 0.05, and half the alpha.
            float f = std::clamp(static_cast<float>((now - run[i].time) / static_cast<double>(time)), 0.f, 1.f);
            float half = 0.5f * std::max(0.f, startWidth + (endWidth - startWidth) * f);
            Color c = color;
            c.a *= 1.f - f;
            vertices.push_back({p - side * half, {0, f}, c});
            vertices.push_back({p + side * half, {1, f}, c});
        }
        for (uint32_t i = 0; i + 1 < n; ++i) {
            uint32_t a = base + 2 * i;
            // Each point gave two vertices, so a run of 3 points makes 4 triangles; base skips
            // vertices already in the list.
            indices.insert(indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
        }
    }
}

}  // namespace Quorvane::Engine
