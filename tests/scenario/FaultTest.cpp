// Faults from outside the game: the process killed in the middle of a save, a disk that fills up,
// a remote service that takes the connection and never answers, broken resource files; and a game
// that is paused or sent to the background, which must stop drawing.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "RoundFixture.h"
#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/json/JsonBinary.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RendererSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "services/RemoteConfig.h"
#include "services/Storage.h"

namespace fs = std::filesystem;
using Quorvane::Storage;
using Quorvane::Engine::JsonBinary;
using Quorvane::Engine::Log;
using Quorvane::Engine::LogLevel;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The score held by a store file, or -1 when the file is not a whole store.
int StoredScore(const fs::path& p) {
    if (!fs::exists(p)) return -1;
    auto decoded = JsonBinary::Decode(std::string_view(ReadAll(p)));
    if (!decoded || !decoded.node.IsObject()) return -1;
    return decoded.node["score"].AsInt();
}

std::vector<std::string> Problems() {
    std::vector<std::string> out;
    for (const auto& e : Log::Entries())
        if (e.level != LogLevel::Info) out.push_back(e.text);
    return out;
}

// ---- the store under a kill and a full disk ----

class StoreFaults : public QuorvaneTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Resource("Database/ranks.json", R"({"novice": {"name": "Novice", "points": 0}})");
    }
    void TearDown() override {
        Storage::beforeReplace = nullptr;
        EngineTest::TearDown();
    }
    fs::path File() const { return mData / "store.dat"; }
    // A new run over the same folder: the store is loaded from the file again.
    void Restart() {
        engine.reset();
        Start();
    }

    // A writer in a process of its own that saves the store over and over, adding one point each
    // time. It writes one byte to `ready` after its first whole save. With `stopBeforeRename` it
    // stops in its second save once the new file is written and flushed, says so on `ready`, and
    // waits there to be killed.
    pid_t SpawnWriter(int ready, bool stopBeforeRename) {
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        // The child: no return into the test runner, whatever happens.
        Storage& s = Storage::Instance();
        s.AddScore(1);
        const char one = 1;
        if (::write(ready, &one, 1) != 1) ::_exit(3);
        if (stopBeforeRename) {
            Storage::beforeReplace = [ready](const fs::path&) {
                const char two = 2;
                if (::write(ready, &two, 1) != 1) ::_exit(3);
                for (;;) ::pause();
                return true;
            };
        }
        for (;;) s.AddScore(1);
    }
    static void Kill(pid_t pid) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    static char ReadByte(int fd) {
        char c = 0;
        return ::read(fd, &c, 1) == 1 ? c : 0;
    }
};

// Stopped for good between the flush of the new file and the rename: the next run has the last
// whole save, and its own first save takes the place of the stranded new file.
TEST_F(StoreFaults, KilledBetweenWritingTheNewFileAndTheRenameTheNextRunHasTheLastSave) {
    Start();
    Storage::Instance().AddScore(40);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t writer = SpawnWriter(pipeFds[1], true);
    ::close(pipeFds[1]);  // only the writer's end is left: a writer that dies early reads as 0
    ASSERT_GT(writer, 0);
    EXPECT_EQ(ReadByte(pipeFds[0]), 1);
    EXPECT_EQ(ReadByte(pipeFds[0]), 2);  // in its second save, before the rename
    Kill(writer);
    ::close(pipeFds[0]);

    EXPECT_EQ(StoredScore(File()), 41);
    EXPECT_EQ(StoredScore(Storage::Instance().TempFileName()), 42);  // written whole, never put in place

    Restart();
    Log::Clear();
    EXPECT_EQ(Storage::Instance().Score(), 41);
    Storage::Instance().AddScore(1);
    EXPECT_TRUE(Problems().empty());
    EXPECT_EQ(StoredScore(File()), 42);
    EXPECT_FALSE(fs::exists(Storage::Instance().TempFileName()));
}

