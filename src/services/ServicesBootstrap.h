#pragma once
// Brings up the cloud-services core that the outside services share, then asks the analytics which
// data-collection consents it needs. Runs as a routine when its scene starts and never holds up
// the frame; a failure is logged as a warning and otherwise ignored.
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Quorvane {

class ServicesBootstrap : public Engine::Behaviour {
public:
    std::string environment = "production";  // the cloud-services environment

    void Serialize(Engine::Archive& archive) override;
    void Start() override;

private:
    static Engine::Routine Bootstrap(std::string environment);
};

}  // namespace Quorvane
