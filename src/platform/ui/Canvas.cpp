/*
 * Keeps a list of the enabled canvases and works out how each root fits the screen. OnEnable and
 * OnDisable maintain the list, and Roots filters and sorts it on each call. The scale and size are
 * computed from the current screen size when asked, so nothing has to be refreshed after a resize.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/scene/Archive.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(Canvas);

namespace {
// Enabled canvases in the order they were enabled: scene order for a scene's own canvases.
std::vector<Canvas*>& Enabled() {
    static std::vector<Canvas*> list;
    return list;
}
}  // namespace

void Canvas::Serialize(Archive& a) {
    a.Field("referenceResolution", referenceResolution);
    a.Field("sortingOrder", sortingOrder);
}

void Canvas::OnEnable() { Enabled().push_back(this); }
void Canvas::OnDisable() { std::erase(Enabled(), this); }

float Canvas::ScaleFor(const Vector2& screen, const Vector2& reference) {
    // A scale of 1 for an empty screen or reference keeps size() from dividing by zero.
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.f;
    // The smaller ratio fits the whole reference: 1536 x 2048 gives min(1.42, 1.07), so the canvas
    // is 1440 x 1920 units.
    return std::min(screen.x / reference.x, screen.y / reference.y);
}

float Canvas::scaleFactor() const { return ScaleFor(Camera::screenSize(), referenceResolution); }

Vector2 Canvas::size() const { return Camera::screenSize() / scaleFactor(); }

std::optional<Vector2> Canvas::ScreenPoint() const {
    if (!isRootCanvas()) return std::nullopt;  // laid out by its rect, like any element
    return Camera::screenSize() / 2.f;
}

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>(); c && c->enabled()) return false;
    return true;
}

std::vector<Canvas*> Canvas::Roots() {
    std::vector<Canvas*> out;
    for (Canvas* c : Enabled())
        if (c->IsAlive() && c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    // Stable, so canvases with equal sortingOrder stay in the order they were enabled.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

}  // namespace Quorvane::Engine