// Killed at random moments of a run that saves all the time (inside the write, the flush, the
// rename): every next run finds a whole store, never less than it found the time before, and
// saves on from there.
TEST_F(StoreFaults, KilledAtAnyMomentOfASaveTheNextRunFindsAWholeStore) {
    Start();
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> micros(0, 4000);
    int last = 0;
    for (int kill = 0; kill < 25; ++kill) {
        SCOPED_TRACE(kill);
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t writer = SpawnWriter(pipeFds[1], false);
        ::close(pipeFds[1]);
        ASSERT_GT(writer, 0);
        ASSERT_EQ(ReadByte(pipeFds[0]), 1);
        std::this_thread::sleep_for(std::chrono::microseconds(micros(rng)));
        Kill(writer);
        ::close(pipeFds[0]);

        const int found = StoredScore(File());
        ASSERT_GT(found, last) << "the store file is not whole, or lost saves";
        Restart();
        Log::Clear();
        ASSERT_EQ(Storage::Instance().Score(), found);
        Storage::Instance().AddScore(1);
        ASSERT_TRUE(Problems().empty());
        last = found + 1;
        ASSERT_EQ(StoredScore(File()), last);
    }
}

// A disk with no room (a write that fails at once) and a disk that fills up inside the write (a
// short write, then a failure): each is an error line, the file on disk stays as it was, the
// running game keeps the change, and the next save that can be made writes everything.
TEST_F(StoreFaults, AWriteThatStopsHalfWayKeepsTheOldFileAndTheChangeAndLogsAnError) {
    Start();
    Storage& s = Storage::Instance();
    s.AddScore(40);
    s.SetTrainingShown(true);
    const std::string before = ReadAll(File());
    ASSERT_GT(before.size(), 10u);  // longer than the room left below
    s.AddScore(10);
    const std::string afterAdd = ReadAll(File());

    // Room for a few bytes only: the write stops half way.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 10;
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Log::Clear();
    s.SetScore(70);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(ReadAll(File()), afterAdd);
    ASSERT_EQ(Log::Entries().size(), 1u);
    EXPECT_EQ(Log::Entries()[0].level, LogLevel::Error);
    EXPECT_NE(Log::Entries()[0].text.find("File too large"), std::string::npos);
    EXPECT_FALSE(fs::exists(s.TempFileName()));

    // Room again: the next save holds every change made meanwhile.
    Log::Clear();
    s.Mute(true);
    s.Save();
    EXPECT_TRUE(Problems().empty());
    Restart();
    EXPECT_EQ(Storage::Instance().Score(), 70);
    EXPECT_TRUE(Storage::Instance().TrainingShown());
    EXPECT_TRUE(Storage::Instance().Mute());
}

// ---- the game with faults around it ----

// Takes connections and keeps them open, never reading or writing a byte.
class SilentServer {
public:
    SilentServer() {
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (mListen < 0 || ::bind(mListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(mListen, 8) != 0)
            return;
        socklen_t len = sizeof a;
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&a), &len);
        mPort = ntohs(a.sin_port);
        mThread = std::thread([this] {
            for (;;) {
                const int fd = ::accept(mListen, nullptr, nullptr);
                if (fd < 0) return;
                std::lock_guard lock(mMutex);
                mOpen.push_back(fd);
            }
        });
    }
    ~SilentServer() {
        ::shutdown(mListen, SHUT_RDWR);
        if (mThread.joinable()) mThread.join();
        ::close(mListen);
        for (int fd : mOpen) ::close(fd);
    }
    bool ok() const { return mPort != 0; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort); }
    size_t accepted() {
        std::lock_guard lock(mMutex);
        return mOpen.size();
    }
    // Whether the client of the last connection taken still holds it: a fetch closes its
    // connection when it ends, whatever ends it.
    bool LastHeldByClient() {
        std::lock_guard lock(mMutex);
        if (mOpen.empty()) return false;
        pollfd p{mOpen.back(), POLLRDHUP, 0};
        return ::poll(&p, 1, 0) == 0;
    }

private:
    int mListen = -1;
    int mPort = 0;
    std::thread mThread;
    std::mutex mMutex;
    std::vector<int> mOpen;
};

class GameFaults : public QuorvaneTest::RoundTest {
protected:
    void TearDown() override {
        RoundTest::TearDown();
        std::error_code ec;
        if (!mResources.empty()) fs::remove_all(mResources, ec);
    }

    // The game from its start-up over a resource folder and a remote address, with a player who
    // has done the tutorial, so Play opens a round.
    void BootGame(const std::string& resources, const std::string& remoteUrl) {
        BootBare(7);  // a fresh store with the tutorial done
        engine.reset();
        Quorvane::Engine::EngineOptions o;
        o.headless = true;
        o.resourcesDir = resources;
        o.dataDir = mData.string();
        o.firstScene = "Loader";
        o.seed = 7;
        o.width = 1080;
        o.height = 1920;
        o.remoteConfigUrl = remoteUrl;
        Quorvane::InstallGame();
        engine = std::make_unique<EngineCore>(o);
        Log::Clear();
        engine->Boot();
    }

