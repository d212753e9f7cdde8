/*
 * Keeps the round's points in one shared int that scoring code adds to and others read back.
 */
#include "play/ScoreManager.h"

#include <cstdint>
#include <limits>

namespace Quorvane {

void ScoreManager::AddScore(int s) {
    // Summed in 64 bits, so two ints cannot overflow before the clamp.
    const std::int64_t sum = static_cast<std::int64_t>(static_cast<int>(score)) + s;
    constexpr std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    score = static_cast<int>(sum < lo ? lo : sum > hi ? hi : sum);
}

int ScoreManager::GetScore() { return score; }

void ScoreManager::ResetScore() { score = 0; }

}  // namespace Quorvane
