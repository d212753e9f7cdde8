#include "core/AsyncLoader.h"

#include <vector>

#include "core/IProgressBar.h"
#include "core/SceneFade.h"
#include "platform/base/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"

namespace Quorvane {

using Engine::Log;

QV_REGISTER_COMPONENT(AsyncLoader);

namespace {
// While activation is held the engine's progress stops here.
constexpr float kActivationProgress = 0.9f;
}  // namespace

void AsyncLoader::LoadScene(const std::string& scene, std::function<void()> complete) {
    Engine::GameObject* go = Engine::GameObject::Create("AsyncLoader");
    auto* loader = go->AddComponent<AsyncLoader>();
    loader->mOnComplete = std::move(complete);
    loader->mScene = scene;
    // A scene that cannot load never comes in to clear the veil: the screen stays as it is.
    if (Engine::SceneManager::Exists(scene)) SceneFade::Cover();
}

void AsyncLoader::Start() { Log::Info("AsyncLoader created"); }

void AsyncLoader::Update() {
    if (mScene.empty() || mLoading) return;
    Log::Info("Start loading scene " + mScene);
    StartCoroutine(Loading());
    mLoading = true;
}

void AsyncLoader::Completed(const std::function<void()>& complete) {
    SceneFade::Reveal();
    if (complete) complete();
    Log::Info("Loading complete");
}

Engine::Routine AsyncLoader::Loading() {
    co_await Engine::NextFrame{};
    mLoader = Engine::SceneManager::LoadSceneAsync(mScene);
    // The completion event comes after this loader's scene (and so this loader) is gone, so the
    // handler keeps what it needs by value.
    mLoader->completed.Subscribe([complete = mOnComplete] { Completed(complete); });
    mLoader->allowSceneActivation(false);

    // Collected once per load; a display destroyed meanwhile is skipped.
    std::vector<Engine::Ref<IProgressBar>> displays;
    for (IProgressBar* display : Engine::FindObjectsOfType<IProgressBar>()) displays.emplace_back(display);
    while (!mLoader->isDone()) {
        const float progress = mLoader->progress();
        for (const auto& display : displays)
            if (display) display->OnProgress(progress);
        if (progress >= kActivationProgress) mLoader->allowSceneActivation(true);
        co_await Engine::NextFrame{};
    }
}

}  // namespace Quorvane
