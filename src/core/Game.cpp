#include "core/Game.h"

#include "core/GameManager.h"
#include "platform/scene/Engine.h"

namespace Quorvane {

void InstallGame() {
    // Start-up runs as the engine's init hook: once per engine, before the first scene's
    // behaviours start, so it can still send the game to "Loader".
    Engine::EngineCore::SetInitHook([] { GameManager::Init(); });
}

}  // namespace Quorvane
