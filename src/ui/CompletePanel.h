#pragma once
// The panel that closes every round: a title, an optional subtitle, up to five lit stars that
// appear one after another, a box for a newly reached rank, and the buttons for the next round,
// the leaderboard (only while signed in) and quitting. The round controller makes it with Show()
// and fills it through the static calls, which always address the panel made last.
#include <string>

#include "platform/base/Object.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Quorvane::Engine {
class Canvas;
}

namespace Quorvane {

class CompletePanel : public Engine::Behaviour {
public:
    static constexpr const char* kTemplate = "Prefabs/Completed";
    static constexpr int kStars = 5;

    Engine::Ref<Engine::GameObject> Title;              // label: the main message
    Engine::Ref<Engine::GameObject> Subtitle;           // label: hidden unless a subtitle is given
    Engine::Ref<Engine::GameObject> LeaderboardButton;  // shown only while signed in
    Engine::Ref<Engine::GameObject> NewRankPanel;       // hidden unless a new rank is shown
    Engine::Ref<Engine::GameObject> NewRankImage;       // image: the rank's holder picture
    Engine::Ref<Engine::GameObject> NewRankName;        // label: the rank's name
    Engine::Ref<Engine::GameObject> StarsPanel;         // where the stars go, in creation order
    Engine::PrefabRef StarTemplate;                     // one star, with the animation bool "light"
    float SpawnStarsDelay = 0.2f;                       // seconds of game time between two stars
    Engine::Ref<Engine::GameObject> NextButton;

    void Serialize(Engine::Archive& a) override;
    // Moves the panel under the scene's interface root, keeping its own layout.
    void Start() override;

    // Makes a new panel from the template and addresses it from now on. Earlier panels stay.
    static void Show();
    // Each does nothing while no panel is addressed (none shown yet, or it went with its scene).
    static void ShowTitle(const std::string& message);
    static void ShowSubtitle(const std::string& message);
    static void ShowNewRank();
    static void ShowStars(int s);

    // The panel made by the latest Show(), or none.
    static CompletePanel* Instance() { return _instance.get(); }

    // Bound to the template's buttons.
    void NextRound();
    void QuitGame();
    void ShowLeaderboard();

    // The scene's interface root, looked up once.
    Engine::Canvas* Canvas();
    // The instance form of ShowStars: five stars, the first s of them lit.
    void _showStars(int s);

private:
    void _show();
    void _title(const std::string& message);
    void _subtitle(const std::string& message);
    void _newRank();
    Engine::Routine ShowStarsWithDelay(int s);
    void PlaceStar(Engine::GameObject& star, int index);

    Engine::Ref<Engine::Canvas> mCanvas;
    static inline Engine::Ref<CompletePanel> _instance;
};

}  // namespace Quorvane
