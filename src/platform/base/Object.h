#pragma once
// Base of everything the engine owns and hands out (game objects and components), and the weak
// handle `Ref<T>` through which game code keeps them across frames.
#include <cassert>
#include <memory>
#include <string>
#include <type_traits>

namespace Quorvane::Engine {

class Object {
public:
    Object() : mAlive(std::make_shared<char>(0)) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // False once the engine has destroyed this object; handles to it then compare equal to none.
    bool IsAlive() const { return mAlive != nullptr; }
    std::weak_ptr<char> Token() const { return mAlive; }

protected:
    friend class EngineCore;
    void Kill() { mAlive.reset(); }

private:
    std::shared_ptr<char> mAlive;
};

// A handle that turns to none when its target is destroyed. T may be an interface implemented by
// an engine object.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : mPtr(o.get()), mToken(o.token()) {}

    T* get() const { return mToken.expired() ? nullptr : mPtr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const {
        T* p = get();
        assert(p && "dereferencing a destroyed or empty Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    template <typename U>
    bool operator==(const Ref<U>& o) const {
        return get() == o.get();
    }
    bool operator==(const T* p) const { return get() == p; }

    const std::weak_ptr<char>& token() const { return mToken; }
    void reset() {
        mPtr = nullptr;
        mToken.reset();
    }

private:
    void Reset(T* p) {
        mPtr = p;
        mToken.reset();
        if (!p) return;
        if constexpr (std::is_base_of_v<Object, T>) {
            mToken = static_cast<const Object*>(p)->Token();
        } else {
            auto* o = dynamic_cast<const Object*>(p);
            if (o)
                mToken = o->Token();
            else
                mPtr = nullptr;
        }
    }
    T* mPtr = nullptr;
    std::weak_ptr<char> mToken;
};

template <typename T, typename U>
Ref<T> RefCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

}  // namespace Quorvane::Engine