    // A copy of the game's resources to break.
    fs::path CopyResources() {
        mResources = QuorvaneTest::MakeTempDir("broken-res");
        fs::copy(QUORVANE_SOURCE_RESOURCES, mResources, fs::copy_options::recursive);
        return mResources;
    }

    int LoadsCompleted() const { return Log::Count("Loading complete"); }

    fs::path mResources;
};

// The service takes the request and says nothing. The intro comes at once, a round plays on the
// built-in values, the fetch gives up on its own and the round goes on; closing the game does not
// wait for the silent service.
TEST_F(GameFaults, AServiceThatAcceptsAndNeverAnswersLeavesTheGamePlayableOnDefaults) {
    SilentServer server;
    ASSERT_TRUE(server.ok());
    BootGame(QUORVANE_SOURCE_RESOURCES, server.Url());
    ASSERT_TRUE(ReachScene("Intro", 0.5));
    Click("Play Button");
    ASSERT_TRUE(ReachScene("Game", 5));
    PlayManager* round = AwaitRound();
    ASSERT_NE(round, nullptr);
    EXPECT_GE(round->TargetsNum(), 2);
    EXPECT_LE(round->TargetsNum(), Quorvane::RemoteConfig::GetMaxTargets());
    EXPECT_EQ(Quorvane::RemoteConfig::GetMaxTargets(), 4);
    EXPECT_TRUE(Miss());
    EXPECT_EQ(round->ThrowsDone(), 1);
    EXPECT_GE(server.accepted(), 1u);
    EXPECT_FALSE(Log::Contains("Remote Config request failed"));

    // The fetch's own time limit ends the wait; the round is still there and still plays.
    EXPECT_TRUE(WaitFor([] { return Log::Contains("Remote Config request failed"); }, 10));
    EXPECT_TRUE(InScene("Game"));
    EXPECT_EQ(Round(), round);
    EXPECT_TRUE(Miss());
    EXPECT_EQ(round->ThrowsDone(), 2);
    EXPECT_EQ(Quorvane::RemoteConfig::GetMaxTargets(), 4);

    // The next run closes while its fetch still waits on the service: the game is gone and the
    // fetch holds its connection yet, so closing did not wait for the fetch to give up.
    const size_t taken = server.accepted();
    BootGame(QUORVANE_SOURCE_RESOURCES, server.Url());
    ASSERT_TRUE(WaitFor([&] { return server.accepted() > taken; }));
    ASSERT_TRUE(server.LastHeldByClient());
    engine.reset();
    EXPECT_TRUE(server.LastHeldByClient());
}

struct BrokenFile {
    // What is left of a round: all of it, no fruit to throw, no holders to throw at.
    enum class Round { Plays, NoFruit, NoHolders };
    const char* name;
    std::vector<const char*> files;  // under resources/
    bool remove;                     // missing, or there with bytes no loader can read
    const char* named;               // how a log line names it
    Round round;
};
void PrintTo(const BrokenFile& c, std::ostream* os) { *os << c.name; }

class BrokenResources : public GameFaults, public ::testing::WithParamInterface<BrokenFile> {};

// A file the game needs is missing or unreadable. It is reported by name, at most once in a round
// however often the round asks for it, and the game goes on: two rounds load and play, the second
// one through the restart button.
TEST_P(BrokenResources, AreReportedOnceARoundAndTheGameGoesOn) {
    const BrokenFile& c = GetParam();
    const fs::path res = CopyResources();
    for (const char* f : c.files) {
        if (c.remove)
            ASSERT_TRUE(fs::remove(res / f)) << f;
        else
            std::ofstream(res / f, std::ios::binary | std::ios::trunc) << "\x89PNG, RIFF, OggS? none of them";
    }
    auto lines = [&] {
        int n = 0;
        for (const auto& text : Problems()) n += text.find(c.named) != std::string::npos;
        return n;
    };

    BootGame(res.string(), "");
    ASSERT_TRUE(ReachScene("Intro", 2));
    int reported = lines();
    Click("Play Button");
    for (int r = 1; r <= 2; ++r) {
        SCOPED_TRACE("round " + std::to_string(r));
        const int loads = LoadsCompleted();
        ASSERT_TRUE(RunUntil([&] { return LoadsCompleted() > loads && InScene("Game"); }, 10));
        if (c.round == BrokenFile::Round::NoHolders) {
            // Nothing to knock down: the round ends as failed after the judging wait, and the
            // panel's Next button goes on to the next round.
            ASSERT_TRUE(RunUntil([] { return Round() != nullptr; }, 2));
            EXPECT_EQ(Round()->TargetsNum(), 0);
            ASSERT_TRUE(RunUntil([] { return Round()->IsOver(); }, 5));
            Run(1);
            EXPECT_LE(lines() - reported, 1) << "reported more than once in a round";
            reported = lines();
            Click("Next Button");
            continue;
        } else {
            PlayManager* round = AwaitRound();
            ASSERT_NE(round, nullptr);
            Run(2);
            if (c.round == BrokenFile::Round::Plays) {
                EXPECT_TRUE(Miss());
                EXPECT_EQ(round->ThrowsDone(), 1);
            } else {
                EXPECT_FALSE(round->thrower()->IsCharged());
            }
        }
        Run(1);
        EXPECT_LE(lines() - reported, 1) << "reported more than once in a round";
        reported = lines();
        Click("Restart Button");
    }
    EXPECT_GE(reported, 1) << "never reported";
    for (const auto& text : Problems()) EXPECT_EQ(text.find("Exception"), std::string::npos) << text;
}

