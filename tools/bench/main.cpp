// The game's benchmark: start-up, a round's scene load, the CPU cost of a frame in a typical round
// and in the worst case, the same frames drawn in software at 1080 x 1920, peak memory, the CPU
// the game takes while it waits, and the parse of its JSON files. Prints one table against the
// budget, and a second of the worst case's physics against its floor: the same bodies stepped in
// plain Bullet, in the same process on the same core.
//
//   quorvane_bench [--quick] [--markdown FILE] [--first-core N]
//
// Each part runs in a child process of its own (this program started again with --child PART),
// so start-up is measured from a real process start and each peak memory figure is that part's
// own. The CPU parts are pinned to one core, the drawn parts to two (and llvmpipe is given two
// threads), whatever the machine has. Everything runs on the simulated clock (1/30 s a frame, no
// sleeping) except start-up and the idle figures, which need the real clock and the frame cap.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>

#include "core/Config.h"
#include "core/Game.h"
#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/json/JsonNode.h"
#include "platform/physics/bullet/PhysicsWorld.h"
#include "platform/physics/bullet/PlainWorld.h"
#include "platform/render/RenderScale.h"
#include "platform/render/RendererSystem.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/Window.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/UiSystem.h"
#include "play/MagicManager.h"
#include "play/PlayManager.h"
#include "play/Throwable.h"
#include "play/Thrower.h"
#include "services/Storage.h"

extern char** environ;

using namespace Quorvane::Engine;
namespace fs = std::filesystem;

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double PeakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

int gFirstCore = 0;

void PinTo(int cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c = gFirstCore; c < gFirstCore + cores; ++c) CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// ---- where the time of a frame goes ----

// Marks taken inside EngineCore::Frame by a system that runs after every other system, a behaviour
// that comes before every other behaviour and a routine started before every other routine.
struct Marks {
    double begin = 0, physics = 0, routines = 0, late = 0, lateSystems = 0, render = 0, end = 0;
};
Marks gMarks;

class ProbeSystem : public EngineSystem {
public:
    void BeginFrame() override { gMarks.begin = gMarks.physics = Now(); }
    void FixedStep(float) override { gMarks.physics = Now(); }
    void LateFrame() override { gMarks.lateSystems = Now(); }
    void Render() override { gMarks.render = Now(); }
    void EndFrame() override { gMarks.end = Now(); }
};

class ProbeBehaviour : public Behaviour {
public:
    void LateUpdate() override { gMarks.late = Now(); }
};

// The floors a drawn frame is held against, drawn after the game's frame in its render phase, each
// timed to its finish: the same meshes in one colour, and a clear with one flat quad. Their time
// is taken out of the frame's.
struct FloorTimes {
    double oneColour = 0, clearAndQuad = 0;
    double total() const { return oneColour + clearAndQuad; }
};
FloorTimes gFloors;

class FloorSystem : public EngineSystem {
public:
    void Render() override {
        gFloors = {};
        auto* renderer = EngineCore::Current().GetSystem<RendererSystem>();
        if (!renderer || !renderer->drawing()) return;
        auto& gl = static_cast<GlRenderer&>(renderer->backend());
        double start = Now();
        gl.DrawFloor(renderer->lastFrame(), GlRenderer::Floor::OneColour);
        gl.Finish();
        const double mid = Now();
        gl.DrawFloor(renderer->lastFrame(), GlRenderer::Floor::ClearAndQuad);
        gl.Finish();
        gFloors = {(mid - start) * 1000, (Now() - mid) * 1000};
    }
};

Routine MarkRoutines() {
    for (;;) {
        gMarks.routines = Now();
        co_await NextFrame{};
    }
}

struct Frame {
    double total, input, physics, update, routines, late, draw, end;
    FloorTimes floors;
    double work() const { return total - draw; }  // everything but drawing
};

struct Stats {
    double mean = 0, p99 = 0, max = 0;
    size_t n = 0;
};

Stats Summarise(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    s.n = v.size();
    s.mean = sum / static_cast<double>(v.size());
    s.p99 = v[std::min(v.size() - 1, static_cast<size_t>(std::ceil(0.99 * static_cast<double>(v.size()))) - 1)];
    s.max = v.back();
    return s;
}

// What a phone draws the 3D scene at, and so what the drawn parts measure unless told otherwise.
const float kHandheldScale = RenderScale::DefaultFor(DeviceType::Handheld);

// One run of the game, from its start-up, with the probes in place.
class Run {
public:
    Run(bool draw, const fs::path& data, uint64_t seed, bool simulated = true, float renderScale = kHandheldScale) {
        EngineOptions o;
        o.headless = !draw;
        o.offscreen = draw;
        o.renderScale = renderScale;
        o.simulatedClock = simulated;
        o.width = 1080;
        o.height = 1920;
        o.dataDir = data.string();
        o.seed = seed;
        o.firstScene = "Loader";
        if (draw) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Quorvane::InstallGame();
        engine = std::make_unique<EngineCore>(o);
        engine->AddSystem(std::make_unique<ProbeSystem>());
        GameObject* probe = engine->CreateObject("Bench Probe", engine->persistentScene());
        auto* b = probe->AddComponent<ProbeBehaviour>();
        engine->StartRoutine(*b, MarkRoutines());
        engine->Boot();
    }
    ~Run() { engine.reset(); }

