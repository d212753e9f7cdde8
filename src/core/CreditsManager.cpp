#include "core/CreditsManager.h"

#include "core/Config.h"
#include "core/GameManager.h"
#include "platform/base/Application.h"
#include "platform/scene/Archive.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/ui/TextGraphic.h"
#include "services/RemoteConfig.h"

namespace Quorvane {

QV_REGISTER_COMPONENT(CreditsManager, QV_METHOD(CreditsManager, ShowIntro), QV_METHOD(CreditsManager, ShowPatreon));

void CreditsManager::Serialize(Engine::Archive& a) { a.Field("CreditsText", CreditsText); }

void CreditsManager::Start() {
    if (!CreditsText) return;
    // Always overwritten: without a remote text the area stays empty rather than stale.
    if (auto* label = CreditsText->GetComponent<Engine::TextGraphic>()) label->text(RemoteConfig::GetCreditsText());
}

void CreditsManager::Update() {
    if (GameManager::BackPressed()) ShowIntro();
}

void CreditsManager::ShowIntro() { GameManager::StartIntro(); }
void CreditsManager::ShowPatreon() { Engine::Application::OpenURL(Config::PatreonURL); }

}  // namespace Quorvane
