#pragma once
// A fading ribbon behind a moving object. Points are laid down as the object moves and live
// `time` seconds of game time; the ribbon narrows from `startWidth` at the object to `endWidth`
// at its oldest point and fades out along its length. It always faces the camera.
#include <deque>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Component.h"

namespace Quorvane::Engine {

class TrailRenderer : public Behaviour {
public:
    float time = 0.5f;
    float startWidth = 0.2f;
    float endWidth = 0.f;
    Color color{1, 1, 1, 1};
    float minVertexDistance = 0.05f;
    // Switched off, the trail stops growing and what is there fades away; switched on again, it
    // starts afresh from where the object is, without a streak across the gap.
    bool emitting = true;

    // Scene fields: "time", "startWidth", "endWidth", "color", "minVertexDistance", "emitting".
    void Serialize(Archive& a) override;
    void OnEnable() override;
    void LateUpdate() override;

    // Removes every point.
    void Clear();

    struct Point {
        Vector3 position;
        double time;       // game time it was laid down
        bool breakBefore;  // not joined to the point before
    };
    const std::deque<Point>& points() const { return mPoints; }

    // Appends the ribbon's triangles as seen from `eye` at game time `now`: the recorded points
    // and, while emitting, the object's current position.
    void BuildRibbon(const Vector3& eye, double now, std::vector<ColorVertex>& vertices,
                     std::vector<uint32_t>& indices) const;

private:
    void Expire(double now);
    std::deque<Point> mPoints;
    bool mWasEmitting = false;
};

}  // namespace Quorvane::Engine
