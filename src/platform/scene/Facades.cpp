// Static facades over the running engine: time, random source, scenes, application, resources.
#include <spawn.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <sys/wait.h>

#include "platform/base/Application.h"
#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/base/Time.h"
#include "platform/scene/Engine.h"

// Time and SceneManager forward to the engine returned by EngineCore::Current() and hold no state
// of their own. Random, Application and Resources keep function-local statics instead, built on
// first use and shared by the whole process. The data path, the language, the URL fields, the
// resource root and the template cache are accessed under the mutex of their state struct. A
// resource goes from a relative path through Find to a file below the root and then ReadFile;
// templates are also parsed as JSON and cached under that path.
extern char** environ;

namespace Quorvane::Engine {

// ---- Time ----
float Time::time() { return static_cast<float>(EngineCore::Current().time()); }
// Keeps the precision that time() loses: at 131072 seconds (about 36 hours) neighbouring float
// values are already 1/64 s apart.
double Time::timeAsDouble() { return EngineCore::Current().time(); }
float Time::deltaTime() { return EngineCore::Current().deltaTime(); }
float Time::unscaledDeltaTime() { return EngineCore::Current().unscaledDeltaTime(); }
float Time::unscaledTime() { return static_cast<float>(EngineCore::Current().unscaledTime()); }
float Time::timeScale() { return EngineCore::Current().timeScale(); }
void Time::timeScale(float scale) { EngineCore::Current().timeScale(scale); }
// A constant 50 steps per second, which timeScale does not change.
float Time::fixedDeltaTime() { return 0.02f; }
int Time::frameCount() { return EngineCore::Current().frameCount(); }
int Time::targetFrameRate() { return EngineCore::Current().targetFrameRate(); }
void Time::targetFrameRate(int fps) { EngineCore::Current().targetFrameRate(fps); }
float Time::realtimeSinceStartup() { return static_cast<float>(EngineCore::Current().realtimeSinceStartup()); }

// ---- Random ----
namespace {
// One generator serves both Range overloads and value(), so a draw by one caller shifts what the
// others get next.
std::mt19937_64& Rng() {
    static std::mt19937_64 rng{std::random_device{}()};
    return rng;
}
}  // namespace
// Repeating a run takes the same seed and the same order of draws afterwards.
void Random::InitState(unsigned long long seed) { Rng().seed(seed); }
float Random::Range(float minInclusive, float maxInclusive) {
    // An empty or reversed range returns its lower end without advancing the generator.
    if (maxInclusive <= minInclusive) return minInclusive;
    // Both ends included: draw on a grid that contains both.
    std::uniform_int_distribution<uint32_t> d(0, 1u << 24);
    // Integers up to 2^24 are exact in a float, so t reaches exactly 0 and exactly 1. For
    // Range(2.f, 6.f) a draw of 4194304 gives t = 0.25 and the result 3.
    float t = static_cast<float>(d(Rng())) / static_cast<float>(1u << 24);
    return minInclusive + (maxInclusive - minInclusive) * t;
}
int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both of its ends, hence the - 1: Range(0, 3) gives 0, 1 or 2. The
    // check above keeps the lower end from passing the upper one, which the distribution requires.
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(Rng());
}
float Random::value() { return Range(0.f, 1.f); }

// ---- SceneManager ----
std::string SceneManager::ActiveSceneName() { return EngineCore::Current().activeScene()->name(); }
Scene* SceneManager::ActiveScene() { return EngineCore::Current().activeScene(); }
std::string SceneManager::StartingSceneName() { return EngineCore::Current().startingSceneName(); }
void SceneManager::LoadScene(const std::string& name) { EngineCore::Current().LoadScene(name); }
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    return EngineCore::Current().LoadSceneAsync(name);
}
bool SceneManager::Exists(const std::string& name) { return EngineCore::Current().SceneExists(name); }
std::vector<Scene*> SceneManager::LoadedScenes() {
    auto& e = EngineCore::Current();
    return {e.activeScene(), e.persistentScene()};
}
void SceneManager::DontDestroyOnLoad(GameObject* go) { EngineCore::Current().MarkPersistent(go); }

