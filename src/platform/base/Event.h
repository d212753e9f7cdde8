#pragma once
// Multicast event: listeners are called in the order they subscribed.
#include <functional>
#include <vector>

namespace Quorvane::Engine {

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = int;

    Token Subscribe(Handler h) {
        mHandlers.push_back({++mNext, std::move(h)});
        return mNext;
    }
    void Unsubscribe(Token t) {
        std::erase_if(mHandlers, [t](const Entry& e) { return e.token == t; });
    }
    Token operator+=(Handler h) { return Subscribe(std::move(h)); }
    bool HasListeners() const { return !mHandlers.empty(); }
    size_t Count() const { return mHandlers.size(); }
    void Clear() { mHandlers.clear(); }

    void Invoke(Args... args) const {
        auto copy = mHandlers;  // a listener may subscribe or unsubscribe while we call
        for (auto& e : copy) e.handler(args...);
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    struct Entry {
        Token token;
        Handler handler;
    };
    std::vector<Entry> mHandlers;
    Token mNext = 0;
};

}  // namespace Quorvane::Engine
