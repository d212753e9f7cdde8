#pragma once
// Game time. Scaled time drives waits and physics; the clock is real in a window and simulated
// (a fixed 1/30 s a frame, no sleeping) in headless runs and tests.

namespace Quorvane::Engine {

// What the clock of the running engine answers. The engine installs itself as the source, so the
// facade below needs nothing above the base layer.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual double time() const = 0;
    virtual float deltaTime() const = 0;
    virtual float unscaledDeltaTime() const = 0;
    virtual double unscaledTime() const = 0;
    virtual float timeScale() const = 0;
    virtual void timeScale(float scale) = 0;
    virtual int frameCount() const = 0;
    virtual int targetFrameRate() const = 0;
    virtual void targetFrameRate(int fps) = 0;
    virtual double realtimeSinceStartup() const = 0;
};

class Time {
public:
    // The engine that is running, or none between engines.
    static void SetSource(TimeSource* source);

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

}  // namespace Quorvane::Engine
