/*
 * Keeps the process-wide application settings and passes requests on to the engine or the device.
 * Settings sit in one AppState, where a data path or language that was set by hand wins over what
 * the device reports. Quitting and main-thread work go to the ApplicationHost given to SetHost,
 * while web pages, the locale and the default folder come from DeviceShell. Without a host the
 * application counts as headless, a quit is merely recorded and posted work is dropped.
 */
#include "platform/base/Application.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/DeviceShell.h"
#include "platform/base/Log.h"

namespace Quorvane::Engine {

namespace {
struct AppState {
    std::mutex mutex;
    std::string dataPath;
    // Empty until a language is set by hand; systemLanguage then asks the device on each call.
    std::optional<SystemLanguage> language;
    DeviceType device = DeviceType::Desktop;
    bool quit = false;
    int exitStatus = 0;
    bool openUrls = true;
    std::string lastUrl;
};
// A local static is built on first use, so the state is ready even for code that runs during
// static initialisation.
AppState& App() {
    static AppState s;
    return s;
}
// Not owned: whoever installs a host has to clear it with SetHost(nullptr) before the host is
// destroyed.
ApplicationHost* gHost = nullptr;
}  // namespace

void Application::SetHost(ApplicationHost* host) { gHost = host; }

std::string Application::persistentDataPath() {
    auto& a = App();
    std::lock_guard lock(a.mutex);
    // The folder is looked up once and then kept, so later changes to the environment have no
    // effect. Setting an empty path makes the next call look it up again.
    if (a.dataPath.empty()) a.dataPath = DeviceShell::DefaultDataFolder();
    if (a.dataPath.empty()) {
        // The device offers none: the XDG place by hand, or beside the working folder.
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        // A variable that is set but empty counts as unset, otherwise the path would start at the
        // root folder.
        if (xdg && *xdg)
            a.dataPath = std::string(xdg) + "/quorvane";
        else if (home && *home)
            a.dataPath = std::string(home) + "/.local/share/quorvane";
        else
            a.dataPath = "./quorvane-data";
    }
    return a.dataPath;
}
void Application::persistentDataPath(const std::string& path) {
    auto& a = App();
    std::lock_guard lock(a.mutex);
    a.dataPath = path;
}

SystemLanguage Application::LanguageFromLocale(const std::string& locale) {
    static const std::map<std::string, SystemLanguage> codes = {
        {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},
        {"eu", SystemLanguage::Basque},        {"be", SystemLanguage::Belarusian},
        {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
        {"zh", SystemLanguage::Chinese},       {"cs", SystemLanguage::Czech},
        {"da", SystemLanguage::Danish},        {"nl", SystemLanguage::Dutch},
        {"en", SystemLanguage::English},       {"et", SystemLanguage::Estonian},
        {"fo", SystemLanguage::Faroese},       {"fi", SystemLanguage::Finnish},
        {"fr", SystemLanguage::French},        {"de", SystemLanguage::German},
        {"el", SystemLanguage::Greek},         {"he", SystemLanguage::Hebrew},
        {"hu", SystemLanguage::Hungarian},     {"is", SystemLanguage::Icelandic},
        {"id", SystemLanguage::Indonesian},    {"it", SystemLanguage::Italian},
        {"ja", SystemLanguage::Japanese},      {"ko", SystemLanguage::Korean},
        {"lv", SystemLanguage::Latvian},       {"lt", SystemLanguage::Lithuanian},
        {"nb", SystemLanguage::Norwegian},     {"no", SystemLanguage::Norwegian},
        {"nn", SystemLanguage::Norwegian},     {"pl", SystemLanguage::Polish},
        {"pt", SystemLanguage::Portuguese},    {"ro", SystemLanguage::Romanian},
        {"ru", SystemLanguage::Russian},       {"sh", SystemLanguage::SerboCroatian},
        {"sr", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian},
        {"sk", SystemLanguage::Slovak},        {"sl", SystemLanguage::Slovenian},
        {"es", SystemLanguage::Spanish},       {"sv", SystemLanguage::Swedish},
        {"th", SystemLanguage::Thai},          {"tr", SystemLanguage::Turkish},
        {"uk", SystemLanguage::Ukrainian},     {"vi", SystemLanguage::Vietnamese},
        {"hi", SystemLanguage::Hindi},
    };
    std::string l = locale;
    // These name no language: "C.UTF-8" gives Unknown here instead of being looked up as "c".
    if (l.empty() || l == "C" || l == "POSIX" || l.rfind("C.", 0) == 0) return SystemLanguage::Unknown;
    std::string code;
    // Takes the lowercased part before the first separator, so "pt_BR.UTF-8" gives "pt" and
    // "DE-at" gives "de". The whole part must match a table key, so a three-letter code such as
    // "fil" is not mistaken for "fi".
    for (char c : l) {
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Chinese is told apart by region or script, searched for in the full locale with its case
    // kept: "zh_TW.UTF-8" and "zh-Hant" are Traditional, "zh_CN" and a bare "zh" are Simplified.
    if (code == "zh") {
        if (l.find("TW") != std::string::npos || l.find("HK") != std::string::npos ||
            l.find("Hant") != std::string::npos)
            return SystemLanguage::ChineseTraditional;
        return SystemLanguage::ChineseSimplified;
    }
    auto it = codes.find(code);
    return it != codes.end() ? it->second : SystemLanguage::Unknown;
}

SystemLanguage Application::systemLanguage() {
    auto& a = App();
    {
        // The lock covers just the override and is released before the device is asked.
        std::lock_guard lock(a.mutex);
        if (a.language) return *a.language;
    }
    return LanguageFromLocale(DeviceShell::PreferredLocale());
}
void Application::systemLanguage(SystemLanguage lang) {
    auto& a = App();
    std::lock_guard lock(a.mutex);
    a.language = lang;
}

DeviceType Application::deviceType() { return App().device; }
void Application::deviceType(DeviceType type) { App().device = type; }
bool Application::isHeadless() { return !gHost || gHost->headless(); }

void Application::Quit() {
    App().quit = true;
    if (gHost) gHost->RequestQuit();
}
void Application::Quit(int exitStatus) {
    // The status is stored before Quit tells the host, so it is already there when the host reacts
    // to the request.
    App().exitStatus = exitStatus;
    Quit();
}
int Application::exitStatus() { return App().exitStatus; }
bool Application::canQuit() { return DeviceShell::CanQuit(); }
bool Application::quitRequested() {
    bool q = App().quit;
    return q;
}

bool Application::OpenURL(const std::string& url) {
    auto& a = App();
    {
        std::lock_guard lock(a.mutex);
        // Recorded before any check, so lastOpenedURL also reports addresses that are refused or
        // not opened.
        a.lastUrl = url;
        // With opening switched off, or headless, the request counts as a success, whatever its
        // scheme.
        if (!a.openUrls || isHeadless()) return true;
    }
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        Log::Warning("Not opening \"" + url + "\": only web addresses are opened");
        return false;
    }
    std::string reason;
    if (!DeviceShell::OpenWebAddress(url, reason)) {
        Log::Warning("Could not open " + url + ": " + reason);
        return false;
    }
    return true;
}
std::string Application::lastOpenedURL() {
    auto& a = App();
    std::lock_guard lock(a.mutex);
    return a.lastUrl;
}
void Application::openURLEnabled(bool on) {
    auto& a = App();
    std::lock_guard lock(a.mutex);
    a.openUrls = on;
}

void Application::RunOnMainThread(std::function<void()> fn) {
    // Without a host fn is discarded and never runs, so a caller must not wait for it.
    if (gHost) gHost->Post(std::move(fn));
}

}  // namespace Quorvane::Engine
