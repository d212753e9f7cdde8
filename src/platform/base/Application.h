#pragma once
// The application and the device: persistent folder, system language, quit, web pages, and a
// queue on which background work reports back to the main thread.
#include <functional>
#include <string>

namespace Quorvane::Engine {

enum class SystemLanguage {
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Hindi,
    Unknown
};

enum class DeviceType { Desktop, Handheld };

// What the running engine does for the application facade: the engine installs itself, so the
// facade needs nothing above the base layer.
class ApplicationHost {
public:
    virtual ~ApplicationHost() = default;
    virtual bool headless() const = 0;
    virtual void RequestQuit() = 0;
    virtual void Post(std::function<void()> fn) = 0;  // thread-safe
};

class Application {
public:
    static void SetHost(ApplicationHost* host);  // the running engine, or none
    static std::string persistentDataPath();
    static void persistentDataPath(const std::string& path);  // runner flag and tests
    static SystemLanguage systemLanguage();
    static void systemLanguage(SystemLanguage lang);                      // tests
    static SystemLanguage LanguageFromLocale(const std::string& locale);  // "de_DE.UTF-8" -> German
    static DeviceType deviceType();
    static void deviceType(DeviceType type);
    static bool isHeadless();
    static void Quit();
    // Quits with an exit status for the runner (a failure the player could not play past).
    static void Quit(int exitStatus);
    static bool quitRequested();
    // Whether the player can leave the game from inside it: not in a browser, where the page
    // is theirs to close and a quit would only freeze it.
    static bool canQuit();
    static int exitStatus();  // 0 unless Quit(status) said otherwise
    // Opens a web address in the system browser, without a shell. False when nothing could be started.
    static bool OpenURL(const std::string& url);
    static std::string lastOpenedURL();   // what OpenURL was last asked for (tests)
    static void openURLEnabled(bool on);  // tests and headless runs record only
    // Thread-safe: fn runs on the main thread at the start of a later frame.
    static void RunOnMainThread(std::function<void()> fn);
};

}  // namespace Quorvane::Engine
