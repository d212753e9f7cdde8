/*
 * Looks up the image once in Start and writes each reported fraction to it, so a bar without an
 * Image warns once and then ignores the reports it gets.
 */
#include "core/ProgressBar.h"

#include "platform/base/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"

namespace Quorvane {

QV_REGISTER_COMPONENT(ProgressBar);

void ProgressBar::Start() {
    mImage = Engine::Ref<Engine::Image>(GetComponent<Engine::Image>());
    if (!mImage)
        Engine::Log::Warning("The progress bar on \"" + gameObject().name() +
                             "\" must be attached to a scene object that has an Image; it will show nothing");
}

void ProgressBar::OnProgress(float percent) {
    if (mImage) mImage->fillAmount(percent);
}

}  // namespace Quorvane