    bool ok() const { return RendererSystem::startupFailure().empty(); }
    // Draws the floors after each frame from now on (after the probe's marks).
    void MeasureFloors() { engine->AddSystem(std::make_unique<FloorSystem>()); }

    Frame Step() {
        gMarks = {};
        gFloors = {};
        const double start = Now();
        engine->Frame();
        const double stop = Now() - gFloors.total() / 1000;
        Marks m = gMarks;
        // A frame in which a mark was not reached hands its time on to the next phase.
        if (m.routines < m.physics) m.routines = m.physics;
        if (m.late < m.routines) m.late = m.routines;
        if (m.lateSystems < m.late) m.lateSystems = m.late;
        if (m.render < m.lateSystems) m.render = m.lateSystems;
        const double ms = 1000;
        return Frame{(stop - start) * ms,
                     (m.begin - start) * ms,
                     (m.physics - m.begin) * ms,
                     (m.routines - m.physics) * ms,
                     (m.late - m.routines) * ms,
                     (m.lateSystems - m.late) * ms,
                     (m.render - m.lateSystems) * ms,
                     (stop - m.render) * ms,
                     gFloors};
    }

    bool RunUntil(const std::function<bool()>& done, int maxFrames, std::vector<Frame>* frames = nullptr) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame f = Step();
            if (frames) frames->push_back(f);
        }
        return done();
    }
    static bool InScene(const std::string& name) { return SceneManager::ActiveSceneName() == name; }
    static Quorvane::PlayManager* Round() { return FindObjectOfType<Quorvane::PlayManager>(); }
    static bool RoundReady() {
        auto* r = Round();
        if (!r || r->TargetsNum() == 0) return false;
        for (const auto& h : r->Holders())
            if (!h.holder || !h.holder->targetManager) return false;
        return true;
    }

    // A swipe from the bottom of the screen, a moment from now.
    void Swipe(float x1, float y1) {
        char line[160];
        std::snprintf(line, sizeof line, "%.4f swipe 540 200 %.1f %.1f 0.2", engine->unscaledTime() + 0.05, x1, y1);
        ScriptedInput::Load(line, "bench");
    }
    // Throws once the fruit is charged; true when the round counted the throw.
    bool Throw(float x1, float y1) {
        auto* round = Round();
        if (!round || !RunUntil([&] { return round->thrower() && round->thrower()->IsCharged(); }, 90)) return false;
        const int before = round->ThrowsDone();
        Swipe(x1, y1);
        return RunUntil([&] { return round->ThrowsDone() > before; }, 30);
    }

    std::unique_ptr<EngineCore> engine;
};

fs::path FreshDataDir(const std::string& tag) {
    fs::path dir = fs::temp_directory_path() / ("quorvane-bench-" + tag + "-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir;
}

// The remote values a run gets, as the service's kept answer from an earlier run.
void RemoteValues(const fs::path& data, const std::string& json) {
    std::ofstream(data / ("remote-config-" + Quorvane::Config::RemoteConfigEnvironmentID + ".json")) << json;
}

void Emit(const std::string& key, double value) { std::printf("%s %.6f\n", key.c_str(), value); }
void Emit(const std::string& key, const Stats& s) {
    Emit(key + ".mean", s.mean);
    Emit(key + ".p99", s.p99);
    Emit(key + ".max", s.max);
    Emit(key + ".n", static_cast<double>(s.n));
}
void EmitFrames(const std::string& key, const std::vector<Frame>& frames, bool drawn) {
    auto column = [&](double Frame::*field) {
        std::vector<double> v;
        for (const auto& f : frames) v.push_back(f.*field);
        return Summarise(v);
    };
    std::vector<double> work;
    for (const auto& f : frames) work.push_back(f.work());
    Emit(key + ".work", Summarise(work));
    Emit(key + ".physics", column(&Frame::physics));
    Emit(key + ".update", column(&Frame::update));
    Emit(key + ".routines", column(&Frame::routines));
    Emit(key + ".input", column(&Frame::input));
    Emit(key + ".late", column(&Frame::late));
    Emit(key + ".end", column(&Frame::end));
    if (drawn) {
        Emit(key + ".draw", column(&Frame::draw));
        Emit(key + ".total", column(&Frame::total));
        std::vector<double> oneColour, clearAndQuad;
        for (const auto& f : frames) {
            oneColour.push_back(f.floors.oneColour);
            clearAndQuad.push_back(f.floors.clearAndQuad);
        }
        Emit(key + ".floor.onecolour", Summarise(oneColour));
        Emit(key + ".floor.clearquad", Summarise(clearAndQuad));
    }
}

// ---- the parts ----

// From the process start (the parent's clock, just before it started this process) to the intro:
// its first frame, and the first moment at which a click on Play lands on the button.
int StartupPart(bool draw) {
    const fs::path data = FreshDataDir("startup");
    Log::SetConsole(false);
    Run run(draw, data, 5, false);
    if (!run.ok()) return 1;
    if (!run.RunUntil([] { return Run::InScene("Intro"); }, 600)) return 1;
    run.Step();  // the intro's first frame
    Emit("startup.intro", Now());
    Emit("startup.cpu", CpuSeconds());
    for (int i = 0; i < 600; ++i) {
        GameObject* play = GameObject::Find("Play Button");
        auto rect = play ? UiSystem::ScreenRectOf(*play) : std::nullopt;
        if (rect && rect->width > 1 && rect->height > 1) {
            const Vector2 centre{rect->x + rect->width * 0.5f, rect->y + rect->height * 0.5f};
            auto hits = UiSystem::Raycast(centre);
            if (!hits.empty() && hits.front().gameObject == play) {
                Emit("startup.interactive", Now());
                Log::Clear();
                Input::Press(centre);
                Input::Release(centre);
                const bool taken = run.RunUntil(
                    [] {
                        return Log::Contains("Start loading scene Game") || Log::Contains("Start loading scene Demo");
                    },
                    10);
                Emit("startup.confirmed", taken ? 1 : 0);
                break;
            }
        }
        run.Step();
    }
    Emit("startup.peak", PeakMegabytes());
    fs::remove_all(data);
    return 0;
}

// The remote values of the worst case: four targets, throws to spare, and the magic's counts at
// their ceilings or as built in (a rain of 5, a burst of 6).
std::string WorstCaseValues(bool ceilings) {
    return ceilings ? R"({"MinTargets": 4, "MaxTargets": 4, "AverageThrowToHit": 40,
                        "AppleRainApplesCount": 50, "ExplosiveBananasCount": 50})"
                    : R"({"MinTargets": 4, "MaxTargets": 4, "AverageThrowToHit": 40})";
}

