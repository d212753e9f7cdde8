#include "ui/MobileDisplay.h"

#include <cmath>

#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/json/Format.h"
#include "platform/scene/Registry.h"
#include "platform/ui/Gui.h"

namespace Quorvane {

QV_REGISTER_COMPONENT(MobileDisplay);

void MobileDisplay::Log(const std::string& t) {
    if (MobileDisplay* self = Instance()) self->log = t;
}

void MobileDisplay::Update() {
    const float dt = Engine::Time::unscaledDeltaTime();
    // A tenth of each new sample: steady enough to read, quick enough to follow a change.
    deltaTime += (dt - deltaTime) * 0.1f;
    d += dt;
    // Round half to even (the default rounding mode): the first view lasts one second, then
    // each view two.
    mode = static_cast<int>(std::nearbyint(d * 0.5f)) % 3;
}

void MobileDisplay::OnGUI() {
    const Engine::Vector2 screen = Engine::Input::screenSize();
    const int w = static_cast<int>(screen.x), h = static_cast<int>(screen.y);

    const Engine::Rect area{0, 0, static_cast<float>(w), static_cast<float>(h * 2 / 100)};
    Engine::GuiStyle style;
    style.fontSize = h * 5 / 100;
    style.color = {1, 1, 1, 1};
    style.alignment = Engine::TextAnchor::UpperLeft;

    std::string text;
    switch (mode) {
        case 0:
            text = Engine::Format("{0:0.0} ms ({1:0.} fps)", {deltaTime * 1000.0f, 1.0f / deltaTime});
            break;
        case 1:
            text = Engine::Format("Size {0}x{1} px", {w, h});
            break;
        case 2:
            text = Engine::Format("{0}", {log});
            break;
        default:
            break;
    }
    Engine::Gui::Label(area, text, style);
}

}  // namespace Quorvane
