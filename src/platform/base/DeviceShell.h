#pragma once
// What the device itself answers for the application facade, which differs by platform: its
// preferred language, the folder for the player's data, opening a web address in its browser and
// whether an app may close itself, and how the process hands memory back. Only Application and the
// engine's start use this. The desktop asks SDL, which answers
// on phones as well; the browser asks the page.
#include <string>

namespace Quorvane::Engine::DeviceShell {

// The device's language as a locale name ("de_DE.UTF-8", "pt_BR"); empty when it says none.
std::string PreferredLocale();
// The folder for the player's progress, made when missing; empty when the device has none to
// offer (Application then falls back on the environment).
std::string DefaultDataFolder();
// Opens an http(s) address in the system's browser (a new tab on the web), never through a shell.
// False, with the reason, when nothing could be started.
bool OpenWebAddress(const std::string& url, std::string& reason);
// False where the app cannot close itself (a browser tab).
bool CanQuit();
// Makes the allocator give large blocks back to the system when they are freed (the same settings
// however often it is called).
void TuneMemory();

}  // namespace Quorvane::Engine::DeviceShell
