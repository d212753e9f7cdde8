#pragma once
// The window's SDL event pump hands every event to the parts of the engine that read them
// (input, lifecycle). Only engine code includes this.
#include <functional>

union SDL_Event;  // SDL's own; the backends that read events include its header

namespace Quorvane::Engine::SdlEvents {

using Handler = std::function<void(const SDL_Event&)>;
// Returns a token for RemoveHandler.
int AddHandler(Handler h);
void RemoveHandler(int token);
void Dispatch(const SDL_Event& e);

}  // namespace Quorvane::Engine::SdlEvents
