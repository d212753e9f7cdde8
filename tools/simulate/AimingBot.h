#pragma once
// A player for the simulator. Between two frames it looks at the round, and whenever a fruit is
// charged it picks a standing target, works out the swipe that sends the fruit there (the lean of
// the swipe for the heading, its height as a share of the screen for the strength), spoils the aim
// by its skill, and plays the swipe through the engine's input as touches or the mouse. Now and
// then it first holds the fruit until it turns crazy.
#include <cstdint>
#include <random>
#include <string>

#include "platform/base/Application.h"
#include "platform/base/Math.h"

namespace Quorvane {
class PlayManager;
}

namespace Quorvane::Simulate {

class AimingBot {
public:
    struct Skill {
        double aimNoise = 0.3;   // world units, standard deviation of the aim point in x and in z
        double crazyRate = 0.1;  // share of throws made crazy first
    };

    AimingBot(Skill skill, std::uint64_t seed);

    // Looks at the round after a frame and feeds the input the next frame will read.
    void Step(PlayManager& round);

    int crazyThrows() const { return mCrazyThrows; }
    // Gestures the round did not take as a throw (they should not happen; the report shows them).
    int lostGestures() const { return mLostGestures; }

    // The swipe, in screen pixels, that sends a fruit of `mass` (physics mass) and weight class
    // `weight` from `from` through `point`, for a screen of `screen` pixels, with the game's
    // thrust range. The heading is held within what the game takes.
    struct Swipe {
        Engine::Vector2 delta{0, 0};  // release minus press
        float heading = 0;            // degrees, positive to the right
        float strength = 0;           // share of the screen height
    };
    static Swipe Aim(const Engine::Vector3& from, const Engine::Vector3& point, float mass, const std::string& weight,
                     const Engine::Vector2& screen, float minThrust, float maxThrust);

private:
    enum class Phase { Ready, Holding, Swiping, Waiting };

    bool Plan(PlayManager& round);
    void Press(const Engine::Vector2& at);
    void Move(const Engine::Vector2& at);
    void Release(const Engine::Vector2& at);

    Skill mSkill;
    std::mt19937_64 mRandom;
    Phase mPhase = Phase::Ready;
    Engine::Vector2 mStart{0, 0}, mEnd{0, 0};
    int mFrames = 0;        // frames spent in the current phase
    int mThrowsBefore = 0;  // the round's throws when the gesture began
    bool mCrazy = false;
    int mCrazyThrows = 0;
    int mLostGestures = 0;
    int mIdleFrames = 0;  // frames with a fruit ready and no target standing
};

}  // namespace Quorvane::Simulate
