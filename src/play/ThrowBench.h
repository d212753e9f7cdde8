#pragma once
// The throwing bench of the "ThrowTest" scene: sets up the throw input and a thrower the way a
// round does, charges the fruits of its list in turn, and logs where each thrown fruit comes down,
// so throws can be tried by hand in a window and measured by scripts.
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/base/Object.h"
#include "platform/scene/Component.h"
#include "play/Thrower.h"

namespace Quorvane {

class ThrowBench : public Engine::Behaviour {
public:
    std::vector<std::string> Fruits;  // fruit keys charged in turn; empty: every fruit of the data
    float AimHeight = 1.5f;           // the height of the holder tops the landing point is taken at

    void Serialize(Engine::Archive& a) override;
    void Start() override;
    void FixedUpdate() override;

    Thrower* thrower() const { return mThrower.get(); }

private:
    struct Flight {
        Engine::Ref<Throwable> fruit;
        std::string key;
        float speed = 0;
        Engine::Vector3 last{0, 0, 0};
        bool aimLogged = false;
    };
    void Thrown(const Engine::Vector3& direction, float speed);

    Engine::Ref<Thrower> mThrower;
    std::vector<std::string> mKeys;
    size_t mNext = 0;
    std::vector<Flight> mFlights;
};

}  // namespace Quorvane
