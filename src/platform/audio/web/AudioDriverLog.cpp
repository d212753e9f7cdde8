// A browser's sound says nothing on the console while it starts.
#include "platform/audio/AudioDriverLog.h"

namespace Quorvane::Engine {

void AudioDriverLog::Capture() {}

}  // namespace Quorvane::Engine
