#pragma once
#include <algorithm>
// Runs one round of the "Game" scene: sets it up when the scene starts (sound, rank, fruit,
// thrower, throw input, targets, throws limit, holders), counts throws and knocked-down targets,
// awards points and multi-hit bonuses, and ends the round as complete (stars, points for throws
// left, stored score, leaderboard, rank change) or failed. A new round is a new load of the scene.
// Back (Escape, a phone's back button) leaves for the intro; a round left or restarted is not
// judged, so it stores nothing.
#include <string>
#include <vector>

#include "data/Fruit.h"
#include "data/Rank.h"
#include "data/Target.h"
#include "platform/base/Object.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"
#include "play/HolderManager.h"

namespace Quorvane::Engine {
class Animator;
}

namespace Quorvane {

class I18n;
class Thrower;

class PlayManager : public Engine::Behaviour {
public:
    PlayManager();

    Engine::Ref<Engine::GameObject> Ground;         // renderer (watermark, colour) and animator ("goal")
    Engine::Ref<Engine::GameObject> SoundSwitch;    // hidden when the round ends
    Engine::Ref<Engine::GameObject> RestartButton;  // hidden when the round ends; animator ("go")

    void Serialize(Engine::Archive& a) override;
    void Start() override;
    void Update() override;

    // Bound to the restart button: the scene is loaded again half a second later (once).
    void RestartGame();

    // For the round's tests and the debug overlay.
    int TargetsNum() const { return mTargetsNum; }
    int ThrowsDone() const { return mThrowsDone; }
    int ThrowsLimit() const { return mThrowsLimit; }
    int ThrowsLeft() const { return std::max(0, mThrowsLimit - mThrowsDone); }
    const std::vector<HolderManager::Entry>& Holders() const { return mHolders; }
    Thrower* thrower() const { return mThrower.get(); }
    const Fruit& fruit() const { return mFruit; }
    const Rank& currentRank() const { return mCurrentRank; }
    // Whether the round has been judged (complete or failed).
    bool IsOver() const { return mOver; }

    static constexpr float kRestartDelay = 0.5f;
    static constexpr float kSoundDelay = 1.f;
    static constexpr int kLevitationChance = 70;  // in 100 rounds

private:
    Engine::Animator* GroundAnimator() const;
    Engine::Animator* RestartAnimator() const;

    void OnThrow();
    // `where` is the world point its points rise from.
    void OnTargetDown(const Target& target, const Engine::Vector3& where);
    void CheckMultiple();
    bool IsComplete() const;
    void Finish();
    void OnComplete();
    void OnFailed();

    Engine::Routine CheckMultipleWithDelay();
    Engine::Routine FailedWithDelay();
    Engine::Routine RestartGameWithDelay();
    Engine::Routine PlaySoundWithDelay(std::string sound);

    Engine::Ref<Thrower> mThrower;
    int mTargetsNum = 0;
    int mThrowsDone = 0;
    int mThrowsLimit = 15;
    int mHitsPerThrow = 0;
    I18n& i18n;
    Fruit mFruit;
    Rank mCurrentRank;
    const float mWaitForFailed = 3.0f;
    const float mWaitForCheckMultiple = 1.5f;
    Engine::Routine onFailedWithDelay;  // made at set-up, started at the last throw
    Engine::RoutineHandle mFailedRoutine;
    Engine::RoutineHandle mRestartRoutine;
    std::vector<HolderManager::Entry> mHolders;
    bool mOver = false;
    bool mAbandoned = false;  // left (restart or back): nothing while the next scene loads counts
};

}  // namespace Quorvane
