#pragma once
// Connects the game to the game-services platform: signs the player in once at start-up, submits
// the stored total score to the leaderboard after completed rounds and opens the leaderboard
// screen on request.
#include <cstdint>
#include <functional>
#include <string>

#include "core/EngineLife.h"
#include "core/Singleton.h"

namespace Quorvane {

class GooglePlayGamesManager : public Singleton<GooglePlayGamesManager> {
public:
    // A flag that reads as bool and belongs to the engine it was set in: a new engine (the tests
    // run many in turn) starts signed out, as a new run of the game does.
    class ConnectionFlag {
    public:
        constexpr ConnectionFlag() : mValue(false), mLife(0) {}
        operator bool() const { return mValue && mLife == EngineLife::Current(); }
        ConnectionFlag& operator=(bool value) {
            mValue = value;
            mLife = EngineLife::Current();
            return *this;
        }

    private:
        bool mValue;
        std::uint64_t mLife;
    };

    // Sign-in has succeeded since the game started.
    static inline ConnectionFlag IsConnectedToGooglePlay;

    // Starts sign-in (prompting once). Called by start-up.
    static void Initialize();
    static bool IsAuthenticated();
    // Submits the score when the local player is signed in; otherwise nothing happens.
    static void ReportScore(const std::string& LeaderboardId, int score);
    static void ShowLeaderboard(const std::string& LeaderboardId);

    // The text logged for a sign-in status ("Canceled"); empty for a status the platform does not define.
    static std::string StatusText(int status);

    // Debug logging and activation of the client, once, when the manager is made.
    void Awake() override;

private:
    void _initialize();
    static void OnSignIn(int status);

    std::function<void(int)> mSignInCallback;
};

}  // namespace Quorvane