// ---- Application ----
namespace {
// An empty `dataPath` means not resolved yet, and an empty `language` means that the environment
// decides.
struct AppState {
    std::mutex mutex;
    std::string dataPath;
    std::optional<SystemLanguage> language;
    DeviceType device = DeviceType::Desktop;
    bool quit = false;
    bool openUrls = true;
    std::string lastUrl;
};
AppState& App() {
    static AppState s;
    return s;
}
}  // namespace

std::string Application::persistentDataPath() {
    auto& a = App();
    std::lock_guard lock(a.mutex);
    // Resolved once and then kept, so later changes to the environment have no effect. Setting an
    // empty path makes the next read resolve it again.
    if (a.dataPath.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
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
    // Keys are lower-case language codes without region. Several codes may share a value: nb, nn
    // and no are all Norwegian, and sh, sr and hr are all SerboCroatian.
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
    // These locales name no language; the prefix test covers forms such as "C.UTF-8".
    if (l.empty() || l == "C" || l == "POSIX" || l.rfind("C.", 0) == 0) return SystemLanguage::Unknown;
    std::string code;
    for (char c : l) {
        // Stops at the region, encoding or modifier: "pt_BR.UTF-8" gives "pt". The cast to
        // unsigned char below matters because tolower is undefined for negative values.
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (code == "zh") {
        // The script is judged from the full locale, since `code` has lost the region.
        // "zh_TW.UTF-8" and "zh-Hant" are traditional; "zh_CN" and plain "zh" are simplified.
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
        std::lock_guard lock(a.mutex);
        // A language set by the game wins over the environment.
        if (a.language) return *a.language;
    }
    std::string locale;
    // The first variable that is set and not empty wins, so LC_ALL overrides LANG. With none, the
    // locale stays empty and the result is Unknown. It is not stored, so each call without a set
    // language reads the environment again.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    return LanguageFromLocale(locale);
}
void Application::systemLanguage(SystemLanguage lang) {
    auto& a = App();
    std::lock_guard lock(a.mutex);
    a.language = lang;
}

DeviceType Application::deviceType() { return App().device; }
void Application::deviceType(DeviceType type) { App().device = type; }
// With no engine running the answer is true; the check also keeps Current() from being called
// then.
bool Application::isHeadless() { return !EngineCore::HasCurrent() || EngineCore::Current().options().headless; }

void Application::Quit() {
    // Set even without an engine, so quitRequested() still reports it.
    App().quit = true;
    if (EngineCore::HasCurrent()) EngineCore::Current().RequestQuit();
}
bool Application::quitRequested() {
    bool q = App().quit;
    return q;
}

bool Application::OpenURL(const std::string& url) {
    auto& a = App();
    {
        std::lock_guard lock(a.mutex);
        // Recorded before any check, so lastOpenedURL() also returns addresses that were refused
        // or not opened.
        a.lastUrl = url;
        // Disabled or headless counts as success, before the scheme is looked at.
        if (!a.openUrls || isHeadless()) return true;
    }
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        Log::Warning("Not opening \"" + url + "\": only web addresses are opened");
        return false;
    }
    // No shell: the address is one argument of xdg-open.
    std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid;
    // posix_spawnp returns the error number itself, and 0 on success. Success means that the
    // process was started, not that a page was shown.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
        Log::Warning("Could not start xdg-open to open " + url);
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
    // Without an engine there is no queue to post to, and `fn` is dropped.
    if (EngineCore::HasCurrent()) EngineCore::Current().Post(std::move(fn));
}

// ---- Resources ----
namespace {
// In `prefabs` a null entry marks a template known to be broken; a path with no entry has not been
// loaded.
struct ResState {
    std::mutex mutex;
    std::filesystem::path root;
    std::map<std::string, std::shared_ptr<const nlohmann::json>> prefabs;
};
ResState& Res() {
    static ResState s;
    return s;
}
std::filesystem::path FindDefaultRoot() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // On Linux this link names the running binary. For /opt/game/bin/app the candidates are
    // /opt/game/bin/resources and then /opt/game/share/quorvane/resources; if the link can't be
    // read, both are skipped.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    std::vector<fs::path> candidates;
    if (!ec) {
        fs::path dir = exe.parent_path();
        candidates.push_back(dir / "resources");
        candidates.push_back(dir.parent_path() / "share/quorvane/resources");
    }
    candidates.push_back(QUORVANE_INSTALL_RESOURCES);
    candidates.push_back(QUORVANE_SOURCE_RESOURCES);
    // The order is the priority, and a candidate counts only if it holds a Scenes directory.
    for (auto& c : candidates)
        if (fs::is_directory(c / "Scenes", ec)) return c;
    return QUORVANE_SOURCE_RESOURCES;
}
}  // namespace

