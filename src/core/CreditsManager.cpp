#include "core/CreditsManager.h"

#include "core/Config.h"
#include "core/GameManager.h"
#include "platform/base/Application.h"
#include "platform/scene/Archive.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/ui/TextGraphic.h"
#include "services/I18n.h"
#include "services/RemoteConfig.h"

namespace Quorvane {

QV_REGISTER_COMPONENT(CreditsManager, QV_METHOD(CreditsManager, ShowIntro), QV_METHOD(CreditsManager, ShowPatreon));

void CreditsManager::Serialize(Engine::Archive& a) { a.Field("CreditsText", CreditsText); }

void CreditsManager::Start() {
    if (!CreditsText) return;
    auto* label = CreditsText->GetComponent<Engine::TextGraphic>();
    if (!label) return;
    // Always overwritten, so the scene's own text never shows; offline, or before the service has
    // answered, a thanks of our own fills the panel instead of leaving it empty.
    const std::string remote = RemoteConfig::GetCreditsText();
    label->text(remote.empty() ? I18n::Instance().Tr(kOfflineThanks) : remote);
}

void CreditsManager::Update() {
    if (GameManager::BackPressed()) ShowIntro();
}

void CreditsManager::ShowIntro() { GameManager::StartIntro(); }
void CreditsManager::ShowPatreon() { Engine::Application::OpenURL(Config::PatreonURL); }

}  // namespace Quorvane
