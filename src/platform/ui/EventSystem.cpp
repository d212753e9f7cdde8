/*
 * Turns each frame's touches or mouse state into presses, hovers, releases and cancels. Process
 * feeds every pointer to Down, Hover, Up or Cancel, which share mPresses, the record of what each
 * pointer went down on. HandlerAt finds the button or toggle under a point, and a click needs it
 * to give the same object at press and release.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <set>

#include "platform/input/Input.h"
#include "platform/scene/Registry.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiSystem.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(EventSystem);

namespace {

constexpr int kMouse = -1;

std::vector<EventSystem*>& Enabled() {
    static std::vector<EventSystem*> list;
    return list;
}

Button* ButtonOn(GameObject& go) {
    auto* b = go.GetComponent<Button>();
    return b && b->isActiveAndEnabled() ? b : nullptr;
}
Toggle* ToggleOn(GameObject& go) {
    auto* t = go.GetComponent<Toggle>();
    return t && t->isActiveAndEnabled() ? t : nullptr;
}

// Whether the canvas groups above an element let it take clicks.
bool GroupsAllow(GameObject& go) {
    // Starts at the element itself; one enabled group that is not interactable is enough to
    // refuse, whatever the groups above it say.
    for (Transform* t = &go.transform(); t; t = t->parent())
        for (auto* g : t->gameObject().GetComponents<CanvasGroup>())
            if (g->enabled() && !g->interactable) return false;
    return true;
}

}  // namespace

EventSystem* EventSystem::current() {
    auto& l = Enabled();
    // Searched from the back, so when the newest is disabled the one enabled before it takes over.
    for (auto it = l.rbegin(); it != l.rend(); ++it)
        if ((*it)->IsAlive()) return *it;
    return nullptr;
}

void EventSystem::OnEnable() { Enabled().push_back(this); }

void EventSystem::OnDisable() {
    std::erase(Enabled(), this);
    // No release will reach these presses any more, so their buttons are let go here.
    for (auto& [pointer, press] : mPresses)
        if (press.target)
            if (auto* b = press.target->GetComponent<Button>()) b->SetPressed(false);
    mPresses.clear();
}

std::vector<UiHit> EventSystem::RaycastAll(const Vector2& screenPointPx) const {
    return UiSystem::Raycast(screenPointPx);
}

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<UiHit>& results) const {
    results = UiSystem::Raycast(data.position);
}

GameObject* EventSystem::HandlerAt(const Vector2& at) const {
    auto hits = UiSystem::Raycast(at);
    if (hits.empty()) return nullptr;
    // The topmost element takes the pointer; the button it belongs to may be an ancestor.
    for (Transform* t = &hits.front().gameObject->transform(); t; t = t->parent())
        if (ButtonOn(t->gameObject()) || ToggleOn(t->gameObject())) return &t->gameObject();
    return nullptr;
}

void EventSystem::Process() {
    std::set<int> seen;
    if (Input::deviceType() == DeviceType::Handheld) {
        for (const Touch& t : Input::touches()) {
            seen.insert(t.fingerId);
            switch (t.phase) {
                case TouchPhase::Began:
                    Down(t.fingerId, t.position);
                    break;
                case TouchPhase::Moved:
                case TouchPhase::Stationary:
                    Hover(t.fingerId, t.position);
                    break;
                case TouchPhase::Ended:
                    Up(t.fingerId, t.position);
                    break;
                case TouchPhase::Canceled:
                    Cancel(t.fingerId);
                    break;
            }
        }
    } else {
        const Vector2 at = Vector2(Input::mousePosition());
        seen.insert(kMouse);
        if (Input::GetMouseButtonDown(0))
            Down(kMouse, at);
        else if (Input::GetMouseButtonUp(0))
            Up(kMouse, at);
        else if (Input::GetMouseButton(0))
            Hover(kMouse, at);
        else
            Cancel(kMouse);  // the button went up without a release (focus lost)
    }
    // Presses whose pointer is gone (the device changed, or the focus went) end without a click.
    std::vector<int> gone;
    // Collected first because Cancel erases from mPresses, which would invalidate this loop's
    // iterator.
    for (auto& [pointer, press] : mPresses)
        if (!seen.count(pointer)) gone.push_back(pointer);
    for (int p : gone) Cancel(p);
}

void EventSystem::Down(int pointer, const Vector2& at) {
    GameObject* target = HandlerAt(at);
    // Recorded even when nothing was hit, so a pointer that goes down on empty space and slides
    // onto a button does not press it.
    mPresses[pointer] = Press{Ref<GameObject>(target)};
    if (target)
        if (auto* b = ButtonOn(*target); b && b->interactable && GroupsAllow(*target)) b->SetPressed(true);
}

void EventSystem::Hover(int pointer, const Vector2& at) {
    auto it = mPresses.find(pointer);
    if (it == mPresses.end() || !it->second.target) return;
    GameObject& target = *it->second.target;
    // Sliding off shows the button released but keeps the press: sliding back presses it again,
    // and a release there still clicks.
    if (auto* b = ButtonOn(target)) b->SetPressed(b->interactable && GroupsAllow(target) && HandlerAt(at) == &target);
}

void EventSystem::Up(int pointer, const Vector2& at) {
    auto it = mPresses.find(pointer);
    if (it == mPresses.end()) return;
    // Copied and erased before the click, because the code a click runs may disable this event
    // system, which clears mPresses.
    Ref<GameObject> target = it->second.target;
    mPresses.erase(it);
    if (!target) return;
    // Looks the button up without ButtonOn, so one disabled during the press is released as well.
    if (auto* b = target->GetComponent<Button>()) b->SetPressed(false);
    // A click is a release over the element that was pressed.
    if (HandlerAt(at) != target.get() || !GroupsAllow(*target)) return;
    if (auto* b = ButtonOn(*target); b && b->interactable) b->Click();
    // The click may have destroyed the object, so it is tested again before the toggle is looked
    // up.
    if (!target) return;
    if (auto* t = ToggleOn(*target); t && t->interactable) t->isOn(!t->isOn());
}

// Ends a press without a click; a pointer with no press is ignored, so Process can call this on
// every frame the mouse button is up.
void EventSystem::Cancel(int pointer) {
    auto it = mPresses.find(pointer);
    if (it == mPresses.end()) return;
    if (it->second.target)
        if (auto* b = it->second.target->GetComponent<Button>()) b->SetPressed(false);
    mPresses.erase(it);
}

}  // namespace Quorvane::Engine
