#pragma once
// A headless engine over a temporary resource and data folder, for tests.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/scene/Engine.h"

namespace QuorvaneTest {

inline std::filesystem::path MakeTempDir(const std::string& tag) {
    static std::mt19937_64 rng{std::random_device{}()};
    auto dir = std::filesystem::temp_directory_path() / ("quorvane-" + tag + "-" + std::to_string(rng()));
    std::filesystem::create_directories(dir);
    return dir;
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A headless run of the game's own resources, its progress kept in `data`.
inline Quorvane::Engine::EngineOptions HeadlessGameOptions(const std::filesystem::path& data, const std::string& scene,
                                                           std::optional<uint64_t> seed = std::nullopt) {
    Quorvane::Engine::EngineOptions o;
    o.headless = true;
    o.resourcesDir = QUORVANE_SOURCE_RESOURCES;
    o.dataDir = data.string();
    o.firstScene = scene;
    o.seed = seed;
    return o;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Quorvane::Engine::Log::SetConsole(false);
        Quorvane::Engine::Log::Clear();
        mRes = MakeTempDir("res");
        mData = MakeTempDir("data");
    }
    void TearDown() override {
        engine.reset();
        Quorvane::Engine::Resources::SetRoot({});
        std::error_code ec;
        std::filesystem::remove_all(mRes, ec);
        std::filesystem::remove_all(mData, ec);
    }
    // A headless engine on the game's own resources, in an empty scene, with a clean log.
    void StartOnGameResources(std::optional<uint64_t> seed = std::nullopt) {
        engine = std::make_unique<Quorvane::Engine::EngineCore>(HeadlessGameOptions(mData, "Empty", seed));
        engine->Boot();
        Quorvane::Engine::Log::Clear();
    }
    // A drawn run offscreen on the simulated clock, its progress in the temporary data folder
    // (SDL_VIDEODRIVER=offscreen set by the caller before the engine starts).
    Quorvane::Engine::EngineOptions DrawnOptions(const std::string& scene, int width, int height) const {
        Quorvane::Engine::EngineOptions o;
        o.headless = false;
        o.offscreen = true;
        o.simulatedClock = true;
        o.width = width;
        o.height = height;
        o.dataDir = mData.string();
        o.firstScene = scene;
        return o;
    }
    // Writes resources/Scenes/<name>.json under the temporary resource folder.
    void Scene(const std::string& name, const std::string& json) {
        WriteFile(mRes / "Scenes" / (name + ".json"), json);
    }
    void Resource(const std::string& rel, const std::string& text) { WriteFile(mRes / rel, text); }

    Quorvane::Engine::EngineCore& Start(const std::string& first = "Main") {
        Quorvane::Engine::EngineOptions o;
        o.headless = true;
        o.resourcesDir = mRes.string();
        o.dataDir = mData.string();
        o.firstScene = first;
        o.seed = 1;
        if (!std::filesystem::exists(mRes / "Scenes" / (first + ".json"))) Scene(first, R"({"objects": []})");
        engine = std::make_unique<Quorvane::Engine::EngineCore>(o);
        engine->Boot();
        return *engine;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame();
    }
    // Frames for `seconds` of unscaled time (the simulated clock runs 1/30 s a frame).
    void Seconds(double seconds) {
        double until = engine->unscaledTime() + seconds - 1e-6;
        while (engine->unscaledTime() < until) engine->Frame();
    }

    std::unique_ptr<Quorvane::Engine::EngineCore> engine;
    std::filesystem::path mRes, mData;
};

}  // namespace QuorvaneTest
