#pragma once
// One holder: a pedestal of the player's rank, coloured for the round's fruit, at a free random
// spot of the play area. Once its model has risen into place it gets a target on top; when that
// target has fallen it tells its owner and removes itself a second later.
#include <functional>
#include <memory>
#include <optional>

#include "data/Fruit.h"
#include "data/Target.h"
#include "platform/anim/Animator.h"
#include "platform/base/Math.h"
#include "platform/base/Object.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Quorvane {

class TargetManager;

class HolderManager : public Engine::Behaviour {
public:
    // The play area the holders are spread over, and how far apart they stand in the ground plane.
    static constexpr Engine::Vector3 kAreaFrom{-1, 1, -3.5f};
    static constexpr Engine::Vector3 kAreaTo{1, 2, -0.5f};
    static constexpr float kMinSpacing = 0.7f;
    static constexpr int kPlacementAttempts = 100;
    static constexpr float kRemoveDelay = 1.f;  // seconds of game time from the fall to the removal

    // A flag whose copies share one value. The owner keeps a copy of `downed` for the whole round,
    // and it stays readable after the holder's object has been removed.
    class Flag {
    public:
        explicit operator bool() const { return *mValue; }
        Flag& operator=(bool value) {
            *mValue = value;
            return *this;
        }

    private:
        std::shared_ptr<bool> mValue = std::make_shared<bool>(false);
    };

    // How an owner keeps a holder: the behaviour while its object exists, and its down flag.
    struct Entry {
        Engine::Ref<HolderManager> holder;
        Flag downed;
    };

    // A new holder of the current rank's model, coloured with f's holder colour, at p or at a free
    // random spot; its target is chosen now and placed once the model has risen. None when no
    // spot was found (or p is the origin), or when the rank has no holder model.
    static HolderManager* Initialize(const Fruit& f, bool l, std::optional<Engine::Vector3> p = std::nullopt);

    // Whether a holder at candidate would stand at least kMinSpacing, in the ground plane, from
    // every holder in the scene.
    static bool IsFreeSpot(const Engine::Vector3& candidate);

    // Nothing is read from scene data; the dump shows whether the target is down ("downed").
    void Serialize(Engine::Archive& a) override;

    // Called by the holder's model when it has risen into place (an animation event).
    void OnInstantiated();
    int GetTargetRate() const { return target.Rate(); }
    Entry entry() { return {Engine::Ref<HolderManager>(this), downed}; }

    Fruit fruit;
    bool levitate = false;
    Target target;
    Engine::Ref<TargetManager> targetManager;
    Flag downed;
    std::function<void(const Target&)> onDown;  // a single handler, set by assignment

private:
    static Engine::Vector3 GetRandomPosition();
    Engine::Animator* HolderAnimator();
    void OnTargetDown();
    Engine::Routine RemoveWithDelay();

    Engine::Ref<Engine::Animator> mAnimator;
    bool mAnimatorLookedUp = false;
    bool mAppeared = false;
};

}  // namespace Quorvane