// The worst case up to the frames measured: a round with four holders and their targets, twenty
// short throws whose fruits all land on the ground in front of the holders, then an apple rain and
// a banana burst on two of them. The round, or none when it does not get there.
Quorvane::PlayManager* StartWorstCase(Run& run, int& thrown) {
    if (!run.ok()) return nullptr;
    if (!run.RunUntil([] { return Run::InScene("Intro"); }, 300)) return nullptr;
    Quorvane::Storage::Instance().SetTrainingShown(true);
    Quorvane::GameManager::StartGame();
    if (!run.RunUntil([] { return Run::InScene("Game") && Run::RoundReady(); }, 300)) return nullptr;
    auto* round = Run::Round();

    // Short throws: every fruit lands on the ground in front of the holders.
    thrown = 0;
    for (int i = 0; i < 20; ++i) thrown += run.Throw(560.f + static_cast<float>(i % 5) * 20.f, 330.f);
    run.RunUntil([] { return false; }, 60);  // the last ones come to rest
    std::vector<Quorvane::Throwable*> onGround;
    for (auto* t : FindObjectsOfType<Quorvane::Throwable>())
        if (!round->thrower() || t != round->thrower()->Charged.get()) onGround.push_back(t);
    if (onGround.size() < 2) return nullptr;

    Quorvane::MagicManager::AppleRain(*onGround[0]);
    Quorvane::MagicManager::ExplosiveBanana(*onGround[1], 0.f);
    return round;
}

// What a drawn start-up is held against: from the process start to SDL's video, the window and
// its GL context as the game opens them, and one frame drawn (a clear and one flat quad) and
// shown.
int StartupFloorPart() {
    Log::SetConsole(false);
    EngineOptions o;
    o.headless = false;
    o.offscreen = true;
    o.width = 1080;
    o.height = 1920;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    auto window = Window::Open(o, error);
    if (!window) return 1;
    const Vector2 size = window->drawableSize();
    GlRenderer::DrawFirstFrameFloor(window->gles(), static_cast<int>(size.x), static_cast<int>(size.y));
    window->Swap();
    Emit("startup.floor", Now());
    return 0;
}

