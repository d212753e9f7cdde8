#include "core/GameManager.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/AsyncLoader.h"
#include "core/Config.h"
#include "core/EngineLife.h"
#include "data/Sound.h"
#include "platform/base/Application.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneManager.h"
#include "services/GooglePlayGamesManager.h"
#include "services/I18n.h"
#include "services/RemoteConfig.h"
#include "services/SoundManager.h"
#include "services/Storage.h"
#include "ui/MobileDisplay.h"

namespace Quorvane {

using Engine::Log;

bool GameManager::_ready = false;
std::string GameManager::_lang = "EN";

namespace {
std::uint64_t gLife = 0;  // the engine the two fields above belong to
constexpr int kFrameRate = 30;
}  // namespace

void GameManager::StartAfreshInNewEngine() {
    if (gLife == EngineLife::Current()) return;
    gLife = EngineLife::Current();
    _ready = false;
    _lang = "EN";
}

void GameManager::Init() {
    StartAfreshInNewEngine();
    Log::Info(Storage::Instance().Info());
    SoundManager::Mute(Storage::Instance().Mute());
    GooglePlayGamesManager::Initialize();

    _lang = PickLanguage();

    RemoteConfig::Initialize(Config::RemoteConfigEnvironmentID, OnReady());
    Engine::Time::targetFrameRate(kFrameRate);

    I18n::SetPath(Config::TranslationsDir);
    I18n::SetLocale(_lang);
    Log::Info("Interface language: " + _lang);

    // Without its intro or its round there is no game to play: say so and stop, rather than
    // leave the player on an empty screen.
    for (const char* scene : {"Intro", "Game"}) {
        if (const std::string problem = Engine::SceneManager::Problem(scene); !problem.empty()) {
            Log::Error("The game cannot start: " + problem);
            Engine::Application::Quit(1);
            return;
        }
    }

    // Whatever scene the application lists first, the game begins with the loader.
    if (Engine::SceneManager::StartingSceneName() != "Loader") Engine::SceneManager::LoadScene("Loader");
    _ready = true;
}

std::string GameManager::PickLanguage() {
    // Every language with a file among the resources is offered; there is no second list to keep.
    if (std::vector<std::string> shipped = I18n::LocalesIn(Config::TranslationsDir); !shipped.empty())
        I18n::Configure(Config::TranslationsDir, std::nullopt, std::nullopt, std::move(shipped));
    else
        Log::Error("No translation files in " + Config::TranslationsDir + "; texts show their keys");
    const std::string code = I18n::Get2LetterISOCodeFromSystemLanguage();
    return I18n::IsSupported(code) ? code : "EN";
}

const std::function<void(bool)>& GameManager::OnReady() {
    // The fetch never holds the game back: ready either way, on the defaults if need be. The
    // developer overlay comes up once the answer (or its absence) says so.
    static const std::function<void(bool)> onReady = [](bool) {
        StartAfreshInNewEngine();
        _ready = true;
        if (RemoteConfig::GetShowMobileDisplay()) MobileDisplay::Instance();
    };
    return onReady;
}

bool GameManager::IsReady() {
    StartAfreshInNewEngine();
    return _ready;
}

std::string GameManager::GetLanguage() {
    StartAfreshInNewEngine();
    return _lang;
}

void GameManager::StartIntro() { AsyncLoader::LoadScene("Intro", nullptr); }
void GameManager::StartDemo() { AsyncLoader::LoadScene("Demo", nullptr); }
void GameManager::StartGame() {
    AsyncLoader::LoadScene(Storage::Instance().TrainingShown() ? "Game" : "Demo", nullptr);
}
void GameManager::ShowCredits() { AsyncLoader::LoadScene("Credits", nullptr); }

void GameManager::PauseGame() {
    Engine::Time::timeScale(0);
    SoundManager::PauseAll();
    Log::Info("Game Paused");
}

void GameManager::ResumeGame() {
    Engine::Time::timeScale(1);
    SoundManager::ResumeAll();
    Log::Info("Game Resumed");
}

void GameManager::QuitGame() { Engine::Application::Quit(); }

bool GameManager::BackPressed() {
    using Engine::Input;
    using Engine::Key;
    if (!Input::GetKeyDown(Key::Escape) && !Input::GetKeyDown(Key::Back)) return false;
    // A second press while the next scene loads would load it again.
    return Engine::FindObjectOfType<AsyncLoader>() == nullptr;
}

void GameManager::LeaveToIntro() {
    Sound::Get("soundloop").Stop();
    StartIntro();
}

}  // namespace Quorvane
