/*
 * Static scene calls, passed straight on to the current engine, which holds the scenes and does
 * the loading. Finding out what is wrong with a scene file is the exception: it goes to the scene
 * reader and needs no engine here. No state is kept in between.
 */
#include "platform/scene/SceneManager.h"

#include "platform/scene/Engine.h"
#include "platform/scene/SceneIO.h"

namespace Quorvane::Engine {

std::string SceneManager::ActiveSceneName() { return EngineCore::Current().activeScene()->name(); }
Scene* SceneManager::ActiveScene() { return EngineCore::Current().activeScene(); }
std::string SceneManager::StartingSceneName() { return EngineCore::Current().startingSceneName(); }
void SceneManager::LoadScene(const std::string& name) { EngineCore::Current().LoadScene(name); }
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    return EngineCore::Current().LoadSceneAsync(name);
}
bool SceneManager::Exists(const std::string& name) { return EngineCore::Current().SceneExists(name); }
std::string SceneManager::Problem(const std::string& name) { return SceneIO::Problem(name); }
std::vector<Scene*> SceneManager::LoadedScenes() {
    auto& e = EngineCore::Current();
    // Index 0 is the active scene and index 1 the persistent one; neither pointer is checked here.
    return {e.activeScene(), e.persistentScene()};
}
void SceneManager::DontDestroyOnLoad(GameObject* go) { EngineCore::Current().MarkPersistent(go); }

}  // namespace Quorvane::Engine
