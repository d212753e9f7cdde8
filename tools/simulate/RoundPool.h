#pragma once
// Plays rounds in worker processes, at most `jobs` at a time. The workers are forked from a parent
// that has never started an engine and stay for the whole run: each plays round after round, every
// round on a fresh engine, and keeps the resources it has loaded (Resources::KeepLoaded), so they
// are loaded once a worker rather than once a round. A round's result depends on its task alone,
// never on which worker played it or what that worker played before; a worker whose round broke
// leaves, and a new one takes the next round.
#include <functional>
#include <memory>
#include <vector>

#include "simulate/RoundRunner.h"

namespace Quorvane::Simulate {

class RoundPool {
public:
    // Called in the parent as each round comes back, in the order they finish.
    using Finished = std::function<void(const RoundResult&)>;

    RoundPool(const RoundSetup& setup, int jobs);
    ~RoundPool();  // the workers are told to leave and waited for
    RoundPool(const RoundPool&) = delete;
    RoundPool& operator=(const RoundPool&) = delete;

    // Results in the order of `tasks`. A worker that dies or answers nonsense gives a Broken result
    // saying so.
    std::vector<RoundResult> Run(const std::vector<RoundTask>& tasks, const Finished& finished = nullptr);

    // Worker processes started so far, those that left early included.
    int WorkersStarted() const;

private:
    struct Workers;
    std::unique_ptr<Workers> mWorkers;
};

}  // namespace Quorvane::Simulate