// A round's scene loads, frames of typical rounds, and the worst case; headless on one core or
// drawn offscreen on two. `fullScale`: typical rounds only, drawn at the screen's full resolution.
// Drawn, the floors are drawn after each frame unless `memory`: the run then measures what the
// game alone holds (the floors have pictures and shaders of their own).
int FramesPart(bool draw, bool quick, bool fullScale = false, bool memory = false) {
    Log::SetConsole(false);
    const std::string k = memory ? "drawmem" : fullScale ? "drawfull" : draw ? "draw" : "cpu";
    // Drawing in software is slow here, so the drawn part takes fewer frames.
    const int loads = quick ? 3 : draw ? 3 : 10;
    const int typicalFrames = quick ? 300 : draw ? 600 : 1800;
    const int framesPerRound = draw ? 300 : 600;

    // Typical rounds on the built-in values: throws of any strength as soon as a fruit is charged,
    // the next round as soon as one is over (each a fresh load of "Game").
    {
        const fs::path data = FreshDataDir(k + "-typical");
        Run run(draw, data, 21, true, fullScale ? 1.f : kHandheldScale);
        if (!run.ok()) return 1;
        if (draw && !memory) run.MeasureFloors();
        if (!run.RunUntil([] { return Run::InScene("Intro"); }, 300)) return 1;
        Quorvane::Storage::Instance().SetTrainingShown(true);

        std::vector<double> loadWork, loadWorst, loadFrames;
        std::vector<Frame> frames;
        std::srand(3);
        for (int round = 0; static_cast<int>(frames.size()) < typicalFrames || round < loads; ++round) {
            // The load: from the call to the first frame in which the round stands, set up.
            std::vector<Frame> load;
            Quorvane::GameManager::StartGame();
            Quorvane::PlayManager* before = Run::Round();
            if (!run.RunUntil([&] { return Run::Round() && Run::Round() != before && Run::RoundReady(); }, 300, &load))
                return 1;
            double sum = 0, worst = 0;
            for (const auto& f : load) {
                sum += f.work();
                worst = std::max(worst, f.work());
            }
            if (round < loads) {
                loadWork.push_back(sum);
                loadWorst.push_back(worst);
                loadFrames.push_back(static_cast<double>(load.size()));
            }
            // The round: a throw whenever a fruit is charged, until it is judged (or long enough).
            auto* r = Run::Round();
            double lastThrow = run.engine->time();
            for (int i = 0; i < framesPerRound && !r->IsOver(); ++i) {
                if (r->thrower() && r->thrower()->IsCharged() && run.engine->time() - lastThrow > 1.6) {
                    run.Swipe(540.f + static_cast<float>(std::rand() % 600 - 300),
                              500.f + static_cast<float>(std::rand() % 1200));
                    lastThrow = run.engine->time();
                }
                frames.push_back(run.Step());
            }
            // The panel's stars and sounds, then the next round.
            for (int i = 0; i < 45; ++i) frames.push_back(run.Step());
        }
        Emit(k + ".load.work", Summarise(loadWork));
        Emit(k + ".load.worst", Summarise(loadWorst));
        Emit(k + ".load.frames", Summarise(loadFrames));
        EmitFrames(k + ".typical", frames, draw);
        Emit(k + ".peak.typical", PeakMegabytes());
        fs::remove_all(data);
    }
    if (fullScale) return 0;

    // The worst case: four holders with targets, twenty thrown fruits on the ground, then an apple
    // rain and a banana burst at their ceilings at once, measured until everything has landed.
    {
        const fs::path data = FreshDataDir(k + "-worst");
        RemoteValues(data, WorstCaseValues(true));
        Run run(draw, data, 33);
        if (!run.ok()) return 1;
        if (draw && !memory) run.MeasureFloors();
        int thrown = 0;
        auto* round = StartWorstCase(run, thrown);
        if (!round) return 1;
        Emit(k + ".worst.holders", static_cast<double>(round->TargetsNum()));
        Emit(k + ".worst.thrown", thrown);
        std::vector<Frame> frames;
        for (int i = 0; i < (quick || draw ? 60 : 150); ++i) frames.push_back(run.Step());
        int standing = 0;
        for (const auto& h : round->Holders()) standing += h.holder && h.holder->targetManager ? 1 : 0;
        Emit(k + ".worst.fruits", static_cast<double>(FindObjectsOfType<Quorvane::Throwable>().size()));
        Emit(k + ".worst.standing", standing);
        EmitFrames(k + ".worst", frames, draw);
        fs::remove_all(data);
    }
    Emit(k + ".peak", PeakMegabytes());
    return 0;
}

// ---- the physics against its floor ----

int gSteps = 0;  // physics steps in the frame being run

class StepCounter : public EngineSystem {
public:
    void FixedStep(float) override { ++gSteps; }
};

// The worst case's physics against its floor, the same bodies in plain Bullet (PlainWorld), in
// this process on this core: with the magic at its ceilings and at its built-in counts. The plain
// copy is made at the end of the first frame in which no fruit came (so every fruit has been
// through a step), the game's frames from there are timed, and then the copy is stepped as many
// times a frame as the game was.
int PhysicsPart(bool quick) {
    Log::SetConsole(false);
    for (const bool ceilings : {true, false}) {
        const std::string k = ceilings ? "physics.ceilings" : "physics.builtin";
        const fs::path data = FreshDataDir(k);
        RemoteValues(data, WorstCaseValues(ceilings));
        Run run(false, data, 33);
        int thrown = 0;
        if (!StartWorstCase(run, thrown)) return 1;
        run.engine->AddSystem(std::make_unique<StepCounter>());
        auto fruits = [] { return FindObjectsOfType<Quorvane::Throwable>().size(); };
        std::unique_ptr<PlainWorld> floor;
        std::vector<Frame> frames;
        std::vector<int> steps;
        size_t before = fruits();
        for (int i = 0; i < (quick ? 60 : 150); ++i) {
            gSteps = 0;
            const Frame f = run.Step();
            const size_t now = fruits();
            if (floor) {
                frames.push_back(f);
                steps.push_back(gSteps);
            } else if (i > 0 && now == before) {
                floor = std::make_unique<PlainWorld>(*PhysicsWorld::Current());
                Emit(k + ".from", i + 1);
            }
            before = now;
        }
        if (!floor) return 1;
        const size_t copied = floor->BodyCount();
        std::vector<double> floorMs;
        for (int n : steps) {
            const double start = Now();
            for (int j = 0; j < n; ++j) floor->Step(0.02f);
            floorMs.push_back((Now() - start) * 1000);
        }
        size_t awake = 0;
        for (auto* t : FindObjectsOfType<Quorvane::Throwable>())
            awake += t->Rigidbody() && !t->Rigidbody()->IsSleeping() ? 1 : 0;
        std::vector<double> physics, work;
        for (const auto& f : frames) {
            physics.push_back(f.physics);
            work.push_back(f.work());
        }
        Emit(k + ".game", Summarise(physics));
        Emit(k + ".work", Summarise(work));
        Emit(k + ".floor", Summarise(floorMs));
        Emit(k + ".fruits", static_cast<double>(before));
        Emit(k + ".bodies", static_cast<double>(copied));
        Emit(k + ".awake", static_cast<double>(awake));
        Emit(k + ".floorAwake", static_cast<double>(floor->AwakeCount()));
        fs::remove_all(data);
    }
    return 0;
}