const char* kFruits[] = {"Prefabs/Fruits/apple.json", "Prefabs/Fruits/banana.json", "Prefabs/Fruits/orange.json",
                         "Prefabs/Fruits/pear.json", "Prefabs/Fruits/plum.json"};

constexpr auto Plays = BrokenFile::Round::Plays;
constexpr auto NoFruit = BrokenFile::Round::NoFruit;
constexpr auto NoHolders = BrokenFile::Round::NoHolders;

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenResources,
    ::testing::Values(
        BrokenFile{"AMissingClip", {"Audio/soundloop.ogg"}, true, "Audio/soundloop", Plays},
        BrokenFile{"ACorruptClip", {"Audio/soundloop.ogg"}, false, "soundloop.ogg", Plays},
        BrokenFile{"AMissingTexture", {"Images/Watermarks/wood.png"}, true, "Watermarks/wood", Plays},
        BrokenFile{"ACorruptTexture", {"Images/Watermarks/wood.png"}, false, "Watermarks/wood", Plays},
        BrokenFile{"ACorruptSprite", {"Images/UI/speaker.png"}, false, "UI/speaker", Plays},
        BrokenFile{
            "MissingFruitTemplates", {std::begin(kFruits), std::end(kFruits)}, true, "doesn't have a prefab", NoFruit},
        BrokenFile{
            "CorruptFruitTemplates", {std::begin(kFruits), std::end(kFruits)}, false, "Prefabs/Fruits/", NoFruit},
        // Every holder of the round asks for the rank's holder template.
        BrokenFile{"ACorruptHolderTemplate", {"Prefabs/Holders/wood.json"}, false, "Holders/wood", NoHolders}),
    [](const ::testing::TestParamInfo<BrokenFile>& info) { return std::string(info.param.name); });

// ---- a game that waits ----

class PausedDrawing : public QuorvaneTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    void StartDrawn(const std::string& scene, const std::string& screenshot = {}, float at = 0) {
        Quorvane::Engine::EngineOptions o = DrawnOptions(scene, 360, 640);
        o.resourcesDir = QUORVANE_SOURCE_RESOURCES;
        o.screenshotPath = screenshot;
        o.screenshotAt = at;
        engine = std::make_unique<Quorvane::Engine::EngineCore>(o);
        renderer = engine->GetSystem<Quorvane::Engine::RendererSystem>();
        ASSERT_TRUE(renderer && renderer->drawing()) << Quorvane::Engine::RendererSystem::startupFailure();
        engine->Boot();
    }
    // Frames drawn over the next n frames.
    int DrawnOver(int n) {
        const int before = renderer->framesDrawn();
        Frames(n);
        return renderer->framesDrawn() - before;
    }
    Quorvane::Engine::RendererSystem* renderer = nullptr;

    // Whether the last frame drawn has a mesh at p.
    bool DrawnAt(const Quorvane::Engine::Vector3& p) const {
        auto* renderer = engine->GetSystem<Quorvane::Engine::RendererSystem>();
        for (const auto& item : renderer->lastFrame().opaque)
            if (glm::distance(Quorvane::Engine::Vector3(item.model[3]), p) < 1e-4f) return true;
        return false;
    }
};

