#pragma once
// A short "+N" that rises from a point of the world and fades away: the points a knocked-down
// target scored, shown where it fell, so a hit is felt where it happens. Several may be up at
// once; each removes itself when its animation is over.
#include <string>

#include "platform/base/Math.h"
#include "platform/base/Object.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Quorvane {

class HitPoints : public Engine::Behaviour {
public:
    static constexpr const char* kTemplate = "Prefabs/UI/HitPoints";
    static constexpr float kLife = 1.2f;  // seconds of game time, the rise and the fade

    Engine::Ref<Engine::GameObject> Text;  // label: "+N"; its animator rises and fades

    void Serialize(Engine::Archive& a) override;
    void Start() override;

    // "+points" over the world point `at` as the main camera sees it, under the scene's interface
    // root. None when there is no camera or canvas, or `at` is behind the camera.
    static HitPoints* Show(int points, const Engine::Vector3& at);

    static std::string Caption(int points) { return "+" + std::to_string(points); }

private:
    Engine::Routine RemoveWhenDone();
};

}  // namespace Quorvane
