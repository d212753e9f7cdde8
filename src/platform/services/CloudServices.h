#pragma once
// The cloud-services core that the outside services share, as a small local layer: initialising
// it records the environment and completes in the next frame; the analytics consent check answers
// that no consent is required (the local analytics client keeps its events on the device).
#include <memory>
#include <string>
#include <vector>

namespace Quorvane::Engine {

// An operation that completes on the main thread in a later frame.
template <typename T>
struct ServiceTask {
    bool done = false;
    std::string error;  // set when the operation failed
    T result{};
    bool failed() const { return !error.empty(); }
};

struct InitializationOptions {
    std::string environmentName = "production";
    InitializationOptions& SetEnvironmentName(std::string name) {
        environmentName = std::move(name);
        return *this;
    }
};

class CloudServices {
public:
    enum class State { Uninitialized, Initializing, Initialized };

    // Fails (in the next frame) for an empty environment name.
    static std::shared_ptr<ServiceTask<bool>> InitializeAsync(const InitializationOptions& options);
    static State state();
    static std::string environmentName();

    // The data-collection consents the analytics needs asked for; none.
    static std::shared_ptr<ServiceTask<std::vector<std::string>>> CheckForRequiredConsents();
};

}  // namespace Quorvane::Engine