std::filesystem::path Resources::Root() {
    auto& r = Res();
    std::lock_guard lock(r.mutex);
    // The search runs on the first request only, and not at all if SetRoot gave a path before.
    if (r.root.empty()) r.root = FindDefaultRoot();
    return r.root;
}
void Resources::SetRoot(const std::filesystem::path& root) {
    auto& r = Res();
    std::lock_guard lock(r.mutex);
    r.root = root;
    // Cache keys are relative paths, so entries from the old root would otherwise answer for the
    // new one. Templates that callers still hold stay alive through their shared pointers.
    r.prefabs.clear();
}

std::optional<std::filesystem::path> Resources::Find(const std::string& path, const std::vector<std::string>& endings) {
    // A leading slash must be refused because joining an absolute path with `/` would discard the
    // root. Two dots are refused anywhere, even inside a name such as "a..b".
    if (path.empty() || path.find("..") != std::string::npos || path[0] == '/') return std::nullopt;
    std::error_code ec;
    auto base = Root() / path;
    for (auto& e : endings) {
        auto p = base;
        // Appends without a separator, and keeps dots in the name: "level.1" becomes
        // "level.1.json". The order of `endings` decides which file wins.
        p += e;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
    // The empty ending comes last, for paths that already carry their extension.
    auto f = Find(path, {".json", ".txt", ""});
    if (!f) return std::nullopt;
    return ReadFile(*f);
}

std::shared_ptr<const nlohmann::json> Resources::LoadPrefab(const std::string& path) {
    auto& r = Res();
    {
        // The lock must end before Find, which calls Root() and takes the same non-recursive
        // mutex; holding it here would deadlock.
        std::lock_guard lock(r.mutex);
        auto it = r.prefabs.find(path);
        if (it != r.prefabs.end()) return it->second;
    }
    auto f = Find(path, {".json"});
    // A missing file is not cached, so one added later is found.
    if (!f) return nullptr;
    auto text = ReadFile(*f);
    // The final false turns parse exceptions off; a failure comes back as a discarded value
    // instead.
    auto j = nlohmann::json::parse(text.value_or(""), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error("Template " + f->string() + " is not a JSON object");
        // Reported once: a broken template asked for again (each round, each copy) is none quietly.
        std::lock_guard lock(r.mutex);
        r.prefabs[path] = nullptr;
        return nullptr;
    }
    auto shared = std::make_shared<const nlohmann::json>(std::move(j));
    std::lock_guard lock(r.mutex);
    r.prefabs[path] = shared;
    return shared;
}

void Resources::ClearCache() {
    auto& r = Res();
    std::lock_guard lock(r.mutex);
    // Also forgets broken templates, so they are read and reported again.
    r.prefabs.clear();
}

}  // namespace Quorvane::Engine
