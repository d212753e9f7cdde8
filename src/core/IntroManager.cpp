#include "core/IntroManager.h"

#include "core/GameManager.h"
#include "data/Rank.h"
#include "platform/base/Application.h"
#include "platform/base/Log.h"
#include "platform/scene/Archive.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/ui/TextGraphic.h"

namespace Quorvane {

QV_REGISTER_COMPONENT(IntroManager, QV_METHOD(IntroManager, StartGame), QV_METHOD(IntroManager, ShowCredits));

void IntroManager::Serialize(Engine::Archive& a) { a.Field("YourRank", YourRank); }

void IntroManager::Start() {
    if (!YourRank) return;
    // The rank's name as the data gives it; rank names are not translated.
    if (auto* label = YourRank->GetComponent<Engine::TextGraphic>()) label->text(Rank::My().Name());
}

void IntroManager::Update() {
    if (!GameManager::BackPressed()) return;
    if (Engine::Application::canQuit()) {
        GameManager::QuitGame();
        return;
    }
    // A browser tab is the player's to close; a quit would only freeze the page.
    Engine::Log::Info("Back on the intro: the game stays, as it cannot close itself here");
}

void IntroManager::StartGame() { GameManager::StartGame(); }
void IntroManager::ShowCredits() { GameManager::ShowCredits(); }

}  // namespace Quorvane