// Paused by its owner or by the app going to the background, the game keeps its last picture and
// draws nothing more (drawing is what costs while it waits); back, it draws the scene as it is now.
TEST_F(PausedDrawing, APausedOrBackgroundedGameDrawsNothingUntilItComesBack) {
    ASSERT_NO_FATAL_FAILURE(StartDrawn("RenderTest"));
    Frames(2);
    auto* ball = Quorvane::Engine::GameObject::Find("Ball");
    ASSERT_NE(ball, nullptr);
    auto at = ball->transform().position();
    ASSERT_TRUE(DrawnAt(at));

    engine->SetPaused(true);
    const auto before = at;
    at.x += 1;
    ball->transform().position(at);
    Frames(3);
    EXPECT_TRUE(DrawnAt(before));
    EXPECT_FALSE(DrawnAt(at));
    engine->SetPaused(false);
    Frames(1);
    EXPECT_TRUE(DrawnAt(at));

    SDL_Event e{};
    e.type = SDL_APP_DIDENTERBACKGROUND;
    SDL_PushEvent(&e);
    Frames(1);
    EXPECT_TRUE(engine->paused());
    const auto shown = at;
    at.x += 1;
    ball->transform().position(at);
    Frames(2);
    EXPECT_TRUE(DrawnAt(shown));
    e.type = SDL_APP_DIDENTERFOREGROUND;
    SDL_PushEvent(&e);
    Frames(2);
    EXPECT_FALSE(engine->paused());
    EXPECT_TRUE(DrawnAt(at));
}

// A still screen is drawn once and then left as it is; anything that changes the picture, or the
// window system losing it, draws again.
TEST_F(PausedDrawing, AStillScreenIsNotDrawnAgainUntilItsPictureChanges) {
    ASSERT_NO_FATAL_FAILURE(StartDrawn("UiTest"));
    Frames(3);
    EXPECT_EQ(DrawnOver(10), 0);

    auto* title = Quorvane::Engine::GameObject::Find("Title");
    ASSERT_NE(title, nullptr);
    auto* label = title->GetComponent<Quorvane::Engine::Label>();
    ASSERT_NE(label, nullptr);
    label->text("Another title");  // same quad, new pixels
    EXPECT_EQ(DrawnOver(3), 1);

    auto* body = Quorvane::Engine::GameObject::Find("Body");
    ASSERT_NE(body, nullptr);
    body->SetActive(false);
    EXPECT_EQ(DrawnOver(3), 1);

    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&e);
    EXPECT_EQ(DrawnOver(3), 1);
    EXPECT_EQ(DrawnOver(3), 0);
}

TEST_F(PausedDrawing, AStillSceneRedrawsWhenAnObjectMovesOrItsMaterialChanges) {
    ASSERT_NO_FATAL_FAILURE(StartDrawn("RenderTest"));
    Frames(3);
    EXPECT_EQ(DrawnOver(5), 0);
    auto* ball = Quorvane::Engine::GameObject::Find("Ball");
    ASSERT_NE(ball, nullptr);
    ball->transform().position(ball->transform().position() + Quorvane::Engine::Vector3(0, 0.01f, 0));
    EXPECT_EQ(DrawnOver(3), 1);
    ball->GetComponent<Quorvane::Engine::MeshRenderer>()->material().color.r *= 0.5f;
    EXPECT_EQ(DrawnOver(3), 1);
}

// An interface that changes over a scene that stands still draws the interface again, not the
// scene; the scene is drawn again as soon as something in it moves.
TEST_F(PausedDrawing, AMovingInterfaceOverAStillSceneDrawsOnlyTheInterface) {
    ASSERT_NO_FATAL_FAILURE(StartDrawn("UiTest"));
    Frames(3);
    auto* title = Quorvane::Engine::GameObject::Find("Title");
    ASSERT_NE(title, nullptr);
    auto* label = title->GetComponent<Quorvane::Engine::Label>();
    ASSERT_NE(label, nullptr);
    const int scenes = renderer->scenesDrawn();
    for (int i = 0; i < 5; ++i) {
        label->text("Title " + std::to_string(i));
        EXPECT_EQ(DrawnOver(1), 1);
    }
    EXPECT_EQ(renderer->scenesDrawn(), scenes);
    auto* camera = Quorvane::Engine::GameObject::Find("Main Camera");
    ASSERT_NE(camera, nullptr);
    camera->transform().position(camera->transform().position() + Quorvane::Engine::Vector3(0, 0.1f, 0));
    EXPECT_EQ(DrawnOver(1), 1);
    EXPECT_EQ(renderer->scenesDrawn(), scenes + 1);
}