// The CPU the game takes, on the real clock with the frame cap, while it shows the intro, while the
// app is paused (as when it goes to the background), and while a round is paused.
int IdlePart(bool draw) {
    Log::SetConsole(false);
    const std::string k = draw ? "idle.draw" : "idle.cpu";
    const fs::path data = FreshDataDir(k);
    Run run(draw, data, 9, false);
    if (!run.ok()) return 1;
    if (!run.RunUntil([] { return Run::InScene("Intro"); }, 600)) return 1;
    auto measure = [&](const std::string& what, double seconds) {
        run.RunUntil([] { return false; }, 15);  // settle
        const double cpu0 = CpuSeconds(), wall0 = Now();
        const int frames0 = run.engine->frameCount();
        while (Now() - wall0 < seconds) run.Step();
        const double wall = Now() - wall0;
        Emit(k + "." + what + ".percent", 100.0 * (CpuSeconds() - cpu0) / wall);
        Emit(k + "." + what + ".fps", (run.engine->frameCount() - frames0) / wall);
    };
    measure("intro", 3);
    run.engine->SetPaused(true);
    measure("paused", 3);
    run.engine->SetPaused(false);
    if (draw) {
        // What a phone sends when the app goes to the background, through the window's event filter.
        SDL_Event e{};
        e.type = SDL_APP_DIDENTERBACKGROUND;
        SDL_PushEvent(&e);
        measure("background", 3);
        e.type = SDL_APP_DIDENTERFOREGROUND;
        SDL_PushEvent(&e);
        run.RunUntil([] { return false; }, 5);
        Emit(k + ".background.resumed", run.engine->paused() ? 0 : 1);
    }
    Quorvane::GameManager::PauseGame();
    measure("timescale0", 3);
    Quorvane::GameManager::ResumeGame();
    fs::remove_all(data);
    return 0;
}

