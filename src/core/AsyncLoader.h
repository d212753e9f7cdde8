#pragma once
// Loads the next scene in the background while the current one keeps running, tells every
// progress display of the current scene how far it has got, and lets the new scene in once the
// load has reached 90 %. One loader per load, on an object of the scene it leaves, so it goes
// away with that scene. The change fades through the scene veil (SceneFade), which holds nothing up.
#include <functional>
#include <memory>
#include <string>

#include "platform/base/Object.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"
#include "platform/scene/SceneManager.h"

namespace Quorvane {

class AsyncLoader : public Engine::Behaviour {
public:
    // Makes an "AsyncLoader" object in the current scene that loads `scene` from its first
    // frame on; `complete` (may be empty) is called once the new scene has replaced the old.
    static void LoadScene(const std::string& scene, std::function<void()> complete);

    void Start() override;
    void Update() override;

private:
    Engine::Routine Loading();
    static void Completed(const std::function<void()>& complete);

    std::string mScene;
    std::shared_ptr<Engine::AsyncOperation> mLoader;
    bool mLoading = false;
    std::function<void()> mOnComplete;
};

}  // namespace Quorvane
