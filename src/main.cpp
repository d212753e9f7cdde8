// The desktop runner: flags, backend choice, the frame loop.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "core/Game.h"
#include "platform/base/Application.h"
#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/render/RendererSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/HostLoop.h"
#include "platform/scene/SceneIO.h"
#include "services/I18n.h"
#ifdef QUORVANE_SIMULATOR
#include "simulate/Simulator.h"
#endif

using namespace Quorvane::Engine;

namespace {

const char* kUsage = R"(Usage: quorvane [options]
       quorvane simulate [options]   the balancing simulator (quorvane simulate --help)

Plays the game in a portrait window. Options:
)";

bool ParseInt(const char* s, long long& out) {
    auto r = std::from_chars(s, s + std::strlen(s), out);
    return r.ec == std::errc() && *r.ptr == '\0';
}
// Finite only: a run told to stop at "nan" or "inf" seconds would never stop.
bool ParseDouble(const char* s, double& out) {
    char* end = nullptr;
    out = std::strtod(s, &end);
    return end && *end == '\0' && end != s && std::isfinite(out);
}

bool HasDisplay() {
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(var); v && *v) return true;
    return false;
}

int Fail(const std::string& msg) {
    std::fprintf(stderr, "quorvane: %s (see --help)\n", msg.c_str());
    return 2;
}

// What the flags ask for: the engine's options and the runner's own.
struct RunOptions {
    EngineOptions engine;
    long long frames = 0;
    double seconds = 0;
    std::string dumpPath, logPath;
    bool quiet = false, bare = false;
    std::string printAndStop;                // a text to print instead of running (--help)
    std::optional<SystemLanguage> language;  // --lang: in place of the device's
};

struct Flag {
    const char* name;
    const char* help;  // its line in --help; none for another spelling of a flag
    bool takesValue;
    const char* needs;  // what the value must be, for the message when it is missing or wrong
    bool (*apply)(const char* value, RunOptions& run);  // false when the value is wrong
};

// The field a flag sets, in the runner's options or the engine's.
template <class T>
T& FieldOf(RunOptions& run, T RunOptions::*field) {
    return run.*field;
}
template <class T>
T& FieldOf(RunOptions& run, T EngineOptions::*field) {
    return run.engine.*field;
}

// A flag whose value is kept as it is given.
template <auto field>
bool Text(const char* value, RunOptions& run) {
    FieldOf(run, field) = value;
    return true;
}

// A flag whose value is a whole number, kept in the field's type.
template <auto field>
bool WholeNumber(const char* value, RunOptions& run) {
    long long n;
    if (!ParseInt(value, n)) return false;
    auto& f = FieldOf(run, field);
    f = static_cast<std::remove_reference_t<decltype(f)>>(n);
    return true;
}

// A flag without a value that turns something on.
template <auto field>
bool Set(const char*, RunOptions& run) {
    FieldOf(run, field) = true;
    return true;
}

std::string HelpText();

bool Help(const char*, RunOptions& run) {
    run.printAndStop = HelpText();
    return true;
}

