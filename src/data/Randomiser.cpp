/*
 * Draws the game's random numbers from one shared generator that comes into being on first use.
 * Whole numbers go through Draw and fractions through DrawUnit; each takes the lock for a single
 * draw, so the helpers that need several draws may interleave with other threads. A seeded run
 * therefore repeats only if the draws come in the same order. RandomBool stands apart and asks the
 * engine's source.
 */
#include "data/Randomiser.h"

#include <chrono>

#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/scene/Engine.h"

namespace Quorvane {

std::mutex Randomiser::syncObj;
std::unique_ptr<std::mt19937_64> Randomiser::random;

namespace {
// The caller must hold syncObj: the test and the creation are separate steps, and the returned
// reference is used after this returns.
std::mt19937_64& Generator(std::unique_ptr<std::mt19937_64>& random) {
    if (!random) {
        auto seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                    static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        random = std::make_unique<std::mt19937_64>(seed);
    }
    return *random;
}
}  // namespace

void Randomiser::Seed(std::uint64_t seed) {
    std::lock_guard lock(syncObj);
    random = std::make_unique<std::mt19937_64>(seed);
}

// The bound must be at least 1, as 0 - 1 would wrap to the largest 64-bit value. Both callers
// return early on an empty range.
std::uint64_t Randomiser::Draw(std::uint64_t exclusiveBound) {
    std::lock_guard lock(syncObj);
    std::uniform_int_distribution<std::uint64_t> d(0, exclusiveBound - 1);
    return d(Generator(random));
}

double Randomiser::DrawUnit() {
    std::lock_guard lock(syncObj);
    std::uniform_real_distribution<double> d(0.0, 1.0);
    return d(Generator(random));
}

int Randomiser::GenerateRandomNumber(int max, bool incl) {
    // Worked in 64 bits so that max + 1 cannot overflow.
    std::int64_t bound = static_cast<std::int64_t>(max) + (incl ? 1 : 0);
    if (bound <= 0) return 0;
    return static_cast<int>(Draw(static_cast<std::uint64_t>(bound)));
}

int Randomiser::GenerateRandomNumberInRange(int min, int max, bool incl) {
    // Widened before subtracting, since INT_MAX - INT_MIN does not fit an int. For 3 to 5 with
    // incl the span is 2 and the bound 3, giving 3, 4 or 5.
    std::int64_t span = static_cast<std::int64_t>(max) - min;
    std::int64_t bound = span + (incl ? 1 : 0);
    if (bound <= 0) return min;
    return static_cast<int>(min + static_cast<std::int64_t>(Draw(static_cast<std::uint64_t>(bound))));
}

float Randomiser::GenerateRandomFloat() { return static_cast<float>(DrawUnit()); }

float Randomiser::GenerateRandomFloatInRange(float from, float to) {
    float r = static_cast<float>(DrawUnit());
    return from + (to - from) * r;
}

Engine::Vector3 Randomiser::GenerateRandomPointInRange(const Engine::Vector3& from, const Engine::Vector3& to) {
    float x = GenerateRandomFloatInRange(from.x, to.x);
    float y = GenerateRandomFloatInRange(from.y, to.y);
    float z = GenerateRandomFloatInRange(from.z, to.z);
    return {x, y, z};
}

Engine::Vector3 Randomiser::GenerateRandomPointAround(const Engine::Vector3& p, float mMinDistance,
                                                      float mMaxDistance) {
    int dist = GenerateRandomNumber(100, false);
    int dx = GenerateRandomNumber(100, false);
    int dy = GenerateRandomNumber(100, false);
    int dz = GenerateRandomNumber(100, false);
    // Each component runs from -100 (draw 0) to 98 (draw 99) in steps of 2. Three draws of 50 make
    // the zero vector, and then p itself is returned whatever the distances.
    Engine::Vector3 direction(static_cast<float>(2 * dx - 100), static_cast<float>(2 * dy - 100),
                              static_cast<float>(2 * dz - 100));
    float length = glm::length(direction);
    if (length > 0) direction /= length;  // the zero vector stays zero
    // For distances 2 to 4, a dist of 50 gives 3 and the highest, 99, gives 3.98.
    float distance = (mMaxDistance - mMinDistance) * static_cast<float>(dist) / 100.f + mMinDistance;
    return p + direction * distance;
}

bool Randomiser::RandomBool(float mPercentage) {
    return static_cast<float>(Engine::Random::Range(0, 100)) < mPercentage;
}

// A seeded engine seeds the game's generator as well, so --seed replays data choices too.
QV_REGISTER_SYSTEM(-999, [](const Engine::EngineOptions& options) -> std::unique_ptr<Engine::EngineSystem> {
    // Without the option the present generator is left alone. No system is made; the registration
    // serves just to run this at engine start.
    if (options.seed) Randomiser::Seed(*options.seed);
    return nullptr;
});

}  // namespace Quorvane
