#pragma once
// The points of the round being played. The round controller resets and adds to them; the score
// text shows them every frame; a completed round hands them to the store.
#include <cstdint>

#include "core/EngineLife.h"

namespace Quorvane {

class ScoreManager {
public:
    ScoreManager() = delete;

    // Reads and assigns as an int. It belongs to the engine it was last set in: a new engine (a new
    // run of the game, or the next test) starts from 0, as a new round does.
    class RoundPoints {
    public:
        constexpr RoundPoints() : mValue(0), mLife(0) {}
        operator int() const { return mLife == EngineLife::Current() ? mValue : 0; }
        RoundPoints& operator=(int value) {
            mValue = value;
            mLife = EngineLife::Current();
            return *this;
        }

    private:
        int mValue;
        std::uint64_t mLife;
    };

    static inline RoundPoints score;

    // A sum past the int range is held at the nearest end instead of wrapping.
    static void AddScore(int s);
    static int GetScore();
    static void ResetScore();
};

}  // namespace Quorvane
