#pragma once
// The behaviour of the "Loader" scene: once start-up reports ready, it opens the intro.
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Quorvane {

class Loader : public Engine::Behaviour {
public:
    void Start() override;

private:
    void Wait();
    static Engine::Routine StartWhenReady();
};

}  // namespace Quorvane
