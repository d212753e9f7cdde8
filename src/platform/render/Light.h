#pragma once
// The scene's one directional light. It shines along its object's forward axis (+z), so the
// object's rotation aims it; "rotation": [50, -30, 0] in scene data lights from above, front left.
// A scene without a light is drawn with Light::Default().
#include "platform/base/Math.h"
#include "platform/scene/Component.h"

namespace Quorvane::Engine {

class Light : public Behaviour {
public:
    Color color{1.f, 0.97f, 0.92f, 1.f};
    float intensity = 0.8f;
    // Fills the side turned away from the light; bright enough that saturated colours stay
    // readable in the shade.
    Color ambientColor{0.45f, 0.48f, 0.55f, 1.f};

    // Scene fields: "color", "intensity", "ambientColor".
    void Serialize(Archive& a) override;

    // The way the light travels (unit length).
    Vector3 direction() const;

    struct Settings {
        Vector3 direction;  // the way the light travels
        Color color;        // times the intensity
        Color ambient;
    };
    Settings settings() const;
    // The light of a scene that has none: from above, a little to the left and behind the camera.
    static Settings Default();
    // The first active light of the loaded scenes, or none.
    static Light* Find();
};

}  // namespace Quorvane::Engine
