#include "ui/Counter.h"

#include <cstdint>
#include <string>

#include "platform/base/Log.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/TextGraphic.h"
#include "services/I18n.h"
#include "ui/Localization.h"

namespace Quorvane {

using Engine::Log;

QV_REGISTER_COMPONENT(Counter);

namespace {
void SetText(const Engine::Ref<Engine::GameObject>& go, const std::string& text) {
    if (!go) return;
    if (auto* label = go->GetComponent<Engine::TextGraphic>()) label->text(text);
}
}  // namespace

Counter::Counter() : i18n(I18n::Instance()) {}

void Counter::Serialize(Engine::Archive& a) {
    a.Field("Value", Value);
    a.Field("Label", Label);
}

Counter* Counter::Instance() {
    if (!_instance && Engine::EngineCore::HasCurrent()) _instance = Engine::FindObjectOfType<Counter>();
    return _instance.get();
}

void Counter::SetShotsLeft(int left) {
    if (Counter* c = Instance()) {
        c->_shotsLeft = left;
        c->UpdateCounter();
    }
}

void Counter::Show() {
    if (Counter* c = Instance()) c->_show();
}

void Counter::Hide() {
    if (Counter* c = Instance()) c->_hide();
}

void Counter::UpdateCounter() {
    if (_shotsLeft < 1) {
        _hide();
        return;
    }
    SetText(Value, std::to_string(_shotsLeft));
    SetText(Label, ToUpperCase(i18n.Tr("throws left", {static_cast<std::int32_t>(_shotsLeft)}), I18n::GetLocale()));
    _show();
}

Engine::CanvasGroup* Counter::Canvas() {
    if (!canvasGroup) {
        canvasGroup = GetComponent<Engine::CanvasGroup>();
        if (!canvasGroup) {
            Log::Warning("Counter \"" + gameObject().name() + "\" has no canvas group to fade; one was added");
            canvasGroup = gameObject().AddComponent<Engine::CanvasGroup>();
        }
    }
    return canvasGroup.get();
}

void Counter::_show() { Canvas()->alpha(1); }

void Counter::_hide() {
    Log::Info("Hide counter");
    Canvas()->alpha(0);
}

}  // namespace Quorvane
