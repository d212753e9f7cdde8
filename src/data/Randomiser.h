#pragma once
// The game's one shared source of uniform random numbers for data choices and placement. The
// generator is made on the first draw, seeded from the clock; the runner's --seed (the engine's
// seed option) seeds it instead, so a run can be replayed. Each draw takes the lock once.
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>

#include "platform/base/Math.h"

namespace Quorvane {

class Randomiser {
public:
    Randomiser() = delete;

    // 0 .. max - 1, or 0 .. max with incl; 0 when that range is empty or negative.
    static int GenerateRandomNumber(int max, bool incl);
    // min + GenerateRandomNumber(max - min, incl).
    static int GenerateRandomNumberInRange(int min, int max, bool incl);
    // A double in [0, 1) narrowed to float (so it may round up to 1).
    static float GenerateRandomFloat();
    // from + (to - from) * r, in single precision; the range may be given backwards.
    static float GenerateRandomFloatInRange(float from, float to);
    // Each component drawn from its own range, in the order x, y, z.
    static Engine::Vector3 GenerateRandomPointInRange(const Engine::Vector3& from, const Engine::Vector3& to);
    // p moved in a random direction by mMinDistance up to 0.99 of the way to mMaxDistance.
    static Engine::Vector3 GenerateRandomPointAround(const Engine::Vector3& p, float mMinDistance, float mMaxDistance);
    // True with a chance of mPercentage in 100; drawn from the engine's random source.
    static bool RandomBool(float mPercentage);

    // Replaces the generator with one seeded by seed (the engine does this for --seed).
    static void Seed(std::uint64_t seed);

private:
    static std::uint64_t Draw(std::uint64_t exclusiveBound);  // uniform in 0 .. bound - 1
    static double DrawUnit();                                 // uniform in [0, 1)

    static std::mutex syncObj;
    static std::unique_ptr<std::mt19937_64> random;
};

}  // namespace Quorvane
