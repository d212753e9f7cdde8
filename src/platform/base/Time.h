#pragma once
// Game time. Scaled time drives waits and physics; the clock is real in a window and simulated
// (a fixed 1/30 s a frame, no sleeping) in headless runs and tests.

namespace Quorvane::Engine {

class Time {
public:
    static float time();  // scaled seconds since start
    static double timeAsDouble();
    static float deltaTime();          // scaled step of this frame
    static float unscaledDeltaTime();  // real (or simulated) step of this frame, clamped
    static float unscaledTime();
    static float timeScale();
    static void timeScale(float scale);
    static float fixedDeltaTime();  // physics step: 0.02 s of scaled time
    static int frameCount();
    static int targetFrameRate();  // 0 or less: uncapped
    static void targetFrameRate(int fps);
    static float realtimeSinceStartup();  // wall clock since start, for measurements only
    static constexpr float kMaxStep = 1.f / 3.f;
    static constexpr float kSimulatedStep = 1.f / 30.f;
};

// The engine's own random source (random headings, yes/no draws). Seeded by --seed.
class Random {
public:
    static void InitState(unsigned long long seed);
    static float Range(float minInclusive, float maxInclusive);
    static int Range(int minInclusive, int maxExclusive);
    static float value();  // 0..1, both ends included
};

}  // namespace Quorvane::Engine
