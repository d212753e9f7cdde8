/*
 * Draws floats and ints from one generator shared by the whole process, seeded from the device
 * until InitState reseeds it; from then on the same calls in the same order repeat their values.
 */
#include "platform/base/Random.h"

#include <cstdint>
#include <random>

namespace Quorvane::Engine {

namespace {
std::mt19937_64& Rng() {
    static std::mt19937_64 rng{std::random_device{}()};
    return rng;
}
}  // namespace
void Random::InitState(unsigned long long seed) { Rng().seed(seed); }
float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    // Both ends included: draw on a grid that contains both.
    std::uniform_int_distribution<uint32_t> d(0, 1u << 24);
    // A float holds integers exactly up to 2^24, so t reaches both 0 and 1 exactly.
    float t = static_cast<float>(d(Rng())) / static_cast<float>(1u << 24);
    return minInclusive + (maxInclusive - minInclusive) * t;
}
int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // This distribution includes both ends, hence the - 1: Range(0, 3) gives 0, 1 or 2.
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(Rng());
}
float Random::value() { return Range(0.f, 1.f); }

}  // namespace Quorvane::Engine
