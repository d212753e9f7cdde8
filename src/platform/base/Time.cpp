/*
 * Forwards questions about game time to the one TimeSource set through SetSource, held as a plain
 * pointer and not owned. A source must be set before anything but SetSource and fixedDeltaTime is
 * called, and must outlive its use here.
 */
#include "platform/base/Time.h"

#include <cassert>

namespace Quorvane::Engine {

namespace {
TimeSource* gSource = nullptr;
TimeSource& Src() {
    assert(gSource && "no engine is running");
    return *gSource;
}
}  // namespace

void Time::SetSource(TimeSource* source) { gSource = source; }
// Floats lose precision as time grows: at 131072 s, about 36 hours, neighbouring values are 1/64 s
// apart. timeAsDouble avoids this.
float Time::time() { return static_cast<float>(Src().time()); }
double Time::timeAsDouble() { return Src().time(); }
float Time::deltaTime() { return Src().deltaTime(); }
float Time::unscaledDeltaTime() { return Src().unscaledDeltaTime(); }
float Time::unscaledTime() { return static_cast<float>(Src().unscaledTime()); }
float Time::timeScale() { return Src().timeScale(); }
void Time::timeScale(float scale) { Src().timeScale(scale); }
float Time::fixedDeltaTime() { return 0.02f; }
int Time::frameCount() { return Src().frameCount(); }
int Time::targetFrameRate() { return Src().targetFrameRate(); }
void Time::targetFrameRate(int fps) { Src().targetFrameRate(fps); }
float Time::realtimeSinceStartup() { return static_cast<float>(Src().realtimeSinceStartup()); }

}  // namespace Quorvane::Engine
