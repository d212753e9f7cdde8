#include "play/PlayManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/Config.h"
#include "core/GameManager.h"
#include "data/Randomiser.h"
#include "data/Sound.h"
#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "play/ScoreManager.h"
#include "play/TargetManager.h"
#include "play/ThrowManager.h"
#include "play/Thrower.h"
#include "services/Analytics.h"
#include "services/GooglePlayGamesManager.h"
#include "services/I18n.h"
#include "services/RemoteConfig.h"
#include "services/SoundManager.h"
#include "services/Storage.h"
#include "ui/CompletePanel.h"
#include "ui/Counter.h"
#include "ui/HitPoints.h"
#include "ui/Messenger.h"
#include "ui/ToggleSwitch.h"

namespace Quorvane {

QV_REGISTER_COMPONENT(PlayManager, QV_METHOD(PlayManager, RestartGame));

using Engine::Log;

namespace {

void PlaySound(const char* key) { SoundManager::Play(Sound::Get(key), 1.f); }

Engine::MeshRenderer* RendererOf(const Engine::Ref<Engine::GameObject>& go) {
    return go ? go->GetComponentInChildren<Engine::MeshRenderer>() : nullptr;
}

Engine::Animator* AnimatorOf(const Engine::Ref<Engine::GameObject>& go) {
    return go ? go->GetComponent<Engine::Animator>() : nullptr;
}

void Hide(const Engine::Ref<Engine::GameObject>& go) {
    if (go) go->SetActive(false);
}

// Where a downed target's points rise from: the top of the target as it leaves its holder (or the
// holder's top, if the target has gone already).
Engine::Vector3 FallPoint(HolderManager* holder) {
    if (!holder) return {0, 0, 0};
    TargetManager* target = holder->targetManager.get();
    if (!target) return holder->transform().position();
    Engine::Vector3 top = target->transform().position();
    for (const Engine::MeshRenderer* part : target->gameObject().GetComponentsInChildren<Engine::MeshRenderer>())
        top.y = std::max(top.y, part->bounds().max().y);
    return top;
}

}  // namespace

PlayManager::PlayManager() : i18n(I18n::Instance()) {}

void PlayManager::Serialize(Engine::Archive& a) {
    a.Field("Ground", Ground);
    a.Field("SoundSwitch", SoundSwitch);
    a.Field("RestartButton", RestartButton);
    if (a.IsReading()) return;
    // The dump shows how the round stands.
    int score = ScoreManager::GetScore(), throwsLeft = ThrowsLeft();
    a.Field("score", score);
    a.Field("throwsLeft", throwsLeft);
}

Engine::Animator* PlayManager::GroundAnimator() const { return AnimatorOf(Ground); }
Engine::Animator* PlayManager::RestartAnimator() const { return AnimatorOf(RestartButton); }

void PlayManager::Start() {
    PlaySound("soundloop");
    mCurrentRank = Rank::My();

    Engine::MeshRenderer* ground = RendererOf(Ground);
    if (!ground) Log::Warning("The round's ground has no renderer: it keeps the look the scene gives it");
    if (auto watermark = mCurrentRank.Watermark(); watermark && ground) ground->material().mainTexture = watermark;
    // The ground is a wide meadow: its watermark repeats across it rather than stretching.
    if (ground) ground->material().repeat = true;

    mFruit = Fruit::Random();
    ToggleSwitch::SetHandleActiveColor(mFruit.HolderColor());
    if (ground) ground->material().color = mFruit.BgColor();

    onFailedWithDelay = FailedWithDelay();
    ScoreManager::ResetScore();

    Engine::GameObject* throwerObject = Engine::GameObject::Create("Thrower");
    Thrower* thrower = throwerObject->AddComponent<Thrower>();
    mThrower = Engine::Ref<Thrower>(thrower);
    thrower->AllowCrazy(true);
    thrower->onThrow() += [self = Engine::Ref<PlayManager>(this)] {
        if (self) self->OnThrow();
    };
    thrower->fruit(mFruit);
    thrower->AutoRecharge(true);
    thrower->Recharge();

    ThrowManager::Init(ThrowManager::Mode::Swipe);

    mTargetsNum =
        Randomiser::GenerateRandomNumberInRange(RemoteConfig::GetMinTargets(), RemoteConfig::GetMaxTargets(), true);
    mThrowsLimit = mCurrentRank.GetThrowsLimit(mTargetsNum);
    Counter::SetShotsLeft(mThrowsLimit);

    // One draw for the whole round: either every holder levitates or none does.
    const bool levitate = Engine::Random::Range(0, 100) < kLevitationChance;

    for (int i = 0; i < mTargetsNum; ++i) {
        HolderManager* holder = HolderManager::Initialize(mFruit, levitate);
        if (!holder) continue;
        holder->onDown = [self = Engine::Ref<PlayManager>(this),
                          h = Engine::Ref<HolderManager>(holder)](const Target& target) {
            if (self) self->OnTargetDown(target, FallPoint(h.get()));
        };
        mHolders.push_back(holder->entry());
    }

    // A holder that found no free spot is left out: the round is played with the targets that
    // stand, and its throws limit follows them, so the counter and the stars stay fair.
    if (static_cast<int>(mHolders.size()) < mTargetsNum) {
        const int placed = static_cast<int>(mHolders.size());
        Log::Warning("Only " + std::to_string(placed) + " of " + std::to_string(mTargetsNum) +
                     " holders found a place: the round is played with " + std::to_string(placed));
        mTargetsNum = placed;
        mThrowsLimit = mCurrentRank.GetThrowsLimit(mTargetsNum);
        Counter::SetShotsLeft(mThrowsLimit);
    }
    // A round with nothing to knock down could never end: it fails after the usual wait.
    if (mHolders.empty()) {
        Log::Error(
            "No holder stands in this round (the rank's holder model is missing, or the play area has no "
            "room; see above): the round ends as failed");
        if (mThrower) mThrower->AutoRecharge(false);
        mFailedRoutine = StartCoroutine(std::move(onFailedWithDelay));
    }
}

void PlayManager::Update() {
    if (!GameManager::BackPressed()) return;
    // Back wins over a restart still waiting to load the round again.
    StopCoroutine(mRestartRoutine);
    mAbandoned = true;
    GameManager::LeaveToIntro();
}

void PlayManager::OnThrow() {
    mThrowsDone += 1;
    if (mThrowsDone == mThrowsLimit) {
        if (mThrower) mThrower->AutoRecharge(false);
        mFailedRoutine = StartCoroutine(std::move(onFailedWithDelay));
    }
    Counter::SetShotsLeft(mThrowsLimit - mThrowsDone);
}

void PlayManager::OnTargetDown(const Target& target, const Engine::Vector3& where) {
    // Once the round has been judged its result stands: a target that topples later (say, one
    // still rocking when the judging wait ran out) neither scores nor reopens the round; nor
    // does one that falls in a round already left.
    if (mOver || mAbandoned) return;
    mHitsPerThrow += 1;
    ScoreManager::AddScore(target.Rate());
    HitPoints::Show(target.Rate(), where);
    PlaySound("coins");
    if (IsComplete()) {
        StopCoroutine(mFailedRoutine);
        CheckMultiple();
        OnComplete();
    } else {
        StartCoroutine(CheckMultipleWithDelay());
    }
}

void PlayManager::CheckMultiple() {
    const int hits = mHitsPerThrow;
    mHitsPerThrow = 0;
    int points = 0;
    std::string title;
    if (hits == 2) {
        points = RemoteConfig::GetDoubleHitPoints();
        title = i18n.Tr("double");
    } else if (hits == 3) {
        points = RemoteConfig::GetTripleHitPoints();
        title = i18n.Tr("triple");
    } else if (hits == 4) {
        points = RemoteConfig::GetQuatroHitPoints();
        title = i18n.Tr("quatro");
    } else {
        return;  // one hit is no bonus, and five or more at once earn none either
    }
    if (points < 1) return;
    ScoreManager::AddScore(points);
    Messenger::Show(title, i18n.Tr("multiple shot explain", {points}));
}

bool PlayManager::IsComplete() const {
    for (const auto& holder : mHolders)
        if (!holder.downed) return false;
    return true;
}

void PlayManager::Finish() {
    mOver = true;
    Counter::Hide();
    if (mThrower) {
        mThrower->AutoRecharge(false);
        mThrower->Uncharge();
    }
    Hide(RestartButton);
    Hide(SoundSwitch);
    Sound::Get("soundloop").Stop();
}

void PlayManager::OnComplete() {
    Finish();
    if (auto* animator = GroundAnimator()) animator->SetTrigger("goal");
    // In 64 bits: a large remote value times the throws left must not wrap.
    const std::int64_t forThrowsLeft = static_cast<std::int64_t>(RemoteConfig::GetPointsForThrowLeft()) * ThrowsLeft();
    ScoreManager::AddScore(static_cast<int>(std::min<std::int64_t>(forThrowsLeft, std::numeric_limits<int>::max())));
    CompletePanel::Show();

    std::string title = i18n.Tr("well done");
    int stars = 5;
    if (mThrowsDone <= mTargetsNum) {
        ScoreManager::AddScore(RemoteConfig::GetPointsForPerfectPlay());
        CompletePanel::ShowSubtitle(i18n.Tr("perfect play"));
    } else {
        // Single precision, and halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
        const float left = static_cast<float>(ThrowsLeft());
        const float spare = static_cast<float>(mThrowsLimit - mTargetsNum);
        const float share = spare > 0 ? left * 4.0f / spare : 0.f;
        stars = std::clamp(static_cast<int>(std::nearbyint(share)) + 1, 1, 5);
        Log::Info("Stars calculation:\nThrows left: " + std::to_string(ThrowsLeft()) +
                  "\nThrows limit: " + std::to_string(mThrowsLimit) +
                  "\nNumber of targets: " + std::to_string(mTargetsNum) + "\nStars: " + std::to_string(stars));
        if (stars <= 2)
            title = i18n.Tr("you did it");
        else if (stars == 3)
            title = i18n.Tr("not bad");
    }
    CompletePanel::ShowStars(stars);
    if (stars >= 4) PlaySound("yeah");
    CompletePanel::ShowTitle(title);

    Storage& storage = Storage::Instance();
    // A round adds to the stored total, never takes from it.
    storage.AddScore(std::max(0, ScoreManager::GetScore()));
    if (!Config::LeaderboardId.empty()) GooglePlayGamesManager::ReportScore(Config::LeaderboardId, storage.Score());
    Analytics::LogPostScore(storage.Score());

    // Only a rise is news: the total never falls, and a rank is not announced twice.
    const Rank now = Rank::My();
    if (now.Key() != mCurrentRank.Key() && now.Points() > mCurrentRank.Points()) {
        CompletePanel::ShowNewRank();
        StartCoroutine(PlaySoundWithDelay("perfect"));
        Analytics::SetRank(now.Name());
    } else {
        StartCoroutine(PlaySoundWithDelay("success"));
    }
    storage.IncreaseRoundsComplete();
}

void PlayManager::OnFailed() {
    Finish();
    CompletePanel::Show();
    CompletePanel::ShowTitle(i18n.Tr("mission failed"));
    Storage::Instance().IncreaseRoundsComplete();
    PlaySound("fail");
}

void PlayManager::RestartGame() {
    // Once, and not after Back: each would load a scene of its own.
    if (mAbandoned) return;
    mAbandoned = true;
    if (auto* animator = RestartAnimator()) animator->SetTrigger("go");
    mRestartRoutine = StartCoroutine(RestartGameWithDelay());
}

Engine::Routine PlayManager::CheckMultipleWithDelay() {
    co_await Engine::WaitForSeconds{mWaitForCheckMultiple};
    CheckMultiple();
}

Engine::Routine PlayManager::FailedWithDelay() {
    co_await Engine::WaitForSeconds{mWaitForFailed};
    if (mAbandoned) co_return;
    if (IsComplete())
        OnComplete();
    else
        OnFailed();
}

Engine::Routine PlayManager::RestartGameWithDelay() {
    co_await Engine::WaitForSeconds{kRestartDelay};
    GameManager::StartGame();
}

Engine::Routine PlayManager::PlaySoundWithDelay(std::string sound) {
    co_await Engine::WaitForSeconds{kSoundDelay};
    Sound::Get(sound).Play(1.f);
}

}  // namespace Quorvane
