/*
 * Holds one shared state and environment name behind a mutex and answers requests through task
 * objects. A request returns its task at once, and the engine's queue fills it in later; callers
 * watch its done flag. The consent check succeeds only once initialising has completed.
 */
#include "platform/services/CloudServices.h"

#include <mutex>

#include "platform/scene/Engine.h"

namespace Quorvane::Engine {

namespace {
struct CoreState {
    std::mutex mutex;
    CloudServices::State state = CloudServices::State::Uninitialized;
    std::string environment;
};
CoreState& Core() {
    static CoreState s;
    return s;
}

template <typename T, typename Fn>
std::shared_ptr<ServiceTask<T>> CompleteNextFrame(Fn finish) {
    auto task = std::make_shared<ServiceTask<T>>();
    // Holding the task by shared pointer keeps it alive even if the caller drops it before
    // completion.
    auto complete = [task, finish] {
        finish(*task);
        // Set last, so a finished task already has its result or error.
        task->done = true;
    };
    // Without an engine there is no queue, so the task comes back already completed.
    if (EngineCore::HasCurrent())
        EngineCore::Current().Post(complete);
    else
        complete();
    return task;
}
}  // namespace

std::shared_ptr<ServiceTask<bool>> CloudServices::InitializeAsync(const InitializationOptions& options) {
    {
        // The lock ends with this block, because without an engine the completion below runs at
        // once and takes the same mutex.
        std::lock_guard lock(Core().mutex);
        Core().state = State::Initializing;
    }
    // Copied, since the caller's options may be gone when the completion runs.
    std::string environment = options.environmentName;
    return CompleteNextFrame<bool>([environment](ServiceTask<bool>& task) {
        std::lock_guard lock(Core().mutex);
        if (environment.empty()) {
            task.error = "the environment name is empty";
            Core().state = State::Uninitialized;
            return;
        }
        Core().environment = environment;
        Core().state = State::Initialized;
        task.result = true;
    });
}

CloudServices::State CloudServices::state() {
    std::lock_guard lock(Core().mutex);
    return Core().state;
}

std::string CloudServices::environmentName() {
    std::lock_guard lock(Core().mutex);
    return Core().environment;
}

std::shared_ptr<ServiceTask<std::vector<std::string>>> CloudServices::CheckForRequiredConsents() {
    return CompleteNextFrame<std::vector<std::string>>([](ServiceTask<std::vector<std::string>>& task) {
        // state() takes the lock itself, so none may be held here. On success the result is left
        // as an empty list: no consent is needed.
        if (state() != State::Initialized) task.error = "the cloud services are not initialised";
    });
}

}  // namespace Quorvane::Engine