// The parse of the game's own JSON files (scenes, templates, animations, data, translations), each
// on its own as a load reads it, many times over: the time of the largest file's parse and of one
// pass over them all. The tests hold a parse to a few heap blocks a node; this is its time.
int JsonPart(bool quick) {
    Log::SetConsole(false);
    std::vector<std::pair<fs::path, std::string>> files;
    std::size_t bytes = 0;
    for (const auto& e : fs::recursive_directory_iterator(Resources::Root()))
        if (e.is_regular_file() && e.path().extension() == ".json")
            if (auto text = Resources::ReadFile(e.path())) {
                bytes += text->size();
                files.emplace_back(e.path(), std::move(*text));
            }
    if (files.empty()) return 1;
    const auto largest = std::max_element(
        files.begin(), files.end(), [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
    const int passes = quick ? 100 : 1000;
    std::vector<double> one, all;
    for (int i = 0; i < passes; ++i) {
        double start = Now();
        if (!JsonNode::Parse(largest->second).ok()) return 1;
        one.push_back((Now() - start) * 1000);
        start = Now();
        for (const auto& f : files)
            if (!JsonNode::Parse(f.second).ok()) return 1;
        all.push_back((Now() - start) * 1000);
    }
    Emit("json.largest", Summarise(one));
    Emit("json.all", Summarise(all));
    Emit("json.largest.bytes", static_cast<double>(largest->second.size()));
    Emit("json.files", static_cast<double>(files.size()));
    Emit("json.bytes", static_cast<double>(bytes));
    return 0;
}

// The same drawing set-up with nothing of the game: an empty scene, drawn for a second. What the
// GL driver (Mesa's llvmpipe here) takes on its own.
int BaselinePart() {
    Log::SetConsole(false);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const fs::path data = FreshDataDir("baseline");
    {
        EngineOptions o;
        o.headless = false;
        o.offscreen = true;
        o.width = 1080;
        o.height = 1920;
        o.dataDir = data.string();
        o.firstScene = "Empty";
        EngineCore engine(o);
        if (!RendererSystem::startupFailure().empty()) return 1;
        engine.Run(30);
    }
    Emit("baseline.peak", PeakMegabytes());
    fs::remove_all(data);
    return 0;
}

int Child(const std::string& part, bool quick) {
    if (part == "baseline") {
        PinTo(2);
        return BaselinePart();
    }
    if (part == "startup") return StartupPart(false);
    if (part == "startup-draw") return StartupPart(true);
    if (part == "startup-floor") return StartupFloorPart();
    if (part == "cpu") {
        PinTo(1);
        return FramesPart(false, quick);
    }
    if (part == "draw") {
        PinTo(2);
        return FramesPart(true, quick);
    }
    if (part == "draw-memory") {
        PinTo(2);
        return FramesPart(true, quick, false, true);
    }
    if (part == "draw-full") {
        PinTo(2);
        return FramesPart(true, quick, true);
    }
    if (part == "physics") {
        PinTo(1);
        return PhysicsPart(quick);
    }
    if (part == "json") {
        PinTo(1);
        return JsonPart(quick);
    }
    if (part == "idle") return IdlePart(false);
    if (part == "idle-draw") return IdlePart(true);
    std::fprintf(stderr, "quorvane_bench: unknown part %s\n", part.c_str());
    return 2;
}

// ---- the parent: starts the parts and prints the table ----

using Results = std::map<std::string, double>;

// Runs this program with --child PART; the figures it prints, and the time just before it started.
bool Spawn(const std::string& part, bool quick, Results& out, const std::vector<std::string>& env = {}) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args{self, "--child", part, "--first-core", std::to_string(gFirstCore)};
    if (quick) args.push_back("--quick");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    for (const auto& e : env) envStrings.push_back(e);
    // So that an interrupted benchmark's parts end with it (SDL would turn SIGTERM into a quit event
    // that nothing here reads).
    envStrings.emplace_back("SDL_NO_SIGNAL_HANDLERS=1");
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    const double spawned = Now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return false;
    }
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::istringstream in(text);
    std::string key;
    double value;
    while (in >> key >> value) out[key] = value;
    out[part + ".spawned"] = spawned;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Machine() {
    std::string model = "unknown CPU";
    std::ifstream cpu("/proc/cpuinfo");
    for (std::string line; std::getline(cpu, line);)
        if (line.rfind("model name", 0) == 0) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    utsname u{};
    uname(&u);
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    char l[64];
    std::snprintf(l, sizeof l, "; load average %.1f at the start", load[0]);
    return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores online, Linux " + u.release + l +
           "; pinned from core " + std::to_string(gFirstCore);
}

std::string Ms(double v) {
    char b[32];
    std::snprintf(b, sizeof b, v < 10 ? "%.2f" : "%.1f", v);
    return b;
}

// A figure of the game, the floor it is held against (none: 0), and the budget in words.
struct FloorRow {
    std::string measure;
    double game, floor;
    std::string budget;
};

// "measure | game | floor | ratio | budget", the ratio worked out here.
std::string FloorTable(const std::vector<FloorRow>& rows) {
    std::ostringstream t;
    t << "| measure | game | floor | ratio | budget |\n|---|---|---|---|---|\n";
    for (const FloorRow& f : rows) {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f", f.floor > 0 ? f.game / f.floor : 0.0);
        t << "| " << f.measure << " | " << Ms(f.game) << " | " << (f.floor > 0 ? Ms(f.floor) : "") << " | "
          << (f.floor > 0 ? ratio : "") << " | " << f.budget << " |\n";
    }
    return t.str();
}

// The rows of the physics against its floor.
std::string PhysicsTable(Results& r) {
    std::vector<FloorRow> rows;
    auto row = [&](const std::string& what, double game, double floor, const std::string& budget) {
        rows.push_back({what, game, floor, budget});
    };
    for (const bool ceilings : {true, false}) {
        const std::string k = ceilings ? "physics.ceilings" : "physics.builtin";
        const std::string what = ceilings ? "worst case, a rain of 50 and a burst of 50: "
                                          : "worst case at the built-in counts (a rain of 5, a burst of 6): ";
        row(what + "physics of a frame, mean (ms)", r[k + ".game.mean"], r[k + ".floor.mean"], "1.3 x floor");
        row(what + "physics of a frame, p99 (ms)", r[k + ".game.p99"], r[k + ".floor.p99"], "");
        row(what + "physics, costliest frame (ms)", r[k + ".game.max"], r[k + ".floor.max"], "");
        row(what + "frame CPU without drawing, costliest (ms)", r[k + ".work.max"], 0, "2");
    }
    std::ostringstream head;
    head << "Physics against its floor (the same bodies in plain Bullet, no triggers):";
    for (const bool ceilings : {true, false}) {
        const std::string k = ceilings ? "physics.ceilings" : "physics.builtin";
        head << (ceilings ? " at the ceilings " : "; at the built-in counts ") << r[k + ".fruits"] << " fruits, "
             << r[k + ".bodies"] << " bodies copied after frame " << r[k + ".from"] << ", " << r[k + ".game.n"]
             << " frames; fruits awake at the end " << r[k + ".awake"] << " (floor: " << r[k + ".floorAwake"]
             << " bodies)";
    }
    return head.str() + "\n\n" + FloorTable(rows);
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    std::string child, markdown;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--quick")
            quick = true;
        else if (a == "--child" && i + 1 < argc)
            child = argv[++i];
        else if (a == "--markdown" && i + 1 < argc)
            markdown = argv[++i];
        else if (a == "--first-core" && i + 1 < argc)
            gFirstCore = std::max(0, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: quorvane_bench [--quick] [--markdown FILE] [--first-core N]\n");
            return 2;
        }
    }
    if (!child.empty()) return Child(child, quick);
    const std::string machine = Machine();

    Results r;
    std::vector<std::string> failed;
    // Two rasteriser threads for the two cores; no sound device (there is none here, and its
    // mixing thread is not what is measured).
    const std::vector<std::string> twoThreads{"LP_NUM_THREADS=2", "SDL_AUDIODRIVER=dummy"};
    std::vector<double> intro, interactive, introDrawn, interactiveDrawn, startupCpu, startupFloor;
    for (int i = 0; i < (quick ? 2 : 5); ++i) {
        Results s;
        if (!Spawn("startup", quick, s)) failed.push_back("startup");
        intro.push_back((s["startup.intro"] - s["startup.spawned"]) * 1000);
        interactive.push_back((s["startup.interactive"] - s["startup.spawned"]) * 1000);
        startupCpu.push_back(s["startup.cpu"] * 1000);
        r["startup.confirmed"] = s["startup.confirmed"];
        r["startup.peak"] = s["startup.peak"];
        Results d;
        if (!Spawn("startup-draw", quick, d, twoThreads)) failed.push_back("startup-draw");
        introDrawn.push_back((d["startup.intro"] - d["startup-draw.spawned"]) * 1000);
        interactiveDrawn.push_back((d["startup.interactive"] - d["startup-draw.spawned"]) * 1000);
        Results f;
        if (!Spawn("startup-floor", quick, f, twoThreads)) failed.push_back("startup-floor");
        startupFloor.push_back((f["startup.floor"] - f["startup-floor.spawned"]) * 1000);
    }
    if (!Spawn("cpu", quick, r)) failed.push_back("cpu");
    if (!Spawn("physics", quick, r)) failed.push_back("physics");
    if (!Spawn("draw", quick, r, twoThreads)) failed.push_back("draw");
    if (!Spawn("draw-full", quick, r, twoThreads)) failed.push_back("draw-full");
    if (!Spawn("draw-memory", quick, r, twoThreads)) failed.push_back("draw-memory");
    if (!Spawn("baseline", quick, r, twoThreads)) failed.push_back("baseline");
    if (!Spawn("json", quick, r)) failed.push_back("json");
    if (!Spawn("idle", quick, r)) failed.push_back("idle");
    if (!Spawn("idle-draw", quick, r, twoThreads)) failed.push_back("idle-draw");

    std::ostringstream t;
    auto row = [&](const std::string& what, const std::string& mean, const std::string& p99, const std::string& max,
                   const std::string& budget, const std::string& verdict) {
        t << "| " << what << " | " << mean << " | " << p99 << " | " << max << " | " << budget << " | " << verdict
          << " |\n";
    };
    auto frames = [&](const std::string& what, const std::string& key, double budget, const std::string& budgetText) {
        const double mean = r[key + ".mean"], p99 = r[key + ".p99"], max = r[key + ".max"];
        row(what, Ms(mean), Ms(p99), Ms(max), budgetText,
            budget <= 0 ? ""
                        : (max < budget   ? "yes (worst)"
                           : p99 < budget ? "yes (p99), worst over"
                                          : "no"));
    };
    const Stats in = Summarise(intro), ia = Summarise(interactive), ind = Summarise(introDrawn),
                iad = Summarise(interactiveDrawn), sc = Summarise(startupCpu);
    t << "| measure | mean | p99 | worst | budget | within |\n|---|---|---|---|---|---|\n";
    row("start-up: process start to the intro's first frame, headless (ms)", Ms(in.mean), "", Ms(in.max), "300",
        in.max < 300 ? "yes" : "no");
    row("start-up: the same, drawn offscreen at 1080 × 1920 (ms)", Ms(ind.mean), "", Ms(ind.max), "300",
        ind.max < 300 ? "yes" : "no");
    row("start-up: CPU time of the process up to the intro, headless (ms)", Ms(sc.mean), "", Ms(sc.max), "", "");
    row(std::string("start-up: process start to Play taking a click, headless (ms)") +
            (r["startup.confirmed"] > 0 ? "" : " (click NOT confirmed)"),
        Ms(ia.mean), "", Ms(ia.max), "", "");
    row("start-up: the same, drawn (ms)", Ms(iad.mean), "", Ms(iad.max), "", "");
    row("\"Game\" scene load: CPU of all its frames, 1 core (ms)", Ms(r["cpu.load.work.mean"]), "",
        Ms(r["cpu.load.work.max"]), "", "");
    row("\"Game\" scene load: its costliest frame, 1 core (ms)", Ms(r["cpu.load.worst.mean"]), "",
        Ms(r["cpu.load.worst.max"]), "", "");
    row("\"Game\" scene load: frames from the call to the round standing", Ms(r["cpu.load.frames.mean"]), "",
        Ms(r["cpu.load.frames.max"]), "", "");
    frames("typical round: frame CPU without drawing, 1 core (ms)", "cpu.typical.work", 2, "2");
    frames("  of it physics (FixedUpdate, step, triggers)", "cpu.typical.physics", 0, "");
    frames("  of it Start and Update", "cpu.typical.update", 0, "");
    frames("  of it routines", "cpu.typical.routines", 0, "");
    frames("worst case: frame CPU without drawing, 1 core (ms)", "cpu.worst.work", 2, "2");
    frames("  of it physics", "cpu.worst.physics", 0, "");
    frames("  of it Start and Update", "cpu.worst.update", 0, "");
    frames("  of it routines", "cpu.worst.routines", 0, "");
    char scaled[96];
    std::snprintf(scaled, sizeof scaled, "1080 × 1920, the 3D scene at %.2g", static_cast<double>(kHandheldScale));
    frames(std::string("typical round: drawing at ") + scaled + ", 2 cores (ms)", "draw.typical.draw", 0, "");
    frames("typical round: whole drawn frame, 2 cores (ms)", "draw.typical.total", 16, "16");
    frames("typical round: whole drawn frame, the 3D scene at full size, 2 cores (ms)", "drawfull.typical.total", 0,
           "");
    frames(std::string("worst case: drawing at ") + scaled + ", 2 cores (ms)", "draw.worst.draw", 0, "");
    frames("worst case: whole drawn frame, 2 cores (ms)", "draw.worst.total", 16, "16");
    auto memory = [&](const std::string& what, double mb) {
        row(what, "", "", Ms(mb), "150", mb < 150 ? "yes" : "no");
    };
    memory("peak resident memory, headless, typical rounds (MB)", r["cpu.peak.typical"]);
    memory("peak resident memory, headless, after the worst case too (MB)", r["cpu.peak"]);
    memory("peak resident memory, drawn, typical rounds (MB)", r["drawmem.peak.typical"]);
    memory("peak resident memory, drawn, after the worst case too (MB)", r["drawmem.peak"]);
    row("  of it the GL driver with an empty scene (MB)", "", "", Ms(r["baseline.peak"]), "", "");
    auto idle = [&](const std::string& what, const std::string& key) {
        char b[64];
        std::snprintf(b, sizeof b, "%.1f %% at %.0f fps", r[key + ".percent"], r[key + ".fps"]);
        row(what, b, "", "", "a few %", r[key + ".percent"] < 5 ? "yes" : "no");
    };
    char json[160];
    std::snprintf(json, sizeof json, "JSON: the game's largest file (%.1f KB) parsed, 1 core (ms)",
                  r["json.largest.bytes"] / 1024);
    frames(json, "json.largest", 1, "1");
    std::snprintf(json, sizeof json, "JSON: all %.0f of the game's files (%.0f KB) parsed once, 1 core (ms)",
                  r["json.files"], r["json.bytes"] / 1024);
    frames(json, "json.all", 0, "");
    idle("idle: intro shown, headless, real clock (CPU of one core)", "idle.cpu.intro");
    idle("idle: app paused, headless", "idle.cpu.paused");
    idle("idle: round paused (time scale 0), headless", "idle.cpu.timescale0");
    idle("idle: intro shown, drawn offscreen", "idle.draw.intro");
    idle("idle: app paused, drawn offscreen", "idle.draw.paused");
    idle(std::string("idle: app in the background (lifecycle event), drawn offscreen") +
             (r["idle.draw.background.resumed"] > 0 ? "" : " (did NOT resume)"),
         "idle.draw.background");
    idle("idle: round paused (time scale 0), drawn offscreen", "idle.draw.timescale0");

    // Each drawn figure against its floor, measured in the same run on the same cores.
    const Stats sf = Summarise(startupFloor);
    std::vector<FloorRow> floors;
    auto drawnFloors = [&](const std::string& what, const std::string& key, const std::string& budget) {
        floors.push_back({what + " against the same meshes in one colour (ms)", r[key + ".total.mean"],
                          r[key + ".floor.onecolour.mean"], budget});
        floors.push_back({what + " against a clear and one flat quad (ms)", r[key + ".total.mean"],
                          r[key + ".floor.clearquad.mean"], ""});
    };
    drawnFloors(std::string("typical round: drawn frame at ") + scaled + ", 2 cores,", "draw.typical",
                "16 ms; 2 × floor");
    drawnFloors("typical round: drawn frame, the 3D scene at full size,", "drawfull.typical", "");
    drawnFloors("worst case: drawn frame,", "draw.worst", "16 ms");
    floors.push_back({"start-up to the intro's first frame, drawn, against the window, GL context and one frame (ms)",
                      ind.mean, sf.mean, "2 × floor"});
    floors.push_back({"peak resident memory, drawn, typical rounds, against the GL driver with an empty scene (MB)",
                      r["drawmem.peak.typical"], r["baseline.peak"], "150 MB"});
    std::ostringstream ft;
    ft << FloorTable(floors);
    // A goal with no floor of its own: nothing in the intro's 3D scene moves.
    char idleIntro[64];
    std::snprintf(idleIntro, sizeof idleIntro, "%.1f %% at %.0f fps", r["idle.draw.intro.percent"],
                  r["idle.draw.intro.fps"]);
    ft << "| idle: intro shown, drawn offscreen at 1080 × 1920 (CPU of one core) | " << idleIntro
       << " | | | under 10 % |\n";

    std::ostringstream head;
    head << "Machine: " << machine << "\n";
    head << "Worst case: " << r["cpu.worst.holders"] << " holders, " << r["cpu.worst.thrown"] << " fruits thrown, "
         << r["cpu.worst.fruits"] << " fruits in the scene at the end, " << r["cpu.worst.standing"]
         << " targets standing; frames measured: typical " << r["cpu.typical.work.n"] << ", worst "
         << r["cpu.worst.work.n"] << "\n";
    if (!failed.empty()) {
        head << "FAILED parts:";
        for (auto& f : failed) head << " " << f;
        head << "\n";
    }
    const std::string floorsTable = ft.str() + "\n" + PhysicsTable(r);
    std::fputs((head.str() + "\n" + t.str() + "\n" + floorsTable).c_str(), stdout);
    if (!markdown.empty()) std::ofstream(markdown) << head.str() << "\n" << t.str() << "\n" << floorsTable;
    return failed.empty() ? 0 : 1;
}
