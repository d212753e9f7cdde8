#pragma once
// The round's world without the round, for measuring throws: the "Game" scene's camera and ground
// in a headless engine at the phone's 1080 x 1920, a thrower, the throw input (touches, as on a
// phone) and one holder at a time, with its target, wherever it is asked for. The throw bench and
// the reach test throw the real fruits in it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Math.h"
#include "platform/base/Object.h"
#include "play/HolderManager.h"

namespace Quorvane::Engine {
class EngineCore;
class GameObject;
}  // namespace Quorvane::Engine

namespace Quorvane {

class Thrower;

class ThrowRange {
public:
    static constexpr int kWidth = 1080, kHeight = 1920;

    // A holder standing with its target on top.
    struct Placed {
        Engine::Vector3 middle{0, 0, 0};  // of the target, as drawn
        Engine::Vector2 onScreen{0, 0};   // that middle on the screen, in pixels from the bottom left
        HolderManager::Flag downed;       // the holder's; set when the target has fallen
    };

    // An engine on the game's resources (or those in `resources`), with randomness from `seed`.
    explicit ThrowRange(const std::string& resources = {}, uint64_t seed = 1);
    ~ThrowRange();
    ThrowRange(const ThrowRange&) = delete;
    ThrowRange& operator=(const ThrowRange&) = delete;

    // Brings in the camera and the ground of the "Game" scene as its file has them; false when
    // they are not there.
    bool BuildWorld();
    // The fruit the thrower charges from now on; false when the data has no such fruit.
    bool Use(const std::string& fruit);
    // The charged fruit's point on the screen and its body's mass (charging one if needed).
    Engine::Vector2 FruitOnScreen();
    float FruitMass();

    // A holder of the first rank at `at`, without levitation, carrying a `target`, once it has risen
    // and the target has settled on it.
    std::optional<Placed> PlaceHolder(const Engine::Vector3& at, const std::string& target);

    // A swipe through the throw input from one screen point to another; true when the holder's
    // target is down within a few seconds of the throw.
    bool SwipeKnocksDown(const Engine::Vector2& from, const Engine::Vector2& to, const HolderManager::Flag& downed);
    // A throw at the heading and strength, straight from the thrower; likewise.
    bool ThrowKnocksDown(float heading, float strength, const HolderManager::Flag& downed);
    // How high the fruit thrown at the heading and strength is when it has come as far as `point`
    // in the ground plane, flying alone; none when it comes down before.
    std::optional<float> HeightOnReaching(const Engine::Vector3& point, float heading, float strength);

    // Takes away every fruit, holder and target, so the next throw flies alone.
    void Clear();

private:
    bool Charge();
    bool AwaitDown(const HolderManager::Flag& downed);

    std::filesystem::path mData;
    std::unique_ptr<Engine::EngineCore> mEngine;
    Engine::Ref<Thrower> mThrower;
};

}  // namespace Quorvane
