#pragma once
// Hands the engine's frames to whatever hosts it. On the desktop the loop blocks until the game
// quits or the limits are reached. A browser tab must never block: each of the page's animation
// frames runs one frame of the game when one is due under the frame-rate cap, and the call
// returns at once.
#include <functional>

namespace Quorvane::Engine {

class EngineCore;

class HostLoop {
public:
    // Runs frames until quit or the limits (0: none), then `finished` once. The engine must
    // outlive the loop; in the browser `finished` runs from the last frame, after this returns.
    static void Run(EngineCore& engine, int maxFrames, double maxUnscaledSeconds, std::function<void()> finished);
};

}  // namespace Quorvane::Engine
