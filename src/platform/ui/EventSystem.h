#pragma once
// The scene's pointer dispatcher for the interface: lists the elements under a screen point and
// turns presses and releases into clicks (a press and a release on the same button calls it
// once; a toggle flips). The current one is the one enabled last.
#include <map>
#include <vector>

#include "platform/base/Math.h"
#include "platform/base/Object.h"
#include "platform/scene/Component.h"

namespace Quorvane::Engine {

class Graphic;

struct UiHit {
    GameObject* gameObject = nullptr;  // callers test its layer (the UI layer is 5)
    Graphic* graphic = nullptr;        // what was hit; none for a button or toggle without a graphic
    Vector2 screenPosition{0, 0};
};

// Where a pointer is, for ray casts against the interface.
struct PointerEventData {
    Vector2 position{0, 0};
};

class EventSystem : public Behaviour {
public:
    static EventSystem* current();

    // Every active element that catches pointers under the point (pixels, origin bottom left),
    // topmost first.
    std::vector<UiHit> RaycastAll(const Vector2& screenPointPx) const;
    void RaycastAll(const PointerEventData& data, std::vector<UiHit>& results) const;

    void OnEnable() override;
    void OnDisable() override;

    // Presses and clicks from this frame's input; the UI system calls it at the start of a frame.
    void Process();

private:
    struct Press {
        Ref<GameObject> target;  // the button or toggle pressed
    };
    void Down(int pointer, const Vector2& at);
    void Hover(int pointer, const Vector2& at);
    void Up(int pointer, const Vector2& at);
    void Cancel(int pointer);
    GameObject* HandlerAt(const Vector2& at) const;

    std::map<int, Press> mPresses;  // by pointer; the mouse is -1
};

}  // namespace Quorvane::Engine
