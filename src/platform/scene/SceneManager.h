#pragma once
// Scenes by name: resources/Scenes/<name>.json. A plain load replaces the active scene at the end
// of the frame; an asynchronous load reports progress and waits for activation to be allowed.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Event.h"

namespace Quorvane::Engine {

class GameObject;

class Scene {
public:
    const std::string& name() const { return mName; }
    bool persistent() const { return mPersistent; }
    const std::vector<GameObject*>& roots() const { return mRoots; }

private:
    friend class EngineCore;
    friend class GameObject;
    friend class Transform;
    std::string mName;
    bool mPersistent = false;
    std::vector<GameObject*> mRoots;  // in sibling order
};

class AsyncOperation {
public:
    float progress() const { return mProgress; }
    bool isDone() const { return mDone; }
    bool allowSceneActivation() const { return mAllow; }
    void allowSceneActivation(bool allow) { mAllow = allow; }
    const std::string& sceneName() const { return mScene; }
    Event<> completed;

private:
    friend class EngineCore;
    std::string mScene;
    float mProgress = 0;
    bool mDone = false;
    bool mAllow = true;
    bool mFailed = false;
};

class SceneManager {
public:
    static std::string ActiveSceneName();
    static Scene* ActiveScene();
    // Name of the scene that is about to start (known before any of its behaviours run).
    static std::string StartingSceneName();
    static void LoadScene(const std::string& name);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    static bool Exists(const std::string& name);
    // What keeps a scene from loading (no file, not JSON, ...); empty when it can load.
    static std::string Problem(const std::string& name);
    static std::vector<Scene*> LoadedScenes();  // the active scene, then the persistent one
    // Marks a root object (and its subtree) to survive scene loads.
    static void DontDestroyOnLoad(GameObject* go);
};

}  // namespace Quorvane::Engine
