#include "ui/HitPoints.h"

#include "platform/base/Log.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextGraphic.h"
#include "ui/Helper.h"

namespace Quorvane {

QV_REGISTER_COMPONENT(HitPoints);

using Engine::Log;

void HitPoints::Serialize(Engine::Archive& a) { a.Field("Text", Text); }

void HitPoints::Start() { StartCoroutine(RemoveWhenDone()); }

HitPoints* HitPoints::Show(int points, const Engine::Vector3& at) {
    if (!Engine::EngineCore::HasCurrent()) return nullptr;
    Engine::Camera* camera = Engine::Camera::main();
    Engine::Canvas* canvas = Helper::SceneCanvas();
    if (!camera || !canvas) return nullptr;
    const Engine::Vector3 screen = camera->WorldToScreenPoint(at);
    if (screen.z <= 0) return nullptr;

    Engine::GameObject* go =
        Engine::EngineCore::Current().Instantiate(kTemplate, {0, 0, 0}, {1, 0, 0, 0}, &canvas->transform());
    if (!go) return nullptr;  // the engine has logged why
    auto* shown = go->GetComponent<HitPoints>();
    auto* rect = go->GetComponent<Engine::RectTransform>();
    if (!shown || !rect) {
        Log::Error(std::string("\"") + kTemplate + "\" is not a hit's points: it needs a RectTransform and HitPoints");
        Engine::Destroy(*go);
        return nullptr;
    }
    // The canvas reaches to the screen's edges: its bottom left is the screen's.
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->anchoredPosition = Engine::Vector2(screen.x, screen.y) / canvas->scaleFactor();
    if (shown->Text)
        if (auto* label = shown->Text->GetComponent<Engine::TextGraphic>()) label->text(Caption(points));
    return shown;
}

Engine::Routine HitPoints::RemoveWhenDone() {
    co_await Engine::WaitForSeconds{kLife};
    Engine::Destroy(gameObject());
}

}  // namespace Quorvane
