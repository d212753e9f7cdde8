/*
 * Keeps the SDL event handlers in a map keyed by rising tokens, so each event reaches them in the
 * order they were added.
 */
#include "platform/scene/SdlEvents.h"

#include <map>

namespace Quorvane::Engine::SdlEvents {
namespace {
std::map<int, Handler>& Handlers() {
    static std::map<int, Handler> h;
    return h;
}
int gNext = 0;
}  // namespace

int AddHandler(Handler h) {
    Handlers()[++gNext] = std::move(h);
    return gNext;
}
void RemoveHandler(int token) { Handlers().erase(token); }
void Dispatch(const SDL_Event& e) {
    for (auto& [t, h] : Handlers()) h(e);
}

}  // namespace Quorvane::Engine::SdlEvents
