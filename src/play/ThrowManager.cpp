/*
 * Reads the mouse or the touch screen and turns gestures into throws. Update reads a swipe or a
 * tap according to the mode, and both end in Invoke, which converts a screen vector into an angle
 * and a speed and passes them to every IThrowHandler found. A swipe that rests on the charged
 * fruit long enough also raises OnHold. mTouch means a press in progress for swipes but marks
 * alternate frames for taps, and a mTouchTimestamp of 0 means no hold is being timed.
 */
#include "play/ThrowManager.h"

#include <cmath>
#include <numbers>

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "play/IThrowHandler.h"

namespace Quorvane {

using Engine::Input;
using Engine::Log;
using Engine::Time;
using Engine::TouchPhase;
using Engine::Vector2;
using Engine::Vector3;

QV_REGISTER_COMPONENT(ThrowManager);

namespace {

constexpr int kUILayer = 5;
constexpr int kChargedFruitLayer = 7;

// Degrees from `from` to `to` about `axis`, positive when the turn is anticlockwise seen from the
// axis' tip. Vectors too short to have a direction give 0.
double SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    const double a2 = double(from.x) * from.x + double(from.y) * from.y + double(from.z) * from.z;
    const double b2 = double(to.x) * to.x + double(to.y) * to.y + double(to.z) * to.z;
    const double denominator = std::sqrt(a2 * b2);
    if (denominator < 1e-15) return 0.0;
    const double dot = (double(from.x) * to.x + double(from.y) * to.y + double(from.z) * to.z) / denominator;
    // Rounding can carry the cosine slightly past 1, where acos gives NaN, hence the clamp.
    const double unsignedAngle = std::acos(std::fmax(-1.0, std::fmin(1.0, dot))) * 180.0 / std::numbers::pi;
    const Vector3 c = glm::cross(from, to);
    // The cross product lies along the axis for an anticlockwise turn and against it for a
    // clockwise one. From (100, 100, 0) to (0, 1, 0) about (0, 0, 1) its z is 100, so the result
    // is +45. Exactly opposite vectors give side 0 and so +180.
    const double side = double(axis.x) * c.x + double(axis.y) * c.y + double(axis.z) * c.z;
    return side < 0 ? -unsignedAngle : unsignedAngle;
}

Vector2 Flat(const Vector3& v) { return {v.x, v.y}; }

}  // namespace

void ThrowManager::Init(Mode mode) {
    // An existing manager is reused, so a second call switches the mode instead of adding another
    // reader that would throw twice.
    ThrowManager* manager = Engine::FindObjectOfType<ThrowManager>();
    if (!manager) manager = Engine::GameObject::Create("ThrowManager")->AddComponent<ThrowManager>();
    manager->mMode = mode;
    // mTouch has a different meaning in each mode, so its value must not carry over.
    manager->mTouch = false;
}

void ThrowManager::Start() {
    eventDataCurrentPosition = std::make_unique<Engine::PointerEventData>();
    Log::Info("ThrowManager activated");
}

void ThrowManager::Update() {
    switch (mMode) {
        case Mode::Swipe:
            ReadSwipe();
            break;
        case Mode::Tap:
            ReadTap();
            break;
    }
}

void ThrowManager::ReadSwipe() {
    const Engine::DeviceType device = Input::deviceType();
    if (device == Engine::DeviceType::Desktop) {
        const Vector3 pointer = Input::mousePosition();
        // A drag that reaches the interface ends there, as if released.
        const bool held = Input::GetMouseButton(0) && !IsUITouched(Flat(pointer));
        if (held && !mTouch) {
            mTouch = true;
            // Only a press that lands on the fruit starts the hold timer; a swipe itself may begin
            // anywhere outside the interface.
            if (mTouchTimestamp == 0.f && IsFruitTouched(Flat(pointer))) {
                Log::Info("Fruit touched");
                mTouchTimestamp = Time::time();
            }
            mTouchPosition = pointer;
        } else if (held) {
            // The fruit is tested at the press and again once the wait is over, not in between, so
            // a pointer that strays and comes back still counts as holding.
            if (mTouchTimestamp > 0.f && Time::time() - mTouchTimestamp >= mWaitForSwitchToMagicMode &&
                IsFruitTouched(Flat(pointer))) {
                OnHold();
                mTouchTimestamp = 0.f;  // one hold per press
            }
        } else if (mTouch) {
            mTouchTimestamp = 0.f;
            mTouch = false;
            // The gesture runs straight from press to release, whatever path was taken between. A
            // hold does not cancel it: the release still goes to Invoke.
            Invoke(pointer - mTouchPosition);
        }
    }

    if (device == Engine::DeviceType::Handheld && Input::touchCount() > 0) {
        // Only the first finger steers; the others are ignored.
        const Engine::Touch touch = Input::GetTouch(0);
        if (IsUITouched(touch.position)) return;
        const Vector3 at{touch.position.x, touch.position.y, 0.f};
        switch (touch.phase) {
            case TouchPhase::Began:
                mTouch = true;
                if (mTouchTimestamp == 0.f && IsFruitTouched(touch.position)) mTouchTimestamp = Time::time();
                mTouchPosition = at;
                break;
            // A finger kept still reports Stationary, so the hold must be checked in both phases.
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                if (mTouchTimestamp > 0.f && Time::time() - mTouchTimestamp >= mWaitForSwitchToMagicMode &&
                    IsFruitTouched(touch.position)) {
                    OnHold();
                    mTouchTimestamp = 0.f;
                }
                break;
            case TouchPhase::Ended:
                mTouchTimestamp = 0.f;
                mTouch = false;
                Invoke(at - mTouchPosition);
                break;
            case TouchPhase::Canceled:
                break;
        }
    }
}

