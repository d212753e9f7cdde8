#include "simulate/AimingBot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/base/Log.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/EventSystem.h"
#include "play/HolderManager.h"
#include "play/PlayManager.h"
#include "play/TargetManager.h"
#include "play/Throwable.h"
#include "play/Thrower.h"
#include "ui/Helper.h"

namespace Quorvane::Simulate {

using Engine::Vector2;
using Engine::Vector3;

namespace {

// The throw input takes at most this lean; a player soon learns that leaning further does nothing.
constexpr float kMaxHeading = 20.f;
// How long a plain swipe lasts, and how long the bot waits for a hold to turn the fruit crazy.
constexpr int kSwipeFrames = 6;          // 0.2 s
constexpr int kHoldFrames = 24;          // 0.8 s, more than the half second the game asks
constexpr int kThrowWaitFrames = 30;     // a gesture not counted as a throw within a second is lost
constexpr int kIdleFrames = 150;         // with a fruit ready and no target to see for 5 s, throw anyway
const Vector3 kStraightAhead{0, 1, -2};  // where such a throw goes: the middle of the play area
constexpr float kScreenMargin = 8.f;     // pixels kept clear of the screen's edges
constexpr int kUILayer = 5;

// Whether the interface (a button, the sound switch, a label that catches the pointer) lies under
// a screen point: a touch there is no gesture.
bool OverInterface(const Vector2& at) {
    Engine::EventSystem* events = Engine::EventSystem::current();
    if (!events) return false;
    for (const Engine::UiHit& hit : events->RaycastAll(at))
        if (hit.gameObject && hit.gameObject->layer() == kUILayer) return true;
    return false;
}

// Whether a swipe from start by delta stays clear of the interface along its whole way.
bool ClearPath(const Vector2& start, const Vector2& delta) {
    constexpr int kSamples = 8;
    for (int i = 0; i <= kSamples; ++i)
        if (OverInterface(start + delta * (static_cast<float>(i) / kSamples))) return false;
    return true;
}

}  // namespace

AimingBot::AimingBot(Skill skill, std::uint64_t seed) : mSkill(skill), mRandom(seed) {}

AimingBot::Swipe AimingBot::Aim(const Vector3& from, const Vector3& point, float mass, const std::string& weight,
                                const Vector2& screen, float minThrust, float maxThrust) {
    // The thrower's elevation for each weight class.
    const float elevation = glm::radians(weight == "heavy" ? 50.f : weight == "light" ? 30.f : 40.f);
    const float dx = point.x - from.x, dz = point.z - from.z, rise = point.y - from.y;
    const float distance = std::max(0.05f, std::sqrt(dx * dx + dz * dz));
    const float g = std::max(0.1f, -Engine::Physics::gravity().y);
    // The launch speed whose parabola passes through the point (a thrown fruit flies without drag);
    // a point too steep above the hand gets the strongest throw the formula allows.
    const float c = std::cos(elevation);
    const float lift = std::max(0.05f, distance * std::tan(elevation) - rise);
    const float speed = std::sqrt(g * distance * distance / (2.f * c * c * lift));
    const float thrust = speed * mass;
    Swipe s;
    s.strength = (thrust - minThrust) / (maxThrust - minThrust);
    s.strength = std::clamp(s.strength, 0.f, 1.f - 2.f * kScreenMargin / screen.y);
    s.heading = std::clamp(glm::degrees(std::atan2(dx, dz)), -kMaxHeading, kMaxHeading);
    const float height = s.strength * screen.y;
    s.delta = {height * std::tan(glm::radians(s.heading)), height};
    return s;
}

void AimingBot::Press(const Vector2& at) { Engine::Input::Press(at); }
void AimingBot::Move(const Vector2& at) { Engine::Input::Move(at); }
void AimingBot::Release(const Vector2& at) { Engine::Input::Release(at); }

bool AimingBot::Plan(PlayManager& round) {
    Thrower* thrower = round.thrower();
    if (!thrower || !thrower->IsCharged()) return false;
    Throwable& fruit = *thrower->Charged;
    Engine::Camera* camera = Engine::Camera::main();
    Engine::Rigidbody* body = fruit.GetComponent<Engine::Rigidbody>();
    if (!camera || !body) return false;

    const Vector3 from = fruit.transform().position();
    const Vector2 screen = Engine::Input::screenSize();
    const std::optional<Fruit>& record = thrower->fruit();
    const std::string weight = record ? record->Mass() : std::string();
    auto aim = [&](const Vector3& point) {
        return Aim(from, point, body->mass(), weight, screen, thrower->minSpeed, thrower->maxSpeed);
    };
    const Vector3 onScreen = camera->WorldToScreenPoint(from);
    const Vector2 fruitAt{onScreen.x, onScreen.y};
    const Vector2 lo{kScreenMargin, kScreenMargin};
    const Vector2 hi = screen - lo;

    // Whether this throw is to be crazy is decided first: a player who means to use a crazy fruit
    // picks a target that a swipe starting on the fruit can reach.
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    const bool wantCrazy = chance(mRandom) < mSkill.crazyRate;

    // The standing targets: the nearest one the throw can head at, else the one least out of reach.
    Engine::GameObject* best = nullptr;
    float bestCost = 0;
    bool bestCrazyReach = false;
    for (const HolderManager::Entry& h : round.Holders()) {
        if (h.downed || !h.holder || !h.holder->targetManager || h.holder->targetManager->downed) continue;
        Engine::GameObject& target = h.holder->targetManager->gameObject();
        const Vector3 p = Helper::DrawnMiddle(target);
        const float heading = std::fabs(glm::degrees(std::atan2(p.x - from.x, p.z - from.z)));
        const float distance = glm::length(Vector2(p.x - from.x, p.z - from.z));
        const float cost = distance + (heading > kMaxHeading ? 10.f * (heading - kMaxHeading) : 0.f);
        const Swipe s = aim(p);
        const Vector2 end = fruitAt + s.delta;
        const bool crazyReach = end.y <= hi.y && end.x >= lo.x && end.x <= hi.x;
        bool better = cost < bestCost;
        if (!best)
            better = true;
        else if (wantCrazy && crazyReach != bestCrazyReach)
            better = crazyReach;
        if (better) {
            best = &target;
            bestCost = cost;
            bestCrazyReach = crazyReach;
        }
    }
    // With nothing standing to aim at (no target has come up, or the round has none), a player
    // waits a while for one to appear, then throws anyway to get on with the round.
    if (!best && mIdleFrames < kIdleFrames) {
        ++mIdleFrames;
        return false;
    }
    mIdleFrames = 0;

    Vector3 point = best ? Helper::DrawnMiddle(*best) : kStraightAhead;
    if (mSkill.aimNoise > 0) {
        std::normal_distribution<double> noise(0.0, mSkill.aimNoise);
        point.x += static_cast<float>(noise(mRandom));
        point.z += static_cast<float>(noise(mRandom));
    }
    const Swipe swipe = aim(point);

    Vector2 delta = swipe.delta;
    Vector2 start = fruitAt;
    mCrazy = false;
    if (wantCrazy) {
        // A crazy throw has to begin on the fruit; a swipe that would run off the screen from there
        // is cut short, as a player's thumb would be.
        float cut = 1.f;
        if (delta.y > 0 && fruitAt.y + delta.y > hi.y) cut = std::min(cut, (hi.y - fruitAt.y) / delta.y);
        if (delta.x > 0 && fruitAt.x + delta.x > hi.x) cut = std::min(cut, (hi.x - fruitAt.x) / delta.x);
        if (delta.x < 0 && fruitAt.x + delta.x < lo.x) cut = std::min(cut, (lo.x - fruitAt.x) / delta.x);
        const Vector2 d = delta * std::max(0.f, cut);
        if (d.y > 0 && ClearPath(fruitAt, d)) {
            delta = d;
            mCrazy = true;
        }
    }
    if (!mCrazy) {
        // The swipe begins on the fruit, as a player's does, unless it would run off the screen.
        auto keepOnScreen = [&](Vector2 p) {
            p.x = std::clamp(p.x, lo.x - std::min(0.f, delta.x), hi.x - std::max(0.f, delta.x));
            p.y = std::clamp(p.y, lo.y, hi.y - delta.y);
            return p;
        };
        start = keepOnScreen(fruitAt);
        // Like a player who has once swiped onto a button, it keeps the swipe off the interface: the
        // same swipe, moved sideways (against its lean first) or lower until its whole way is clear.
        if (!ClearPath(start, delta)) {
            const float away = delta.x > 0 ? -1.f : 1.f;
            const Vector2 shifts[] = {{away, 0.f}, {-away, 0.f}, {0.f, -1.f}, {away, -1.f}, {-away, -1.f}};
            constexpr float kStep = 40.f;
            bool found = false;
            for (int ring = 1; ring <= 12 && !found; ++ring)
                for (const Vector2& shift : shifts) {
                    const Vector2 candidate = keepOnScreen(start + shift * (kStep * static_cast<float>(ring)));
                    if (ClearPath(candidate, delta)) {
                        start = candidate;
                        found = true;
                        break;
                    }
                }
        }
    }
    mStart = start;
    mEnd = start + delta;
    mThrowsBefore = round.ThrowsDone();
    mFrames = 0;
    char line[200];
    std::snprintf(line, sizeof line,
                  "Bot: swipe from (%.0f, %.0f) by (%.0f, %.0f): heading %.1f, strength %.3f%s, at \"%s\"", mStart.x,
                  mStart.y, delta.x, delta.y, swipe.heading, delta.y / screen.y, mCrazy ? ", crazy" : "",
                  best ? best->name().c_str() : "nothing");
    Engine::Log::Info(line);
    Press(mStart);
    mPhase = mCrazy ? Phase::Holding : Phase::Swiping;
    return true;
}

void AimingBot::Step(PlayManager& round) {
    ++mFrames;
    switch (mPhase) {
        case Phase::Ready:
            Plan(round);
            break;
        case Phase::Holding: {
            // Keeps still on the fruit until the game has turned it crazy, then swipes away.
            Thrower* thrower = round.thrower();
            const bool crazy = thrower && thrower->IsCharged() && thrower->Charged->IsCrazy();
            if (crazy || mFrames >= kHoldFrames) {
                if (crazy) ++mCrazyThrows;
                mFrames = 0;
                mPhase = Phase::Swiping;
            }
            break;
        }
        case Phase::Swiping:
            if (mFrames < kSwipeFrames) {
                Move(mStart + (mEnd - mStart) * (static_cast<float>(mFrames) / kSwipeFrames));
            } else {
                Release(mEnd);
                mFrames = 0;
                mPhase = Phase::Waiting;
            }
            break;
        case Phase::Waiting:
            if (round.ThrowsDone() > mThrowsBefore) {
                mPhase = Phase::Ready;
            } else if (mFrames >= kThrowWaitFrames || round.IsOver()) {
                Engine::Log::Info("Bot: the swipe was not taken as a throw");
                ++mLostGestures;
                mPhase = Phase::Ready;
            }
            break;
    }
}

}  // namespace Quorvane::Simulate
