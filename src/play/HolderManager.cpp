#include "play/HolderManager.h"

#include <string>

#include "data/Randomiser.h"
#include "data/Rank.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "play/TargetManager.h"
#include "ui/Helper.h"

namespace Quorvane {

QV_REGISTER_COMPONENT(HolderManager, QV_METHOD(HolderManager, OnInstantiated));

void HolderManager::Serialize(Engine::Archive& a) {
    if (a.IsReading()) return;
    bool down = static_cast<bool>(downed);
    a.Field("downed", down);
}

using Engine::Log;
using Engine::Vector3;

namespace {
// The engine's vector equality: within 0.00001 of each other.
bool IsOrigin(const Vector3& p) { return glm::dot(p, p) < 1e-10f; }

// A holder model has two forms: "Stand" reaches into the ground, "Hover" floats on a base of its
// own over its shadow. A levitating holder shows the hover form from the start, so it rises as
// what it is.
void ShowForm(Engine::GameObject& holder, bool hover) {
    Engine::Transform* stand = holder.transform().Find("Stand");
    Engine::Transform* floating = holder.transform().Find("Hover");
    if (!stand || !floating) {
        if (hover) Log::Warning("Holder \"" + holder.name() + "\" has no hover form; it levitates standing");
        return;
    }
    stand->gameObject().SetActive(!hover);
    floating->gameObject().SetActive(hover);
}
}  // namespace

HolderManager* HolderManager::Initialize(const Fruit& f, bool l, std::optional<Vector3> p) {
    const Rank rank = Rank::My();
    const auto model = rank.HolderTemplate();

    const Vector3 position = p ? *p : GetRandomPosition();
    if (IsOrigin(position)) {
        Log::Error("Could not find random position for holder");
        return nullptr;
    }
    const float yaw = Engine::Random::Range(0.f, 360.f);

    if (!model) {
        Log::Error("Rank " + rank.Key().value_or(rank.AskedKey()) + " has no holder model");
        return nullptr;
    }
    Engine::GameObject* go = Engine::EngineCore::Current().Instantiate(
        *model, position, Engine::Euler(0, yaw, 0), nullptr, "holder of rank " + rank.Key().value_or("?"));
    if (!go) return nullptr;  // the engine has logged why
    auto* holder = go->AddComponent<HolderManager>();
    ShowForm(*go, l);

    // Its own material instance, so the shared model keeps its colour. The first renderer is the
    // column of the form shown.
    if (auto* renderer = go->GetComponentInChildren<Engine::MeshRenderer>())
        renderer->material().color = f.HolderColor();
    else
        Log::Warning("Holder \"" + go->name() + "\" has nothing drawn to colour");

    holder->fruit = f;
    holder->levitate = l;
    holder->target = Target::Random();
    return holder;
}

bool HolderManager::IsFreeSpot(const Vector3& candidate) {
    // Every holder counts, standing or already downed, until its object is gone.
    for (HolderManager* other : Engine::FindObjectsOfType<HolderManager>())
        if (Helper::PlainDistance(candidate, other->transform().position()) < kMinSpacing) return false;
    return true;
}

Vector3 HolderManager::GetRandomPosition() {
    for (int attempt = 0; attempt < kPlacementAttempts; ++attempt) {
        const Vector3 candidate = Randomiser::GenerateRandomPointInRange(kAreaFrom, kAreaTo);
        if (IsFreeSpot(candidate)) return candidate;
    }
    return {0, 0, 0};
}

Engine::Animator* HolderManager::HolderAnimator() {
    if (!mAnimatorLookedUp) {
        mAnimatorLookedUp = true;
        mAnimator = Engine::Ref<Engine::Animator>(GetComponent<Engine::Animator>());
        if (!mAnimator) Log::Warning("Holder \"" + gameObject().name() + "\" has no animation controller");
    }
    return mAnimator.get();
}

void HolderManager::OnInstantiated() {
    // The model calls this once it has risen; a second call would put a second target on top.
    if (mAppeared) return;
    mAppeared = true;

    const int levType = levitate ? 1 + Randomiser::GenerateRandomNumber(3, false) : 0;
    if (auto* animator = HolderAnimator()) animator->SetInteger("levType", levType);
    Log::Info("Holder instantiated. Levitation: " + std::to_string(levType));

    TargetManager* placed = TargetManager::Initialize(target, *this);
    targetManager = Engine::Ref<TargetManager>(placed);
    if (!placed) return;
    placed->onDown = [self = Engine::Ref<HolderManager>(this)] {
        if (self) self->OnTargetDown();
    };
}

void HolderManager::OnTargetDown() {
    if (auto* animator = HolderAnimator()) animator->SetTrigger("out");
    downed = true;
    if (onDown) onDown(target);
    StartCoroutine(RemoveWithDelay());
}

Engine::Routine HolderManager::RemoveWithDelay() {
    co_await Engine::WaitForSeconds{kRemoveDelay};
    Engine::Destroy(gameObject());
}

}  // namespace Quorvane