void ThrowManager::ReadTap() {
    // Zero stands for no tap in this frame.
    Vector3 tap{0, 0, 0};
    const Engine::DeviceType device = Input::deviceType();
    if (device == Engine::DeviceType::Desktop) {
        const Vector3 pointer = Input::mousePosition();
        if (Input::GetMouseButton(0) && !IsUITouched(Flat(pointer))) {
            // Held down, the button taps on every second frame.
            if (mTouch) {
                mTouch = false;
            } else {
                mTouch = true;
                tap = pointer;
            }
        }
    } else if (device == Engine::DeviceType::Handheld) {
        // Only the first new touch outside the interface is taken, so one frame gives at most one
        // throw.
        for (const Engine::Touch& touch : Input::touches()) {
            if (touch.phase == TouchPhase::Began && !IsUITouched(touch.position)) {
                tap = {touch.position.x, touch.position.y, 0.f};
                break;
            }
        }
    }
    // A tap leans from the bottom centre of the screen.
    if (tap != Vector3{0, 0, 0}) Invoke({tap.x - Input::screenSize().x * 0.5f, tap.y, 0.f});
}

void ThrowManager::OnHold() {
    // Handlers are looked up at each event, so they need no registration and may come and go
    // between gestures.
    for (IThrowHandler* handler : Engine::FindObjectsOfType<IThrowHandler>()) handler->OnHold();
}

void ThrowManager::Invoke(const Vector3& gesture) {
    double angle = SignedAngle(gesture, Engine::kUp, Engine::kForward);
    // A gesture leaning too far from straight up is dropped; one between the two limits is kept
    // and pulled back to mMaxAngle on its own side. A press released without moving has angle 0
    // and passes on with speed 0.
    if (std::isnan(angle) || std::fabs(angle) > mRejectAngle) return;
    if (std::fabs(angle) > mMaxAngle) angle = angle > 0 ? mMaxAngle : -mMaxAngle;
    const float height = Input::screenSize().y;
    // Written as a negation so that a NaN height is refused along with zero, before the division.
    if (!(height > 0.f)) {
        Log::Warning("ThrowManager: the screen has no height; gesture ignored");
        return;
    }
    // Speed is the share of the screen height the gesture rises, not a rate over time: 480 pixels
    // on a height of 1920 give 0.25, however long the swipe took.
    const float speed = gesture.y / height;
    for (IThrowHandler* handler : Engine::FindObjectsOfType<IThrowHandler>())
        handler->OnThrow(static_cast<float>(angle), speed);
}

bool ThrowManager::IsFruitTouched(const Vector2& position) const {
    // The charged fruit's solid colliders are off; its trigger volume is what the ray finds.
    Engine::RaycastHit hit;
    // The mask is 1 << 7 = 128, the charged fruit's layer alone, so objects on other layers do not
    // count as the fruit.
    return Engine::Physics::RaycastFromCamera(position, hit, 1 << kChargedFruitLayer, true);
}

bool ThrowManager::IsUITouched(const Vector2& position) {
    Engine::EventSystem* events = Engine::EventSystem::current();
    // Without an event system nothing counts as interface, and the gesture goes through.
    if (!events) return false;
    // Created here as well, in case a check comes before Start has run.
    if (!eventDataCurrentPosition) eventDataCurrentPosition = std::make_unique<Engine::PointerEventData>();
    eventDataCurrentPosition->position = position;
    std::vector<Engine::UiHit> hits;
    events->RaycastAll(*eventDataCurrentPosition, hits);
    // One hit on the interface layer anywhere in the list is enough; it need not be the first.
    for (const Engine::UiHit& hit : hits)
        if (hit.gameObject && hit.gameObject->layer() == kUILayer) return true;
    return false;
}

}  // namespace Quorvane
