/*
 * Runs throws in a headless engine with a simulated clock, so a bench or test can ask whether a
 * throw downs a target or how high a fruit passes. The calls have an order: the constructor boots
 * the engine on a temporary data directory, BuildWorld brings in camera and ground, Use makes the
 * thrower, and only then can holders be placed and fruits thrown. Time moves only when a method
 * here runs a frame, and the waits are loops of frames with a limit. Each throw charges a fruit
 * first and gives up if none is charged.
 */
#include "throwbench/ThrowRange.h"

#include <unistd.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "data/Fruit.h"
#include "data/Target.h"
#include "platform/base/Resources.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneIO.h"
#include "play/TargetManager.h"
#include "play/ThrowManager.h"
#include "play/Throwable.h"
#include "play/Thrower.h"
#include "ui/Helper.h"

namespace Quorvane {

namespace fs = std::filesystem;
using Engine::GameObject;
using Engine::Vector2;
using Engine::Vector3;

namespace {

constexpr double kOutcomeSeconds = 3.0;  // from the throw to the verdict: ample for a far target to fall
constexpr int kMaxFrames = 150;          // five seconds: for a holder to rise, a fruit to fly

// Drops the depth of the projected point. The main camera is used without a check, so BuildWorld
// must have succeeded first.
Vector2 OnScreen(const Vector3& world) {
    const Vector3 p = Engine::Camera::main()->WorldToScreenPoint(world);
    return {p.x, p.y};
}

// A missing key, or an array without exactly three elements, gives the zero vector; a non-numeric
// element leaves just its own component at zero.
Vector3 Read(const nlohmann::json& o, const char* key) {
    Vector3 v{0, 0, 0};
    if (o.contains(key) && o[key].is_array() && o[key].size() == 3)
        for (int i = 0; i < 3; ++i)
            if (o[key][static_cast<size_t>(i)].is_number()) v[i] = o[key][static_cast<size_t>(i)].get<float>();
    return v;
}

}  // namespace

ThrowRange::ThrowRange(const std::string& resources, uint64_t seed) {
    static int runs = 0;
    // The process id keeps parallel processes apart, and the counter keeps apart several ranges
    // within one process.
    mData =
        fs::temp_directory_path() / ("quorvane-throwrange-" + std::to_string(getpid()) + "-" + std::to_string(++runs));
    fs::create_directories(mData);
    Engine::EngineOptions o;
    o.headless = true;
    o.simulatedClock = true;
    o.resourcesDir = resources;
    o.dataDir = mData.string();
    o.firstScene = "Empty";
    o.seed = seed;
    o.width = kWidth;
    o.height = kHeight;
    o.device = Engine::DeviceType::Handheld;
    // The hook, script and input state are static and outlive an engine, so leftovers from an
    // earlier range are dropped before this one boots.
    Engine::EngineCore::SetInitHook(nullptr);
    Engine::ScriptedInput::Clear();
    Engine::Input::Clear();
    mEngine = std::make_unique<Engine::EngineCore>(o);
    mEngine->Boot();
    mEngine->Frame();
}

ThrowRange::~ThrowRange() {
    // The engine goes before its data directory is removed. The error code keeps a failed removal
    // from throwing out of the destructor.
    mEngine.reset();
    Engine::ScriptedInput::Clear();
    Engine::Input::Clear();
    std::error_code ec;
    fs::remove_all(mData, ec);
}

bool ThrowRange::BuildWorld() {
    const auto file = Engine::SceneIO::Find("Game");
    const auto text = file ? Engine::Resources::ReadFile(*file) : std::nullopt;
    // With exceptions off, missing or malformed text parses to a discarded value, which fails the
    // is_object test below.
    const nlohmann::json scene = nlohmann::json::parse(text.value_or(""), nullptr, false);
    if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) return false;
    int found = 0;
    for (const auto& o : scene["objects"]) {
        const std::string name = o.is_object() ? o.value("name", "") : "";
        if (name != "Main Camera" && name != "Ground") continue;
        if (mEngine->Instantiate(o, Read(o, "position"), Engine::Euler(Read(o, "rotation")), nullptr, "scene \"Game\""))
            ++found;
    }
    mEngine->Frame();
    // Exactly two, so a scene with a duplicate of either object fails as well as one lacking it.
    return found == 2 && Engine::Camera::main();
}

bool ThrowRange::Use(const std::string& fruit) {
    // Tested first, so an unknown name leaves the current thrower and world untouched.
    if (!Fruit::Exists(fruit)) return false;
    Clear();
    if (mThrower) Engine::Destroy(mThrower->gameObject());
    mThrower = Engine::Ref<Thrower>(GameObject::Create("Thrower")->AddComponent<Thrower>());
    mThrower->fruit(Fruit::Get(fruit));
    mThrower->AutoRecharge(false);  // each throw here is charged by hand
    ThrowManager::Init(ThrowManager::Mode::Swipe);
    mEngine->Frame();
    return true;
}

