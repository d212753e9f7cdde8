// The desktop runner: flags, backend choice, the frame loop.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "core/Game.h"
#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/render/RendererSystem.h"
#include "platform/scene/Engine.h"
#ifdef QUORVANE_SIMULATOR
#include "simulate/Simulator.h"
#endif

using namespace Quorvane::Engine;

namespace {

const char* kHelp = R"(Usage: quorvane [options]
       quorvane simulate [options]   the balancing simulator (quorvane simulate --help)

Plays the game in a portrait window. Options:
  --headless            no window and no audio device; the clock is simulated (1/30 s a frame)
  --frames N            stop after N frames
  --seconds S           stop after S seconds (of unscaled time)
  --scene NAME          the first scene the application starts with (the game redirects to Loader)
  --data-dir DIR        the persistent data folder (default: $XDG_DATA_HOME/quorvane)
  --resources DIR       the read-only resource folder (default: found beside the executable)
  --seed N              seed the random sources, for reproducible runs
  --log FILE            write the log to FILE as well as the console
  --dump FILE           when the run ends, write the loaded scenes as JSON to FILE
  --size WxH            window or offscreen size in pixels (default 540x960)
  --screenshot FILE.png render and save the frame at --at seconds of game time, then stop
  --at S                when to take the screenshot (seconds of game time, default 1)
  --offscreen           draw without a window (SDL's offscreen video driver)
  --gles                use the OpenGL ES 3.0 path, as the phones do
  --device desktop|handheld   how input is presented (handheld: the mouse acts as the first touch)
  --input FILE          play scripted input (see README)
  --record FILE         record what the player does as a script
  --remote-config URL   base address of the remote-configuration service
  --sign-in-status N    status the local game-services sign-in answers (0 = success)
  --bare                run --scene as it is, without the game's start-up (test and preview scenes)
  --quiet               no log lines on the console
  --help                this text
)";

bool ParseInt(const char* s, long long& out) {
    auto r = std::from_chars(s, s + std::strlen(s), out);
    return r.ec == std::errc() && *r.ptr == '\0';
}
bool ParseDouble(const char* s, double& out) {
    char* end = nullptr;
    out = std::strtod(s, &end);
    return end && *end == '\0' && end != s;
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

}  // namespace

int main(int argc, char** argv) {
#ifdef QUORVANE_SIMULATOR
    // `quorvane simulate ...` plays rounds with a bot instead of opening the game.
    if (argc > 1 && std::strcmp(argv[1], "simulate") == 0)
        return Quorvane::Simulate::Simulator::Main(argc - 1, argv + 1);
#endif
    EngineOptions opt;
    opt.headless = false;
    opt.simulatedClock = false;
    long long frames = 0;
    double seconds = 0;
    std::string dumpPath, logPath;
    bool quiet = false, sceneGiven = false, bare = false;

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--headless") {
            opt.headless = true;
            opt.simulatedClock = true;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "--bare") {
            bare = true;
        } else if (a == "--offscreen") {
            opt.offscreen = true;
        } else if (a == "--gles") {
            opt.forceGles = true;
        } else if (a == "--frames") {
            if (!(v = next(a.c_str())) || !ParseInt(v, frames) || frames < 0)
                return Fail("--frames needs a whole number");
        } else if (a == "--seconds") {
            if (!(v = next(a.c_str())) || !ParseDouble(v, seconds) || seconds < 0)
                return Fail("--seconds needs a number");
        } else if (a == "--scene") {
            if (!(v = next(a.c_str()))) return Fail("--scene needs a name");
            opt.firstScene = v;
            sceneGiven = true;
        } else if (a == "--data-dir") {
            if (!(v = next(a.c_str()))) return Fail("--data-dir needs a folder");
            opt.dataDir = v;
        } else if (a == "--resources") {
            if (!(v = next(a.c_str()))) return Fail("--resources needs a folder");
            opt.resourcesDir = v;
        } else if (a == "--seed") {
            long long s;
            if (!(v = next(a.c_str())) || !ParseInt(v, s)) return Fail("--seed needs a whole number");
            opt.seed = static_cast<uint64_t>(s);
        } else if (a == "--log") {
            if (!(v = next(a.c_str()))) return Fail("--log needs a file");
            logPath = v;
        } else if (a == "--dump") {
            if (!(v = next(a.c_str()))) return Fail("--dump needs a file");
            dumpPath = v;
        } else if (a == "--size") {
            if (!(v = next(a.c_str())) || std::sscanf(v, "%dx%d", &opt.width, &opt.height) != 2 || opt.width < 16 ||
                opt.height < 16 || opt.width > 8192 || opt.height > 8192)
                return Fail("--size needs WxH, for example 1080x1920");
        } else if (a == "--screenshot") {
            if (!(v = next(a.c_str()))) return Fail("--screenshot needs a file");
            opt.screenshotPath = v;
            if (opt.screenshotAt <= 0) opt.screenshotAt = 1;
        } else if (a == "--at") {
            double at;
            if (!(v = next(a.c_str())) || !ParseDouble(v, at) || at < 0) return Fail("--at needs seconds");
            opt.screenshotAt = static_cast<float>(at);
        } else if (a == "--device") {
            if (!(v = next(a.c_str()))) return Fail("--device needs desktop or handheld");
            std::string d = v;
            if (d == "desktop")
                opt.device = DeviceType::Desktop;
            else if (d == "handheld")
                opt.device = DeviceType::Handheld;
            else
                return Fail("--device needs desktop or handheld");
        } else if (a == "--input") {
            if (!(v = next(a.c_str()))) return Fail("--input needs a file");
            opt.inputScript = v;
        } else if (a == "--record") {
            if (!(v = next(a.c_str()))) return Fail("--record needs a file");
            opt.recordPath = v;
        } else if (a == "--remote-config") {
            if (!(v = next(a.c_str()))) return Fail("--remote-config needs an address");
            opt.remoteConfigUrl = v;
        } else if (a == "--sign-in-status") {
            long long s;
            if (!(v = next(a.c_str())) || !ParseInt(v, s)) return Fail("--sign-in-status needs a whole number");
            opt.signInStatus = static_cast<int>(s);
        } else {
            return Fail("unknown option " + a);
        }
    }
    (void)sceneGiven;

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

    Log::SetConsole(!quiet);
    if (!logPath.empty() && !Log::SetFile(logPath)) return Fail("cannot write the log file " + logPath);

    // The game's start-up always sends the player to the loader; a bare run shows the scene as it is.
    if (!bare) Quorvane::InstallGame();
    int exitCode = 0;
    {
        EngineCore engine(opt);
        if (!RendererSystem::startupFailure().empty()) {
            // The log has said it already, unless the console is off.
            if (quiet) std::fprintf(stderr, "quorvane: %s\n", RendererSystem::startupFailure().c_str());
            exitCode = 1;
        } else {
            engine.Run(static_cast<int>(frames), seconds);
            if (!opt.screenshotPath.empty()) {
                auto* renderer = engine.GetSystem<RendererSystem>();
                if (!renderer || !renderer->screenshotWritten()) {
                    if (quiet)
                        std::fprintf(stderr, "quorvane: the screenshot %s was not written\n",
                                     opt.screenshotPath.c_str());
                    exitCode = 1;
                }
            }
        }
        if (!dumpPath.empty()) {
            std::ofstream out(dumpPath);
            if (!out) {
                Log::Error("Cannot write the dump file " + dumpPath);
                exitCode = 1;
            } else {
                out << engine.Dump().dump(2) << '\n';
            }
        }
    }
    Log::CloseFile();
    return exitCode;
}
