/*
 * Picks a target by weight: RandKey lays the weights end to end in file order, draws a number
 * below their total and returns the key whose stretch holds it.
 */
#include "data/Target.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "data/Randomiser.h"

namespace Quorvane {

std::string Target::TemplateName() const { return ReadText("prefab"); }
Target::TemplatePtr Target::Template() const { return ReadTemplate("prefab"); }
int Target::Rate() const { return ReadInt("rate", 1); }
int Target::Probability() const { return ReadInt("probability", 100); }

std::string Target::RandKey() {
    std::vector<std::pair<std::string, std::int64_t>> weights;
    std::int64_t total = 0;
    for (const auto& key : Keys({})) {
        std::int64_t p = Target::Get(key).Probability();
        weights.emplace_back(key, p);
        total += p;
    }
    if (weights.empty()) return {};
    // Capped because the draw takes an int.
    std::int64_t n = Randomiser::GenerateRandomNumber(static_cast<int>(std::min<std::int64_t>(total, INT_MAX)), false);
    std::int64_t a = 0;
    // Weights 100, 0 and 50 cover 0..99, nothing and 100..149, so a draw of 120 picks the third.
    for (const auto& [key, p] : weights) {
        std::int64_t c = a + p;
        if (a <= n && n < c) return key;
        a = c;
    }
    return weights.back().first;
}

}  // namespace Quorvane
