#pragma once
// Delayed routines as C++20 coroutines. A routine is created suspended; a behaviour's
// StartCoroutine runs it up to its first wait, then the frame loop resumes it after the frame's
// updates, in the order routines were started. Routine functions take their parameters by value.
#if __has_include(<coroutine>)
#include <coroutine>
namespace Quorvane::Engine::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace Quorvane::Engine::coro
#else
// The web's standard library still has coroutines under their pre-standard names only.
#include <experimental/coroutine>
namespace Quorvane::Engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace Quorvane::Engine::coro
#endif
#include <exception>
#include <functional>
#include <utility>

namespace Quorvane::Engine {

struct RoutineWait {
    enum class Kind { None, Seconds, Frame, Until };
    Kind kind = Kind::None;
    double until = 0;                 // game time at which a Seconds wait ends
    std::function<bool()> predicate;  // Until
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr exception;
        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : mHandle(h) {}
    Routine(Routine&& o) noexcept : mHandle(std::exchange(o.mHandle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Destroy();
            mHandle = std::exchange(o.mHandle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Destroy(); }

    bool valid() const { return static_cast<bool>(mHandle); }
    Handle release() { return std::exchange(mHandle, {}); }

private:
    void Destroy() {
        if (mHandle) mHandle.destroy();
        mHandle = {};
    }
    Handle mHandle;
};

// Identifies a started routine; 0 is none.
struct RoutineHandle {
    long long id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// co_await WaitForSeconds{1.5f}: game time, halted while the time scale is 0.
struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// co_await NextFrame{}: resumes in the next frame's routine phase.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = {RoutineWait::Kind::Frame, 0, {}}; }
    void await_resume() const noexcept {}
};

// co_await WaitUntil{[]{ return ready; }}: checked once a frame; the predicate must not capture
// anything that can die before the routine (capture values or Refs). The awaiter holds only a
// pointer, so it stays trivially destructible: g++ 12 may destroy a co_await temporary twice.
struct WaitUntil {
    template <typename F>
    WaitUntil(F f) : fn(new std::function<bool()>(std::move(f))) {}
    std::function<bool()>* fn;
    bool await_ready() {
        if (fn && *fn && (*fn)()) {
            delete fn;
            fn = nullptr;
            return true;
        }
        return false;
    }
    void await_suspend(Routine::Handle h) {
        h.promise().wait = {RoutineWait::Kind::Until, 0, fn ? std::move(*fn) : std::function<bool()>{}};
        delete fn;
        fn = nullptr;
    }
    void await_resume() const noexcept {}
};

}  // namespace Quorvane::Engine