Vector2 ThrowRange::FruitOnScreen() {
    if (!Charge()) return {0, 0};
    return OnScreen(mThrower->Charged->transform().position());
}

float ThrowRange::FruitMass() {
    if (!Charge()) return 0;
    auto* body = mThrower->Charged->Rigidbody();
    return body ? body->mass() : 0.f;
}

std::optional<ThrowRange::Placed> ThrowRange::PlaceHolder(const Vector3& at, const std::string& target) {
    if (!mThrower || !mThrower->fruit()) return std::nullopt;
    HolderManager* made = HolderManager::Initialize(*mThrower->fruit(), false, at);
    if (!made) return std::nullopt;
    made->target = Target::Get(target);
    Placed placed;
    placed.downed = made->downed;
    // Checked again after every frame, since the holder may be destroyed while frames run.
    Engine::Ref<HolderManager> holder(made);
    for (int frame = 0; frame < kMaxFrames; ++frame) {
        mEngine->Frame();
        if (holder && holder->targetManager && holder->targetManager->riding()) {
            placed.middle = Helper::DrawnMiddle(holder->targetManager->gameObject());
            placed.onScreen = OnScreen(placed.middle);
            return placed;
        }
    }
    return std::nullopt;
}

bool ThrowRange::SwipeKnocksDown(const Vector2& from, const Vector2& to, const HolderManager::Flag& downed) {
    if (!Charge()) return false;
    char line[160];
    // The swipe is stamped slightly ahead of the current unscaled time: at 2.0 s the line starts
    // with 2.0500.
    std::snprintf(line, sizeof line, "%.4f swipe %.2f %.2f %.2f %.2f 0.15", mEngine->unscaledTime() + 0.05, from.x,
                  from.y, to.x, to.y);
    Engine::ScriptedInput::Load(line, "throw range");
    for (int frame = 0; frame < 30 && mThrower->IsCharged(); ++frame) mEngine->Frame();
    if (mThrower->IsCharged()) return false;  // the swipe was not taken for a throw
    return AwaitDown(downed);
}

bool ThrowRange::ThrowKnocksDown(float heading, float strength, const HolderManager::Flag& downed) {
    if (!Charge()) return false;
    mThrower->OnThrow(heading, strength);
    return AwaitDown(downed);
}

std::optional<float> ThrowRange::HeightOnReaching(const Vector3& point, float heading, float strength) {
    if (!Charge()) return std::nullopt;
    Engine::Ref<Throwable> flying = mThrower->Charged;
    const Vector3 start = flying->transform().position();
    const Vector2 toPoint{point.x - start.x, point.z - start.z};
    const float distance = glm::length(toPoint);
    // A point straight above or below the start has no direction, so a fixed one avoids dividing
    // by zero.
    const Vector2 along = distance > 0 ? toPoint / distance : Vector2{0, 1};
    mThrower->OnThrow(heading, strength);
    Vector3 last = start;
    std::optional<float> height;
    for (int frame = 0; frame < kMaxFrames && flying; ++frame) {
        mEngine->Frame();
        const Vector3 now = flying->transform().position();
        const float a = glm::dot(Vector2(last.x - start.x, last.z - start.z), along);
        const float b = glm::dot(Vector2(now.x - start.x, now.z - start.z), along);
        if (b >= distance) {
            // Interpolates between the two frames around the crossing. With distance 10, a = 9.8
            // at height 1.2 and b = 10.2 at height 1.0, the result is 1.2 - 0.2 * 0.2 / 0.4 = 1.1.
            height = last.y + (now.y - last.y) * (distance - a) / std::max(1e-6f, b - a);
            break;
        }
        // Tested after the crossing, so a fruit that passes the point and drops below this level
        // in the same frame still yields a height.
        if (now.y < -1.f) break;
        last = now;
    }
    // This removes standing holders too, so they must be placed again before the next throw at a
    // target.
    Clear();
    return height;
}

void ThrowRange::Clear() {
    Engine::ScriptedInput::Clear();
    Engine::Input::Clear();
    for (auto* t : Engine::FindObjectsOfType<Throwable>()) Engine::Destroy(t->gameObject());
    for (auto* h : Engine::FindObjectsOfType<HolderManager>()) Engine::Destroy(h->gameObject());
    for (auto* t : Engine::FindObjectsOfType<TargetManager>()) Engine::Destroy(t->gameObject());
    // The charged fruit is among the throwables destroyed above, so the thrower must let go of it.
    if (mThrower) mThrower->Charged = nullptr;
    mEngine->Frame();
}

bool ThrowRange::Charge() {
    if (!mThrower) return false;
    mThrower->Recharge();
    return mThrower->IsCharged();
}

bool ThrowRange::AwaitDown(const HolderManager::Flag& downed) {
    // The deadline is in engine time, not wall time. A flag already set returns true without
    // running a frame.
    const double until = mEngine->time() + kOutcomeSeconds;
    while (!downed && mEngine->time() < until) mEngine->Frame();
    return static_cast<bool>(downed);
}

}  // namespace Quorvane