// Every flag, in the order --help lists them.
const Flag kFlags[] = {
    {"--headless", "--headless            no window and no audio device; the clock is simulated (1/30 s a frame)",
     false, "",
     [](const char*, RunOptions& run) {
         run.engine.headless = true;
         run.engine.simulatedClock = true;
         return true;
     }},
    {"--frames", "--frames N            stop after N frames", true, "a whole number",
     [](const char* v, RunOptions& run) { return ParseInt(v, run.frames) && run.frames >= 0; }},
    {"--seconds", "--seconds S           stop after S seconds (of unscaled time)", true, "a number",
     [](const char* v, RunOptions& run) { return ParseDouble(v, run.seconds) && run.seconds >= 0; }},
    {"--scene", "--scene NAME          the first scene the application starts with (the game redirects to Loader)",
     true, "a name", Text<&EngineOptions::firstScene>},
    {"--data-dir", "--data-dir DIR        the persistent data folder (default: $XDG_DATA_HOME/quorvane)", true,
     "a folder", Text<&EngineOptions::dataDir>},
    {"--resources", "--resources DIR       the read-only resource folder (default: found beside the executable)", true,
     "a folder", Text<&EngineOptions::resourcesDir>},
    {"--seed", "--seed N              seed the random sources, for reproducible runs", true, "a whole number",
     WholeNumber<&EngineOptions::seed>},
    {"--log", "--log FILE            write the log to FILE as well as the console", true, "a file",
     Text<&RunOptions::logPath>},
    {"--dump", "--dump FILE           when the run ends, write the loaded scenes as JSON to FILE", true, "a file",
     Text<&RunOptions::dumpPath>},
    {"--size",
     "--size WxH            window or offscreen size in pixels (default: a window fits its display, as it was\n"
     "                        last time; offscreen 540x960)",
     true, "WxH, for example 1080x1920",
     [](const char* v, RunOptions& run) {
         int& w = run.engine.width;
         int& h = run.engine.height;
         run.engine.sizeAsked = true;
         return std::sscanf(v, "%dx%d", &w, &h) == 2 && w >= 16 && h >= 16 && w <= 8192 && h <= 8192;
     }},
    {"--screenshot", "--screenshot FILE.png render and save the frame at --at seconds of game time, then stop", true,
     "a file",
     [](const char* v, RunOptions& run) {
         run.engine.screenshotPath = v;
         if (run.engine.screenshotAt <= 0) run.engine.screenshotAt = 1;
         return true;
     }},
    {"--at", "--at S                when to take the screenshot (seconds of game time, default 1)", true, "seconds",
     [](const char* v, RunOptions& run) {
         double at;
         // The time is kept as a float, which a large double would overflow.
         if (!ParseDouble(v, at) || at < 0 || !std::isfinite(static_cast<float>(at))) return false;
         run.engine.screenshotAt = static_cast<float>(at);
         return true;
     }},
    {"--offscreen", "--offscreen           draw without a window (SDL's offscreen video driver)", false, "",
     Set<&EngineOptions::offscreen>},
    {"--gles", "--gles                use the OpenGL ES 3.0 path, as the phones do", false, "",
     Set<&EngineOptions::forceGles>},
    {"--device", "--device desktop|handheld   how input is presented (handheld: the mouse acts as the first touch)",
     true, "desktop or handheld",
     [](const char* v, RunOptions& run) {
         const std::string d = v;
         if (d == "desktop")
             run.engine.device = DeviceType::Desktop;
         else if (d == "handheld")
             run.engine.device = DeviceType::Handheld;
         else
             return false;
         return true;
     }},
    {"--lang",
     "--lang XX             the interface language, a two-letter code (DE, PL, RU ...), in place of the device's", true,
     "a two-letter language code such as DE",
     [](const char* v, RunOptions& run) {
         std::string code = v;
         if (code.size() != 2) return false;
         for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         run.language = Quorvane::I18n::LanguageOfCode(code);
         return run.language.has_value();
     }},
    {"--input", "--input FILE          play scripted input (see README)", true, "a file",
     Text<&EngineOptions::inputScript>},
    {"--record", "--record FILE         record what the player does as a script", true, "a file",
     Text<&EngineOptions::recordPath>},
    {"--remote-config", "--remote-config URL   base address of the remote-configuration service", true, "an address",
     Text<&EngineOptions::remoteConfigUrl>},
    {"--sign-in-status", "--sign-in-status N    status the local game-services sign-in answers (0 = success)", true,
     "a whole number", WholeNumber<&EngineOptions::signInStatus>},
    {"--bare", "--bare                run --scene as it is, without the game's start-up (test and preview scenes)",
     false, "", Set<&RunOptions::bare>},
    {"--quiet", "--quiet               no info lines on the console; warnings and errors still show", false, "",
     Set<&RunOptions::quiet>},
    {"--version", "--version             the game's version", false, "",
     [](const char*, RunOptions& run) {
         run.printAndStop = "quorvane " QUORVANE_VERSION "\n";
         return true;
     }},
    {"--help", "--help                this text", false, "", Help},
    {"-h", nullptr, false, "", Help},
};

std::string HelpText() {
    std::string text = kUsage;
    for (const Flag& f : kFlags)
        if (f.help) text += std::string("  ") + f.help + "\n";
    return text;
}

const Flag* FindFlag(const std::string& name) {
    for (const Flag& f : kFlags)
        if (name == f.name) return &f;
    return nullptr;
}

// Reads the flags into run; the exit status when the runner is to stop here (a text printed, or a
// bad flag).
std::optional<int> ParseFlags(int argc, char** argv, RunOptions& run) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const Flag* flag = FindFlag(a);
        if (!flag) return Fail("unknown option " + a);
        const char* value = nullptr;
        if (flag->takesValue) {
            if (i + 1 >= argc) return Fail(a + " needs " + flag->needs);
            value = argv[++i];
        }
        if (!flag->apply(value, run)) return Fail(a + " needs " + flag->needs);
        if (!run.printAndStop.empty()) {
            std::fputs(run.printAndStop.c_str(), stdout);
            return 0;
        }
    }
    return std::nullopt;
}

