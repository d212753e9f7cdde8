/*
 * Moves the veil's opacity through three phases: Cover and Reveal only set the phase, while Update
 * steps the alpha and passes it to Show, which puts it on the picture. A change of phase leaves
 * the alpha alone, so a new fade carries on from the opacity reached, without a jump.
 */
#include "core/SceneFade.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/base/Time.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"

namespace Quorvane {

QV_REGISTER_COMPONENT(SceneFade);

namespace {

// The dim behind the game's panels, at full strength.
const nlohmann::json kVeil = nlohmann::json::parse(R"({
    "name": "Veil", "layer": 5, "active": false,
    "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "CanvasGroup", "alpha": 0, "interactable": false, "blocksRaycasts": false},
        {"type": "Image", "color": [0.07, 0.04, 0.15, 1], "raycastTarget": false}
    ]
})");

}  // namespace

// Searches the engine on each call instead of keeping a static pointer, so none is left over from
// an earlier engine. Only Cover passes true; the other callers must cope with null.
SceneFade* SceneFade::Find(bool make) {
    if (!Engine::EngineCore::HasCurrent()) return nullptr;
    if (auto* fade = Engine::FindObjectOfType<SceneFade>()) return fade;
    if (!make) return nullptr;
    Engine::GameObject* go = Engine::GameObject::Create("Scene Fade");
    Engine::SceneManager::DontDestroyOnLoad(go);
    go->layer(5);
    go->AddComponent<Engine::Canvas>()->sortingOrder = kSortingOrder;
    auto* fade = go->AddComponent<SceneFade>();
    fade->mVeil = Engine::Ref<Engine::GameObject>(Engine::EngineCore::Current().Instantiate(
        kVeil, {0, 0, 0}, {1, 0, 0, 0}, &go->transform(), "the scene fade's veil"));
    return fade;
}

void SceneFade::Cover() {
    if (SceneFade* fade = Find(true)) fade->mPhase = Phase::Rising;
}

void SceneFade::Reveal() {
    if (SceneFade* fade = Find(false); fade && fade->mPhase != Phase::Clear) fade->mPhase = Phase::Clearing;
}

float SceneFade::Alpha() {
    const SceneFade* fade = Find(false);
    return fade ? fade->mAlpha : 0.f;
}

void SceneFade::Update() {
    const float dt = Engine::Time::unscaledDeltaTime();
    switch (mPhase) {
        case Phase::Clear:
            return;
        case Phase::Rising:
            // A 0.02 s frame adds 0.02 / 0.1 = 0.2, so five take a clear veil to full, where it
            // stays until Reveal.
            Show(std::min(1.f, mAlpha + dt / kRise));
            return;
        case Phase::Clearing:
            Show(std::max(0.f, mAlpha - dt / kClear));
            // The max above stops at exactly 0, which ends the phase.
            if (mAlpha <= 0) mPhase = Phase::Clear;
            return;
    }
}

void SceneFade::Show(float alpha) {
    mAlpha = alpha;
    // The alpha is already stored, so the phases still run to their end without a picture.
    if (!mVeil) return;
    mVeil->SetActive(alpha > 0);
    if (auto* group = mVeil->GetComponent<Engine::CanvasGroup>()) group->alpha(alpha);
}

}  // namespace Quorvane
