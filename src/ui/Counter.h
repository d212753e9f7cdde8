#pragma once
// The throws-left counter of a round: the number and its translated caption. A counter at 0 fades
// out (it is made transparent, never deactivated, so it keeps its place and its texts).
#include "platform/base/Object.h"
#include "platform/scene/Component.h"

namespace Quorvane::Engine {
class CanvasGroup;
}

namespace Quorvane {

class I18n;

class Counter : public Engine::Behaviour {
public:
    Counter();

    Engine::Ref<Engine::GameObject> Value;  // a label: the number
    Engine::Ref<Engine::GameObject> Label;  // a label: the caption

    void Serialize(Engine::Archive& a) override;

    // The counter of the loaded scenes, found on first use and again once it has been destroyed.
    static Counter* Instance();
    // Each does nothing when the scene has no counter.
    static void SetShotsLeft(int left);
    static void Show();
    static void Hide();

    // Redraws from the last value set: below 1 it hides, otherwise it shows the number.
    void UpdateCounter();
    // The canvas group of the counter's own object (one is added if the object lacks it).
    Engine::CanvasGroup* Canvas();
    int ShotsLeft() const { return _shotsLeft; }

private:
    void _show();
    void _hide();

    I18n& i18n;
    Engine::Ref<Engine::CanvasGroup> canvasGroup;
    int _shotsLeft = 0;
    static inline Engine::Ref<Counter> _instance;
};

}  // namespace Quorvane
