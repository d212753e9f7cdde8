#include "platform/base/DeviceShell.h"

#include <spawn.h>

#include <cstdlib>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace Quorvane::Engine::DeviceShell {

std::string PreferredLocale() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return "";
}

bool OpenWebAddress(const std::string& url, std::string& reason) {
    // No shell: the address is one argument of xdg-open.
    std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
        reason = "could not start xdg-open";
        return false;
    }
    return true;
}

bool CanQuit() { return true; }

}  // namespace Quorvane::Engine::DeviceShell
