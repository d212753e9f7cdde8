#pragma once
// Shows a load's progress as the fill of the image on its own object. How it fills (direction,
// colours) is scene data on the image; this only sets the amount.
#include "core/IProgressBar.h"
#include "platform/base/Object.h"
#include "platform/scene/Component.h"
#include "platform/ui/Image.h"

namespace Quorvane {

class ProgressBar : public Engine::Behaviour, public IProgressBar {
public:
    void Start() override;
    void OnProgress(float percent) override;

private:
    Engine::Ref<Engine::Image> mImage;
};

}  // namespace Quorvane
