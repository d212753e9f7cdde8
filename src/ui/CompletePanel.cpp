#include "ui/CompletePanel.h"

#include <vector>

#include "core/Config.h"
#include "core/GameManager.h"
#include "data/Rank.h"
#include "platform/anim/Animator.h"
#include "platform/base/Application.h"
#include "platform/base/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextGraphic.h"
#include "services/GooglePlayGamesManager.h"
#include "ui/Helper.h"

namespace Quorvane {

using Engine::GameObject;
using Engine::Log;

QV_REGISTER_COMPONENT(CompletePanel, QV_METHOD(CompletePanel, NextRound), QV_METHOD(CompletePanel, QuitGame),
                      QV_METHOD(CompletePanel, ShowLeaderboard));

namespace {

const Engine::Vector3 kOrigin{0, 0, 0};
const Engine::Quaternion kNoRotation{1, 0, 0, 0};

// The row of stars is a gentle arch: the middle star sits highest and is the largest.
constexpr float kStarRise[CompletePanel::kStars] = {0, 22, 34, 22, 0};
constexpr float kStarSize[CompletePanel::kStars] = {0.86f, 0.95f, 1.1f, 0.95f, 0.86f};

void SetText(const Engine::Ref<GameObject>& go, const std::string& text) {
    if (!go) return;
    if (auto* label = go->GetComponent<Engine::TextGraphic>()) label->text(text);
}

void SetShown(const Engine::Ref<GameObject>& go, bool shown) {
    if (go) go->SetActive(shown);
}

}  // namespace

void CompletePanel::Serialize(Engine::Archive& a) {
    a.Field("Title", Title);
    a.Field("Subtitle", Subtitle);
    a.Field("LeaderboardButton", LeaderboardButton);
    a.Field("NewRankPanel", NewRankPanel);
    a.Field("NewRankImage", NewRankImage);
    a.Field("NewRankName", NewRankName);
    a.Field("StarsPanel", StarsPanel);
    a.Field("StarTemplate", StarTemplate);
    a.Field("SpawnStarsDelay", SpawnStarsDelay);
    a.Field("NextButton", NextButton);
}

void CompletePanel::Show() {
    _instance.reset();
    if (!Engine::EngineCore::HasCurrent()) return;
    GameObject* go = Engine::Instantiate(kTemplate, kOrigin, kNoRotation);
    if (!go) {
        Log::Error(std::string("The round-complete panel cannot be shown: \"") + kTemplate +
                   "\" is not an object template");
        return;
    }
    auto* panel = go->GetComponent<CompletePanel>();
    if (!panel) {
        Log::Error(std::string("The round-complete panel cannot be shown: \"") + kTemplate + "\" has no CompletePanel");
        Engine::Destroy(*go);
        return;
    }
    _instance = panel;
    panel->_show();
}

void CompletePanel::ShowTitle(const std::string& message) {
    if (_instance) _instance->_title(message);
}

void CompletePanel::ShowSubtitle(const std::string& message) {
    if (_instance) _instance->_subtitle(message);
}

void CompletePanel::ShowNewRank() {
    if (_instance) _instance->_newRank();
}

void CompletePanel::ShowStars(int s) {
    if (_instance) _instance->_showStars(s);
}

void CompletePanel::_show() {
    // The sign-in state is read once, now: signing in later does not reveal the button.
    SetShown(LeaderboardButton, static_cast<bool>(GooglePlayGamesManager::IsConnectedToGooglePlay));
    SetShown(NewRankPanel, false);
    SetShown(Subtitle, false);
    SetShown(NextButton, true);
}

void CompletePanel::Start() {
    Engine::Canvas* canvas = Canvas();
    if (!canvas) {
        Log::Warning("The round-complete panel found no interface canvas in the scene; it is not drawn");
        return;
    }
    transform().SetParent(&canvas->transform(), false);
}

Engine::Canvas* CompletePanel::Canvas() {
    if (!mCanvas) mCanvas = Helper::SceneCanvas(&gameObject());
    return mCanvas.get();
}

void CompletePanel::_title(const std::string& message) { SetText(Title, message); }

void CompletePanel::_subtitle(const std::string& message) {
    SetShown(Subtitle, true);
    SetText(Subtitle, message);
}

void CompletePanel::_newRank() {
    SetShown(NewRankPanel, true);
    const Rank rank = Rank::My();
    if (NewRankImage) {
        if (auto picture = rank.HolderImage()) {
            if (auto* image = NewRankImage->GetComponent<Engine::Image>()) image->sprite(picture);
        } else {
            Log::Warning("Rank \"" + rank.Name() + "\" has no holder picture; the new-rank box keeps its own");
        }
    }
    SetText(NewRankName, rank.Name());
}

void CompletePanel::_showStars(int s) { StartCoroutine(ShowStarsWithDelay(s)); }

Engine::Routine CompletePanel::ShowStarsWithDelay(int s) {
    for (int i = 0; i < kStars; ++i) {
        if (!StarTemplate.empty()) {
            if (GameObject* star = Engine::Instantiate(StarTemplate.path, kOrigin, kNoRotation)) {
                star->transform().SetParent(StarsPanel ? &StarsPanel->transform() : &transform(), false);
                PlaceStar(*star, i);
                // i < s is "i <= s - 1" without the overflow at the smallest int.
                if (auto* animator = star->GetComponent<Engine::Animator>()) animator->SetBool("light", i < s);
            }
        }
        co_await Engine::WaitForSeconds{SpawnStarsDelay};
    }
}

void CompletePanel::PlaceStar(GameObject& star, int index) {
    auto* rect = star.GetComponent<Engine::RectTransform>();
    if (!rect) return;
    // Five even columns across the stars panel, whatever its width.
    const float x = (static_cast<float>(index) + 0.5f) / kStars;
    rect->anchorMin.x = rect->anchorMax.x = x;
    rect->anchoredPosition.x = 0;
    rect->anchoredPosition.y += kStarRise[index];
    rect->sizeDelta *= kStarSize[index];
}

void CompletePanel::NextRound() { GameManager::StartGame(); }

void CompletePanel::QuitGame() { Engine::Application::Quit(); }

void CompletePanel::ShowLeaderboard() {
    if (!GooglePlayGamesManager::IsConnectedToGooglePlay || Config::LeaderboardId.empty()) return;
    GooglePlayGamesManager::ShowLeaderboard(Config::LeaderboardId);
}

}  // namespace Quorvane
