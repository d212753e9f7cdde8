#include "ui/PanelPreview.h"

#include "core/Config.h"
#include "core/GameManager.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Registry.h"
#include "play/ScoreManager.h"
#include "services/GooglePlayGamesManager.h"
#include "services/I18n.h"
#include "services/Storage.h"
#include "ui/CompletePanel.h"

namespace Quorvane {

QV_REGISTER_COMPONENT(PanelPreview);

void PanelPreview::Serialize(Engine::Archive& a) {
    a.Field("TitleKey", TitleKey);
    a.Field("SubtitleKey", SubtitleKey);
    a.Field("Stars", Stars);
    a.Field("NewRank", NewRank);
    a.Field("Score", Score);
    a.Field("SignedIn", SignedIn);
    a.Field("RoundScore", RoundScore);
}

void PanelPreview::Awake() {
    // A bare run has had no start-up: the texts would show their keys. The language is the one
    // the game would pick, so --lang previews the panel in it.
    I18n::Configure(Config::TranslationsDir, GameManager::PickLanguage());
}

void PanelPreview::Start() {
    GooglePlayGamesManager::IsConnectedToGooglePlay = SignedIn;
    // Never saved: a preview leaves the player's progress as it found it.
    if (Score >= 0) Storage::Instance().Score(Score);
    ScoreManager::score = RoundScore;

    const I18n& i18n = I18n::Instance();
    CompletePanel::Show();
    if (!SubtitleKey.empty()) CompletePanel::ShowSubtitle(i18n.Tr(SubtitleKey));
    if (Stars >= 0) CompletePanel::ShowStars(Stars);
    CompletePanel::ShowTitle(i18n.Tr(TitleKey));
    if (NewRank) CompletePanel::ShowNewRank();
}

}  // namespace Quorvane
