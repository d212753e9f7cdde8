/*
 * Stays in the engine's own loop until that returns, then calls the finish callback if there is
 * one.
 */
#include "platform/scene/HostLoop.h"

#include "platform/scene/Engine.h"

namespace Quorvane::Engine {

void HostLoop::Run(EngineCore& engine, int maxFrames, double maxUnscaledSeconds, std::function<void()> finished) {
    engine.Run(maxFrames, maxUnscaledSeconds);
    if (finished) finished();
}

}  // namespace Quorvane::Engine
