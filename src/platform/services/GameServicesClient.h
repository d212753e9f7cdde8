#pragma once
// The game-services platform of the desktop build (sign-in, leaderboards), where the phones'
// own client does not exist: a local client with the same six operations.
//
// - Sign-in is for the one local player. It answers the status the engine was started with
//   (EngineOptions::signInStatus, the runner's --sign-in-status; 0 is success) unless a test sets
//   another with SetSignInStatus. Without a prompt (SignInInteractivity::NoPrompt) a player who
//   has never signed in on this device gets UiSignInRequired instead of a success.
// - Scores are kept in "gameservices.json" in the persistent data folder: per leaderboard, the
//   best score of each player. A file that cannot be read is moved aside as
//   "gameservices.json.unreadable" and a fresh one begins.
// - The leaderboard screen is an in-game overlay (LeaderboardOverlay) that closes on a tap.
//
// Every answer arrives through a callback on the main thread at the start of a later frame, as
// the platform's does. One client belongs to each engine.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Object.h"
#include "platform/scene/Engine.h"

namespace Quorvane::Engine {

class LeaderboardOverlay;

// The platform's sign-in answers.
enum class SignInStatus : int {
    Success = 0,
    UiSignInRequired = 1,
    DeveloperError = 2,
    NetworkError = 3,
    InternalError = 4,
    Canceled = 5,
    AlreadyInProgress = 6,
    Failed = 7,
    NotAuthenticated = 8,
};

// Whether sign-in may show its prompt.
enum class SignInInteractivity : int { NoPrompt = 0, CanPromptAlways = 1, CanPromptOnce = 2 };

struct LeaderboardEntry {
    std::string playerId;
    std::string playerName;
    std::int64_t score = 0;
};

class GameServicesClient : public EngineSystem {
public:
    // The platform's name, as the game's log lines start with it.
    static constexpr const char* PlatformName = "Google Play Games";
    static constexpr const char* FileName = "gameservices.json";
    static constexpr std::size_t kMaxFileBytes = 1 << 20;  // a local leaderboard is a few kilobytes
    static constexpr const char* LocalPlayerId = "local";
    static constexpr const char* LocalPlayerName = "You";

    explicit GameServicesClient(const EngineOptions& options);

    // The running engine's client, or none.
    static GameServicesClient* Current();

    // The six operations.
    static void DebugLogEnabled(bool on);
    static void Activate();  // makes the client the platform's social service; sign-in needs it
    static void Authenticate(SignInInteractivity mode, std::function<void(int status)> callback);
    static bool IsAuthenticated();  // the local user is signed in
    static void ReportScore(std::int64_t score, const std::string& leaderboardId,
                            std::function<void(bool success)> callback);
    static void ShowLeaderboardUI(const std::string& leaderboardId);

    // What the next sign-in answers (tests); a status outside the platform's table is delivered as is.
    static void SetSignInStatus(int status);
    // A leaderboard's entries, best first (ties by name), as the file holds them.
    static std::vector<LeaderboardEntry> Scores(const std::string& leaderboardId);
    // The overlay on screen, or none.
    static LeaderboardOverlay* Overlay();
    static std::filesystem::path FilePath();

private:
    void DebugLine(const std::string& text) const;
    // The file's tree, or none (already logged) when it could not be read or put aside.
    std::optional<nlohmann::json> Load() const;
    bool Store(const nlohmann::json& data) const;
    void Answer(std::function<void()> fn);

    int mSignInStatus;
    bool mDebugLog = false;
    bool mActivated = false;
    bool mAuthenticated = false;
    bool mSignInPending = false;
    Ref<LeaderboardOverlay> mOverlay;
};

}  // namespace Quorvane::Engine
