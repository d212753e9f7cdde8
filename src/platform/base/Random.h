#pragma once
// The engine's own random source (random headings, yes/no draws). Seeded by --seed.

namespace Quorvane::Engine {

class Random {
public:
    static void InitState(unsigned long long seed);
    static float Range(float minInclusive, float maxInclusive);
    static int Range(int minInclusive, int maxExclusive);
    static float value();  // 0..1, both ends included
};

}  // namespace Quorvane::Engine