// A screenshot needs drawing: refused in a headless run, offscreen where there is no display.
std::optional<int> SettleDrawing(EngineOptions& opt) {
    if (!opt.screenshotPath.empty()) {
        if (opt.headless) {
            std::fprintf(stderr,
                         "quorvane: --screenshot needs drawing, which a headless run does not do; drop --headless "
                         "(and add --offscreen where there is no display)\n");
            return 2;
        }
        // Without a display the picture is drawn offscreen. Screenshots run on the simulated clock,
        // so the frame at --at S is the same on every machine, however slow its drawing.
        if (!HasDisplay()) opt.offscreen = true;
        opt.simulatedClock = true;
    }
    if (opt.offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return std::nullopt;
}

// What the flags name must be there before the run starts: an input script that cannot be read,
// or a scene that does not exist, would otherwise give a run that quietly does something else.
std::optional<int> CheckNamed(const RunOptions& run) {
    const EngineOptions& opt = run.engine;
    if (!opt.inputScript.empty()) {
        std::error_code ec;
        std::ifstream in(opt.inputScript);
        if (!in || std::filesystem::is_directory(opt.inputScript, ec))
            return Fail("cannot read the input script " + opt.inputScript);
    }
    if (!opt.resourcesDir.empty()) Resources::SetRoot(opt.resourcesDir);
    if (!SceneIO::Find(opt.firstScene))
        return Fail("there is no scene \"" + opt.firstScene + "\" in " + (Resources::Root() / "Scenes").string());
    return std::nullopt;
}

bool WriteDump(EngineCore& engine, const std::string& path) {
    std::ofstream out(path);
    if (!out) {
        Log::Error("Cannot write the dump file " + path);
        return false;
    }
    out << engine.Dump().dump(2) << '\n';
    return true;
}

// Runs the engine to the flags' limits; 1 when it cannot draw, or a screenshot or the dump asked for
// was not written. In a browser the frames go on after this returns (the page drives them), so
// what the run needs lives as long as the loop: `run` is the caller's for good.
int Play(const RunOptions& run) {
    static int exitCode = 0;
    auto engine = std::make_shared<EngineCore>(run.engine);
    if (!RendererSystem::startupFailure().empty()) {
        exitCode = 1;  // the log has said why, quiet or not
        if (!run.dumpPath.empty() && !WriteDump(*engine, run.dumpPath)) exitCode = 1;
        return exitCode;
    }
    // The loop's end owns the engine, so it goes before the log file closes, as the run's last act.
    EngineCore& running = *engine;
    HostLoop::Run(running, static_cast<int>(run.frames), run.seconds, [engine = std::move(engine), &run]() mutable {
        const EngineOptions& opt = run.engine;
        if (!opt.screenshotPath.empty()) {
            auto* renderer = engine->GetSystem<RendererSystem>();
            if (!renderer || !renderer->screenshotWritten()) {
                Log::Error("The screenshot " + opt.screenshotPath + " was not written");
                exitCode = 1;
            }
        }
        if (!run.dumpPath.empty() && !WriteDump(*engine, run.dumpPath)) exitCode = 1;
        if (Application::exitStatus() != 0) exitCode = Application::exitStatus();
        engine.reset();
        Log::CloseFile();
    });
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef QUORVANE_SIMULATOR
    // `quorvane simulate ...` plays rounds with a bot instead of opening the game.
    if (argc > 1 && std::strcmp(argv[1], "simulate") == 0)
        return Quorvane::Simulate::Simulator::Main(argc - 1, argv + 1);
#endif
    static RunOptions run;  // for good: a browser's frames go on after main returns
    run.engine.headless = false;
    run.engine.simulatedClock = false;
    if (auto status = ParseFlags(argc, argv, run)) return *status;
    if (auto status = SettleDrawing(run.engine)) return *status;

    if (run.language) Application::systemLanguage(*run.language);
    Log::SetConsoleLevel(run.quiet ? LogLevel::Warning : LogLevel::Info);
    if (!run.logPath.empty() && !Log::SetFile(run.logPath)) return Fail("cannot write the log file " + run.logPath);
    if (auto status = CheckNamed(run)) return *status;

    // The game's start-up always sends the player to the loader; a bare run shows the scene as it is.
    if (!run.bare) Quorvane::InstallGame();
    return Play(run);
}
