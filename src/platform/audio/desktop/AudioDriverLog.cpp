#include "platform/audio/AudioDriverLog.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/Log.h"

namespace Quorvane::Engine {
namespace {

// alsa-lib's error handler (snd_lib_error_handler_t); its library is loaded here by name rather
// than linked, as SDL loads it: a machine without it has nothing to quieten.
using AlsaHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetHandler = int (*)(AlsaHandler handler);

__attribute__((format(printf, 5, 6))) void AlsaMessage(const char* file, int line, const char* function, int err,
                                                       const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    std::string message = std::string("ALSA: ") + (file ? file : "?") + ":" + std::to_string(line) + " (" +
                          (function ? function : "?") + ") " + text;
    // Its own codes start far above the system's; those it words itself in the text.
    if (err != 0 && std::abs(err) < 500000) message += std::string(": ") + std::strerror(std::abs(err));
    Log::Debug(message);
}

}  // namespace

void AudioDriverLog::Capture() {
    static const bool captured = [] {
        // Kept loaded for good, so the handler stays set however often SDL loads and unloads it.
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return false;
        auto set = reinterpret_cast<AlsaSetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        return set && set(&AlsaMessage) == 0;
    }();
    (void)captured;
}

}  // namespace Quorvane::Engine
