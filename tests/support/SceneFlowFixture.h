#pragma once
// The whole game, headless: the real resources, a temporary data folder, the game's start-up hook
// installed, and a loopback remote-configuration server for the cases that need an answer.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "core/Game.h"
#include "platform/base/Application.h"
#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneManager.h"

namespace QuorvaneTest {

// Answers GET /config/<environment> with a fixed body, or holds every request until it stops.
class LoopbackConfigServer {
public:
    LoopbackConfigServer() {
        mServer.Get(R"(/.*)", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mMutex);
            if (mHold) {
                mWake.wait(lock, [this] { return mStopping; });
                res.status = 503;
                return;
            }
            res.set_content(mBody, "application/json");
        });
        mPort = mServer.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!mServer.is_running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackConfigServer() {
        {
            std::lock_guard lock(mMutex);
            mStopping = true;
        }
        mWake.notify_all();
        mServer.stop();
        if (mThread.joinable()) mThread.join();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort); }
    void Answer(const std::string& body) {
        std::lock_guard lock(mMutex);
        mBody = body;
        mHold = false;
    }
    void Hold() {
        std::lock_guard lock(mMutex);
        mHold = true;
    }

private:
    httplib::Server mServer;
    std::thread mThread;
    int mPort = 0;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::string mBody = "{}";
    bool mHold = false, mStopping = false;
};

class GameRun : public ::testing::Test {
protected:
    using EngineCore = Quorvane::Engine::EngineCore;
    using SceneManager = Quorvane::Engine::SceneManager;

    void SetUp() override {
        Quorvane::Engine::Log::SetConsole(false);
        Quorvane::Engine::Log::Clear();
        mData = MakeTempDir("game-data");
        mLanguage = Quorvane::Engine::Application::systemLanguage();
        Quorvane::Engine::Application::systemLanguage(Quorvane::Engine::SystemLanguage::English);
    }
    void TearDown() override {
        engine.reset();
        EngineCore::SetInitHook(nullptr);  // other suites boot engines without the game
        Quorvane::Engine::ScriptedInput::Clear();
        Quorvane::Engine::Resources::SetRoot({});
        Quorvane::Engine::Application::systemLanguage(mLanguage);
        std::error_code ec;
        std::filesystem::remove_all(mData, ec);
    }

    // A new run of the game over the same data folder. The log is cleared just before start-up,
    // so its first line is the first thing the game itself writes.
    EngineCore& Boot(const std::string& firstScene = "Loader", const std::string& remoteUrl = {}) {
        engine.reset();
        Quorvane::Engine::EngineOptions o = QuorvaneTest::HeadlessGameOptions(mData, firstScene, 7);
        o.width = width;
        o.height = height;
        o.device = device;
        if (drawn) {
            o.headless = false;
            o.offscreen = true;
            o.simulatedClock = true;
        }
        o.remoteConfigUrl = remoteUrl;
        Quorvane::InstallGame();
        engine = std::make_unique<EngineCore>(o);
        Quorvane::Engine::Log::Clear();
        engine->Boot();
        return *engine;
    }

    // Frames until `done` holds, for at most `seconds` of game time; true when it held.
    bool RunUntil(const std::function<bool()>& done, double seconds = 5) {
        const double until = engine->unscaledTime() + seconds;
        while (!done()) {
            if (engine->unscaledTime() >= until) return false;
            engine->Frame();
        }
        return true;
    }
    // Frames for `seconds` of game time (the simulated clock runs 1/30 s a frame).
    void Run(double seconds) {
        const double until = engine->unscaledTime() + seconds - 1e-6;
        while (engine->unscaledTime() < until) engine->Frame();
    }
    // Frames until `done` holds, bounded by wall time: for answers from the loopback server.
    bool WaitFor(const std::function<bool()>& done, double wallSeconds = 8) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            engine->Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    bool InScene(const std::string& name) const { return SceneManager::ActiveSceneName() == name; }
    bool ReachScene(const std::string& name, double seconds = 5) {
        return RunUntil([&] { return InScene(name); }, seconds);
    }

    // A click on the named UI object through the scripted input, as a player's press and release,
    // a second from now: the screens' buttons pop in after they appear.
    void Click(const std::string& objectName) {
        const double at = engine->unscaledTime() + 1;
        ASSERT_TRUE(Quorvane::Engine::ScriptedInput::Load(std::to_string(at) + " click " + objectName, "test"));
    }

    // Index of the first log line equal to text, or -1.
    static int LineIndex(const std::string& text) {
        const auto lines = Quorvane::Engine::Log::Lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == text) return static_cast<int>(i);
        return -1;
    }

    Quorvane::Engine::DeviceType device = Quorvane::Engine::DeviceType::Desktop;
    // A run that draws, offscreen, at this size (SDL_VIDEODRIVER=offscreen set by the caller).
    bool drawn = false;
    int width = 1080, height = 1920;
    std::unique_ptr<EngineCore> engine;
    std::filesystem::path mData;
    Quorvane::Engine::SystemLanguage mLanguage = Quorvane::Engine::SystemLanguage::English;
};

}  // namespace QuorvaneTest
