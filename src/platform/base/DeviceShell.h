#pragma once
// What the device itself answers for the application facade, which differs by platform: its
// preferred language, opening a web address in its browser, whether an app may close itself.
// Only Application uses this.
#include <string>

namespace Quorvane::Engine::DeviceShell {

// The device's language as a locale name ("de_DE.UTF-8", "pt-BR"); empty when it says none.
std::string PreferredLocale();
// Opens an http(s) address in the system's browser (a new tab on the web), never through a shell.
// False, with the reason, when nothing could be started.
bool OpenWebAddress(const std::string& url, std::string& reason);
// False where the app cannot close itself (a browser tab).
bool CanQuit();

}  // namespace Quorvane::Engine::DeviceShell
