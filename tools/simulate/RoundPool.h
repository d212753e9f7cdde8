#pragma once
// Plays rounds in worker processes, at most `jobs` at a time. Every round gets a process of its
// own, forked from a parent that has never started an engine, so nothing one round leaves in the
// game's process-wide state reaches another: a round's result depends on its task alone, never on
// which worker played it or what ran before.
#include <functional>
#include <vector>

#include "simulate/RoundRunner.h"

namespace Quorvane::Simulate {

class RoundPool {
public:
    // Called in the parent as each round comes back, in the order they finish.
    using Finished = std::function<void(const RoundResult&)>;

    // Results in the order of `tasks`. A worker that dies or answers nonsense gives a Broken result
    // saying so.
    static std::vector<RoundResult> Run(const RoundSetup& setup, const std::vector<RoundTask>& tasks, int jobs,
                                        const Finished& finished = nullptr);
};

}  // namespace Quorvane::Simulate
