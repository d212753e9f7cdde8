#pragma once
// A headless engine on the game's own resources, without the game's start-up (so the first scene
// is the one asked for), at the phone's 1080 x 1920, plus helpers shared by the throwing tests.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "data/Fruit.h"
#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "play/IThrowHandler.h"
#include "play/Throwable.h"
#include "play/Thrower.h"

namespace QuorvaneTest {

// Hears every throw and hold the throw input broadcasts.
class HandlerLog : public Quorvane::Engine::Behaviour, public Quorvane::IThrowHandler {
public:
    struct Throw {
        float horizontal, speed;
    };
    std::vector<Throw> throws;
    int holds = 0;
    void OnThrow(float horizontal, float speed) override { throws.push_back({horizontal, speed}); }
    void OnHold() override { ++holds; }
};

class ThrowWorld : public ::testing::Test {
protected:
    using Vector2 = Quorvane::Engine::Vector2;
    using Vector3 = Quorvane::Engine::Vector3;

    void SetUp() override {
        Quorvane::Engine::Log::SetConsole(false);
        Quorvane::Engine::Log::Clear();
        Quorvane::Engine::EngineCore::SetInitHook(nullptr);
        mData = MakeTempDir("throw-data");
    }
    void TearDown() override {
        engine.reset();
        Quorvane::Engine::ScriptedInput::Clear();
        Quorvane::Engine::Input::Clear();
        Quorvane::Engine::Resources::SetRoot({});
        std::error_code ec;
        std::filesystem::remove_all(mData, ec);
    }

    Quorvane::Engine::EngineCore& Boot(const std::string& scene = "Empty",
                                       Quorvane::Engine::DeviceType device = Quorvane::Engine::DeviceType::Desktop) {
        engine.reset();
        Quorvane::Engine::Input::Clear();
        Quorvane::Engine::EngineOptions o = QuorvaneTest::HeadlessGameOptions(mData, scene, 11);
        o.width = 1080;
        o.height = 1920;
        o.device = device;
        engine = std::make_unique<Quorvane::Engine::EngineCore>(o);
        engine->Boot();
        engine->Frame();  // the scene's behaviours start
        Quorvane::Engine::Log::Clear();
        return *engine;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame();
    }
    // Frames for `seconds` of game time (1/30 s a frame).
    void Seconds(double seconds) {
        const double until = engine->time() + seconds - 1e-6;
        while (engine->time() < until) engine->Frame();
    }

    // A static box collider on its own object.
    Quorvane::Engine::GameObject* Block(const std::string& name, const Vector3& at, const Vector3& size, int layer) {
        auto* go = Quorvane::Engine::GameObject::Create(name);
        go->layer(layer);
        go->transform().position(at);
        go->AddComponent<Quorvane::Engine::BoxCollider>()->size(size);
        return go;
    }
    // Ground whose top is at y = 0.
    Quorvane::Engine::GameObject* Ground(int layer) { return Block("Ground", {0, -0.5f, 0}, {40, 1, 40}, layer); }

    // A fruit of the data made from its template, as the thrower or a magic effect makes it.
    Quorvane::Throwable* MakeFruit(const std::string& key, const Vector3& at, bool withRecord = true) {
        Quorvane::Fruit fruit = Quorvane::Fruit::Get(key);
        auto prefab = fruit.Template();
        if (!prefab) return nullptr;
        auto* go = engine->Instantiate(*prefab, at, Quorvane::Engine::Quaternion(1, 0, 0, 0), nullptr, key);
        auto* t = go ? go->GetComponent<Quorvane::Throwable>() : nullptr;
        if (t && withRecord) t->fruit(fruit);
        return t;
    }
    // A thrower on its own object, charging `key`.
    Quorvane::Thrower* MakeThrower(const std::string& key) {
        auto* go = Quorvane::Engine::GameObject::Create("Thrower");
        auto* thrower = go->AddComponent<Quorvane::Thrower>();
        thrower->fruit(Quorvane::Fruit::Get(key));
        return thrower;
    }

    std::vector<Quorvane::Throwable*> Fruits() { return Quorvane::Engine::FindObjectsOfType<Quorvane::Throwable>(); }

    std::unique_ptr<Quorvane::Engine::EngineCore> engine;
    std::filesystem::path mData;
};

}  // namespace QuorvaneTest
