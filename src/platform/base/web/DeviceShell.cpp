// The browser's answers: the first of its preferred languages, the data folder the page mounts, a
// new tab for an address, and no quitting: the tab is the player's to close.
#include "platform/base/DeviceShell.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

// clang-format off
EM_JS(char*, qv_preferred_locale, (), {
    var list = (navigator.languages && navigator.languages.length) ? navigator.languages : [navigator.language];
    var first = list[0] || "";
    var size = lengthBytesUTF8(first) + 1;
    var text = _malloc(size);
    stringToUTF8(first, text, size);
    return text;
});
// clang-format on

namespace Quorvane::Engine::DeviceShell {

std::string PreferredLocale() {
    char* text = qv_preferred_locale();
    std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    return text ? std::string(text) : std::string();
}

// The page's folder on IndexedDB comes through XDG_DATA_HOME (web/runtime.js), which Application
// reads itself.
std::string DefaultDataFolder() { return ""; }

bool OpenWebAddress(const std::string& url, std::string& reason) {
    // noopener: the new page gets no handle back to the game's.
    const int opened = EM_ASM_INT({ return window.open(UTF8ToString($0), "_blank", "noopener") ? 1 : 0; }, url.c_str());
    // With noopener a browser may open the tab and still give no handle back; only a throw is a failure.
    (void)opened;
    reason.clear();
    return true;
}

bool CanQuit() { return false; }

// The page's memory is one array that never shrinks; nothing to tune.
void TuneMemory() {}

}  // namespace Quorvane::Engine::DeviceShell
