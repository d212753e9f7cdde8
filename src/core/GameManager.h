#pragma once
// The game's entry point and its map of scenes. Init runs once per engine, as the engine's
// start-up hook, before the first scene starts: it brings up the services in a fixed order, picks
// the interface language and makes sure the game begins in "Loader". The other operations move
// the player between the scenes ("Loader", "Intro", "Demo", "Game", "Credits"), pause, resume
// and quit; they are public so scene controls can be bound to them.
#include <functional>
#include <string>

namespace Quorvane {

class GameManager {
public:
    GameManager() = delete;

    static void Init();

    static bool IsReady();
    static std::string GetLanguage();  // two-letter code of the interface language
    // Offers every language with a file among the resources and gives the device's code when it is
    // one of them, else "EN". Loads nothing for it; the caller sets the language.
    static std::string PickLanguage();

    static void StartIntro();
    static void StartDemo();
    static void StartGame();  // the tutorial until it has been shown once, then a round
    static void ShowCredits();
    static void PauseGame();
    static void ResumeGame();
    static void QuitGame();

    // Escape, or a phone's back button, went down this frame and no scene is on its way in yet:
    // each scene says what it means there.
    static bool BackPressed();
    // From a round or the tutorial back to the intro: their music stops with them.
    static void LeaveToIntro();

private:
    // The remote-configuration fetch's report; made once and handed over at every start-up.
    static const std::function<void(bool)>& OnReady();
    // A new engine is a new run of the game: not ready, language "EN", until its Init.
    static void StartAfreshInNewEngine();

    static bool _ready;
    static std::string _lang;
};

}  // namespace Quorvane
