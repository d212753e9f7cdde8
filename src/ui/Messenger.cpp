/*
 * Puts a heading and a body into two labels and starts an animation over them. The static Show
 * looks up the scene's component and hands it the texts. That component and its animator are
 * cached in references and searched for again whenever the reference tests empty.
 */
#include "ui/Messenger.h"

#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"
#include "platform/ui/TextGraphic.h"

namespace Quorvane {

using Engine::Log;

QV_REGISTER_COMPONENT(Messenger);

void Messenger::Serialize(Engine::Archive& a) {
    a.Field("Title", Title);
    a.Field("Description", Description);
}

Messenger* Messenger::Instance() {
    // With no current engine the search is skipped and null returned, so Show ends in its warning.
    if (!mInstance && Engine::EngineCore::HasCurrent()) mInstance = Engine::FindObjectOfType<Messenger>();
    return mInstance.get();
}

void Messenger::Show(const std::string& t, const std::string& d) {
    if (Messenger* m = Instance())
        m->_show(t, d);
    else
        Log::Warning("No messenger in the scene; the message \"" + t + "\" was not shown");
}

Engine::Animator* Messenger::Animator() {
    if (!mAnimator) mAnimator = GetComponent<Engine::Animator>();
    return mAnimator.get();
}

void Messenger::_show(const std::string& t, const std::string& d) {
    // An unset object or one without a text label is skipped silently, and the pop-up still plays.
    if (Title)
        if (auto* label = Title->GetComponent<Engine::TextGraphic>()) label->text(t);
    if (Description)
        if (auto* label = Description->GetComponent<Engine::TextGraphic>()) label->text(d);
    if (Engine::Animator* animator = Animator())
        animator->SetTrigger("mess");
    else
        Log::Warning("Messenger \"" + gameObject().name() + "\" has no animation controller; the pop-up cannot play");
}

}  // namespace Quorvane
