#pragma once
// The behaviour of a target standing on a holder: it makes sure the target has a trigger volume,
// presses it lightly onto its holder every physics step, and reports once when the target has
// left the holder's colliders.
#include <functional>

#include "data/Target.h"
#include "platform/base/Object.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"

namespace Quorvane {

class HolderManager;

class TargetManager : public Engine::Behaviour {
public:
    static constexpr int kHolderLayer = 6;                     // the holders' colliders
    static constexpr Engine::Vector3 kPushDown{0, -0.01f, 0};  // continuous force, each physics step

    // A copy of the target's template, unrotated at the holder's position and not parented to the
    // holder, with a new TargetManager on it; none when the target has no template.
    static TargetManager* Initialize(const Target& t, const HolderManager& h);

    bool downed = false;
    std::function<void()> onDown;  // a single handler, set by assignment

    void Start() override;
    void FixedUpdate() override;
    void OnTriggerExit(Engine::Collider& other) override;

private:
    Engine::Rigidbody* Body();

    Engine::Ref<Engine::Rigidbody> mRigidbody;
    bool mBodyLookedUp = false;
};

}  // namespace Quorvane
