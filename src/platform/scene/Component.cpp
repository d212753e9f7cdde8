/*
 * Forwards a behaviour's enabling and routine calls to the running engine, which keeps the
 * schedule and fires the handlers. Delayed calls are wrapped as routines, so they end with their
 * owner. Methods named in data are looked up in the registry and run on the first live behaviour
 * that has them.
 */
#include "platform/scene/Component.h"

#include "platform/scene/Archive.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

Behaviour::~Behaviour() = default;

void Behaviour::enabled(bool on) {
    if (on == mEnabled) return;
    mEnabled = on;
    // The new flag is kept even when no handler can run now; activating the object later reads it.
    if (!EngineCore::HasCurrent() || !IsAlive() || !gameObject().activeInHierarchy()) return;
    auto& e = EngineCore::Current();
    if (on)
        e.CallAwakeEnable(*this);
    else
        e.CallDisable(*this);
}

bool Behaviour::isActiveAndEnabled() const { return mEnabled && IsAlive() && gameObject().activeInHierarchy(); }

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
    return EngineCore::Current().StartRoutine(*this, std::move(routine));
}

void Behaviour::StopCoroutine(RoutineHandle handle) {
    if (EngineCore::HasCurrent()) EngineCore::Current().StopRoutine(handle);
}

void Behaviour::StopAllCoroutines() {
    if (EngineCore::HasCurrent()) EngineCore::Current().StopRoutines(*this);
}

namespace {
// fn is taken by value so that it lives in the coroutine's frame through the wait.
Routine InvokeAfter(std::function<void()> fn, float seconds) {
    co_await WaitForSeconds{seconds};
    fn();
}
}  // namespace

RoutineHandle Behaviour::Invoke(std::function<void()> fn, float seconds) {
    return StartCoroutine(InvokeAfter(std::move(fn), seconds));
}

bool Behaviour::CallMethod(const std::string& method) {
    const auto* m = Registry::FindMethod(*this, method);
    if (!m) return false;
    (*m)(*this);
    return true;
}

bool MethodBinding::Invoke() const {
    if (!target || method.empty()) return false;
    // Disabled behaviours are asked too. Returning right after a successful call means the list is
    // not walked further once a handler may have changed it.
    for (auto& c : target->components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->IsAlive() && b->CallMethod(method)) return true;
    return false;
}

}  // namespace Quorvane::Engine
