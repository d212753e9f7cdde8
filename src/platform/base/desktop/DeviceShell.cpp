#include "platform/base/DeviceShell.h"

#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>

#include <SDL2/SDL.h>

namespace Quorvane::Engine::DeviceShell {

std::string PreferredLocale() {
    // Set for this session or program, these win over the system's list, as POSIX has it; SDL
    // reads only LANG and LANGUAGE on Linux.
    for (const char* var : {"LC_ALL", "LC_MESSAGES"})
        if (const char* v = std::getenv(var); v && *v) return v;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        std::string first;
        if (locales[0].language) {
            first = locales[0].language;
            if (locales[0].country) first += std::string("_") + locales[0].country;
        }
        SDL_free(locales);
        if (!first.empty()) return first;
    }
    if (const char* v = std::getenv("LANG"); v && *v) return v;
    return "";
}

std::string DefaultDataFolder() {
    // On Linux SDL's folder is $XDG_DATA_HOME/quorvane (or ~/.local/share/quorvane), where the game
    // has always kept its progress, so nothing moves. An empty XDG_DATA_HOME counts as unset, as
    // the XDG rules say; SDL would take it for the root.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && !*xdg) return "";
    std::unique_ptr<char, decltype(&SDL_free)> path(SDL_GetPrefPath("", "quorvane"), &SDL_free);
    if (!path) return "";
    std::string folder = path.get();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

bool OpenWebAddress(const std::string& url, std::string& reason) {
    // SDL starts the desktop's opener (xdg-open on Linux) with the address as one argument.
    if (SDL_OpenURL(url.c_str()) != 0) {
        reason = SDL_GetError();
        return false;
    }
    return true;
}

bool CanQuit() { return true; }

void TuneMemory() {
#ifdef __GLIBC__
    // glibc raises its mmap and trim thresholds each time a large block is freed, after which
    // blocks of megabytes (the driver's pictures) come from the heap and stay resident when freed.
    // Fixed thresholds keep them mapped on their own and handed back at once.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024);
#endif
}

}  // namespace Quorvane::Engine::DeviceShell
