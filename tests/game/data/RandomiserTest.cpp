// The shared random source: ranges, edge cases and reproducible seeding.
#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "data/Randomiser.h"

using Quorvane::Randomiser;
using Quorvane::Engine::Vector3;

namespace {

// Collects the distinct results of n draws, so comparing with an expected set catches both a value
// outside the range and an allowed value that never turns up. The plain function pointer accepts
// only lambdas without captures.
std::set<int> Seen(int n, int (*draw)()) {
    std::set<int> s;
    for (int i = 0; i < n; ++i) s.insert(draw());
    return s;
}

TEST(RandomiserTest, IntegerRanges) {
    struct Case {
        const char* name;
        int (*draw)();
        std::set<int> expected;
    };
    // Limits of zero and below must give 0. The INT32_MAX case folds each draw to 1 or -1, since
    // its values can't be listed; adding one to that limit to make it inclusive would overflow an
    // int.
    const std::vector<Case> cases = {
        {"1 exclusive", [] { return Randomiser::GenerateRandomNumber(1, false); }, {0}},
        {"1 inclusive", [] { return Randomiser::GenerateRandomNumber(1, true); }, {0, 1}},
        {"0 exclusive", [] { return Randomiser::GenerateRandomNumber(0, false); }, {0}},
        {"0 inclusive", [] { return Randomiser::GenerateRandomNumber(0, true); }, {0}},
        {"negative", [] { return Randomiser::GenerateRandomNumber(-5, true); }, {0}},
        {"5 exclusive", [] { return Randomiser::GenerateRandomNumber(5, false); }, {0, 1, 2, 3, 4}},
        {"2..4 inclusive", [] { return Randomiser::GenerateRandomNumberInRange(2, 4, true); }, {2, 3, 4}},
        {"2..4 exclusive", [] { return Randomiser::GenerateRandomNumberInRange(2, 4, false); }, {2, 3}},
        {"3..3", [] { return Randomiser::GenerateRandomNumberInRange(3, 3, false); }, {3}},
        {"max int inclusive stays in range",
         [] { return Randomiser::GenerateRandomNumber(INT32_MAX, true) >= 0 ? 1 : -1; },
         {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With five even outcomes, the chance that 400 draws miss one is about 5 * 0.8^400, so a
        // missing value means a wrong range and not bad luck.
        EXPECT_EQ(Seen(400, c.draw), c.expected);
    }
}

TEST(RandomiserTest, FloatRanges) {
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(Randomiser::GenerateRandomFloatInRange(5, 5), 5.f);
        // The bounds are passed in reverse here, and the result must still lie between -1 and 1.
        float back = Randomiser::GenerateRandomFloatInRange(1, -1);
        EXPECT_GE(back, -1.f);
        EXPECT_LE(back, 1.f);
        float f = Randomiser::GenerateRandomFloat();
        EXPECT_GE(f, 0.f);
        EXPECT_LE(f, 1.f);
        Vector3 p = Randomiser::GenerateRandomPointInRange({-1, 1, -3.5f}, {1, 2, -0.5f});
        // Each axis has its own range; z lies wholly below zero, so a mix-up of axes or signs
        // shows.
        EXPECT_TRUE(p.x >= -1 && p.x <= 1 && p.y >= 1 && p.y <= 2 && p.z >= -3.5f && p.z <= -0.5f);
    }
}

TEST(RandomiserTest, PointAroundKeepsItsDistance) {
    const Vector3 centre(1, 2, 3);
    for (int i = 0; i < 300; ++i) {
        Vector3 q = Randomiser::GenerateRandomPointAround(centre, 2, 2);
        float d = glm::length(q - centre);
        // Equal minimum and maximum distances fix the distance at 2, within float rounding. A
        // point on the centre itself is accepted too.
        EXPECT_TRUE(std::fabs(d - 2) < 1e-4f || d < 1e-6f) << d;
        float between = glm::length(Randomiser::GenerateRandomPointAround(centre, 1, 3) - centre);
        // The upper bound checked is 2.98, not the 3 passed in, so a change that lets the distance
        // reach 3 can fail here.
        EXPECT_TRUE((between >= 1 - 1e-4f && between <= 2.98f + 1e-4f) || between < 1e-6f) << between;
    }
}

TEST(RandomiserTest, RandomBoolAtTheEnds) {
    // The argument is a percentage; repeating the draw matters because one wrong comparison at 0
    // or 100 would show only on rare draws.
    for (int i = 0; i < 200; ++i) {
        EXPECT_FALSE(Randomiser::RandomBool(0));
        EXPECT_TRUE(Randomiser::RandomBool(100));
        EXPECT_TRUE(Randomiser::RandomBool(100.5f));
    }
}

// Advances the shared generator by twenty draws, so a caller that wants a known sequence must seed
// right before it. The wide range makes a chance match between two seeds practically impossible.
std::vector<int> Sequence() {
    std::vector<int> s;
    for (int i = 0; i < 20; ++i) s.push_back(Randomiser::GenerateRandomNumber(1000000, false));
    return s;
}

class RandomiserSeedTest : public QuorvaneTest::EngineTest {};

TEST_F(RandomiserSeedTest, TheEnginesSeedReplaysTheDraws) {
    Randomiser::Seed(7);
    const auto seeded = Sequence();
    Randomiser::Seed(8);
    EXPECT_NE(Sequence(), seeded);
    // The fixture's engine is seeded with 1, like a run with --seed 1.
    Start();
    // The generator was last seeded with 8 and has moved on, so the match after the restart holds
    // only if Start seeds it again.
    const auto first = Sequence();
    engine.reset();
    Start();
    EXPECT_EQ(Sequence(), first);
    // Ties the replay to the seed value itself: seeding by hand with 1 must give what the engine's
    // start gave.
    Randomiser::Seed(1);
    EXPECT_EQ(Sequence(), first);
}

}  // namespace
