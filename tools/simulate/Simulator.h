#pragma once
// `quorvane simulate`: plays many rounds headless with a bot and reports what the remote values do
// to a round (see docs/simulator.md).
#include <cstdint>
#include <functional>
#include <vector>

#include "simulate/RoundRunner.h"
#include "simulate/SimulationReport.h"

namespace Quorvane::Simulate {

class Simulator {
public:
    // The command: argv[0] is "simulate". Returns the process's exit status.
    static int Main(int argc, char** argv);

    // Plays the rounds the options ask for and gathers them in round order.
    //
    // Each round is played on a fresh engine in a process of its own, from seeds made of the run's
    // seed and the round's number alone. The stored total does carry over from round to round, so
    // that rounds are played at the rank the total has reached; to play rounds side by side anyway,
    // the rounds are taken in batches that all start from the total before the batch, and when a
    // round moves the total into another rank, the rest of its batch is played again from there.
    // The batches' sizes follow from the results alone, never from the number of workers, so every
    // round sees exactly the same inputs with any --jobs, and so gives the same result.
    static SimulationReport Run(const SimulateOptions& options, const RoundSetup& setup,
                                const std::vector<RankInfo>& ranks,
                                const std::function<void(int roundsDone)>& progress = nullptr);

    // The seeds of round `index` of a run seeded with `seed`.
    static std::uint64_t EngineSeed(std::uint64_t seed, int index);
    static std::uint64_t BotSeed(std::uint64_t seed, int index);
    // How many rounds to play side by side from `total`: as many as cannot reach the next rank's
    // points at `mostPoints` a round, within fixed bounds.
    static int BatchSize(long long total, const std::vector<RankInfo>& ranks, long long mostPoints);
};

}  // namespace Quorvane::Simulate