// Over a still scene, an interface that creeps by a fraction of a pixel a frame (a title that
// breathes) is drawn again once its move since it was last drawn adds up to a pixel.
TEST_F(PausedDrawing, AnInterfaceMovingByLessThanAPixelIsDrawnOnceTheMoveAddsUp) {
    ASSERT_NO_FATAL_FAILURE(StartDrawn("UiTest"));
    Frames(3);
    auto* track = Quorvane::Engine::GameObject::Find("ProgressTrack");
    ASSERT_NE(track, nullptr);
    auto* rect = track->GetComponent<Quorvane::Engine::RectTransform>();
    ASSERT_NE(rect, nullptr);
    const float start = rect->anchoredPosition.x;
    int drawn = 0, frames = 0;
    for (; frames < 200 && drawn == 0; ++frames) {
        rect->anchoredPosition.x += 0.05f;
        drawn += DrawnOver(1);
    }
    EXPECT_EQ(drawn, 1);
    EXPECT_GT(frames, 2) << "drawn again for a move of less than a pixel";
    EXPECT_LT(frames, 200) << "a move that adds up past a pixel was never drawn";
    const float moved = rect->anchoredPosition.x - start;
    // Still from here on: nothing is drawn, however long it stands.
    EXPECT_EQ(DrawnOver(5), 0);
    // Moving on as slowly, it is drawn about as often again: the count starts where it was drawn.
    drawn = 0;
    for (int i = 0; i < frames; ++i) {
        rect->anchoredPosition.x += 0.05f;
        drawn += DrawnOver(1);
    }
    EXPECT_EQ(drawn, 1) << "after a move of " << moved << " units";
    // Any change of its pixels other than a move is drawn at once.
    track->GetComponent<Quorvane::Engine::Image>()->color({1, 0, 0, 1});
    EXPECT_EQ(DrawnOver(1), 1);
}

TEST(InterfaceChanges, AMoveIsCountedFromWhereTheScreenLastShowedTheBatch) {
    using Key = Quorvane::Engine::RendererSystem::UiBatchKey;
    using Quorvane::Engine::PixelRect;
    using Quorvane::Engine::RendererSystem;
    auto key = [](float x, uint8_t colour, PixelRect at) { return Key{{colour}, {{x, 10.f}, {x + 5, 20.f}}, at}; };
    const PixelRect a{0, 0, 10, 10}, far{100, 100, 10, 10};
    std::vector<PixelRect> parts;
    struct Case {
        const char* what;
        Key shown, now;
        float least;
        bool changed;
    } cases[] = {
        {"moved less than the least", key(0, 1, a), key(0.6f, 1, a), 1, false},
        {"moved the least", key(0, 1, a), key(1, 1, a), 1, true},
        {"moved at all, nothing allowed", key(0, 1, a), key(0.01f, 1, a), 0, true},
        {"same place, other colour", key(0, 1, a), key(0, 2, a), 1, true},
        {"the same", key(3, 1, a), key(3, 1, a), 0, false},
    };
    for (const Case& c : cases) {
        RendererSystem::UiChanged({c.shown}, {c.now}, c.least, parts);
        EXPECT_EQ(!parts.empty(), c.changed) << c.what;
    }
    // Two batches: one drawn again (it reaches into the part), one left as the screen shows it, so
    // its next small move adds to this one.
    std::vector<Key> shown{key(0, 1, a), key(0, 1, far)};
    const std::vector<Key> now{key(0.6f, 1, a), key(0.6f, 1, far)};
    RendererSystem::UiShown(shown, now, {PixelRect{5, 5, 2, 2}});
    EXPECT_EQ(shown[0].positions, now[0].positions);
    EXPECT_EQ(shown[1].positions[0].x, 0.f);
    RendererSystem::UiChanged(shown, {key(0.6f, 1, a), key(1.2f, 1, far)}, 1, parts);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0], far);
}

// A screenshot asked for later than the picture last changed still finds that picture drawn.
TEST_F(PausedDrawing, AScreenshotOfAStillScreenIsTaken) {
    const auto shot = mData / "still.png";
    ASSERT_NO_FATAL_FAILURE(StartDrawn("RenderTest", shot.string(), 1.0f));
    for (int i = 0; i < 60 && !renderer->screenshotWritten(); ++i) Frames(1);
    ASSERT_TRUE(renderer->screenshotWritten());
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    EXPECT_LT(renderer->framesDrawn(), 5);
}

}  // namespace
