/*
 * Start launches Bootstrap as a coroutine, which waits for the cloud core and then for the consent
 * check; the check is requested only once the core has come up without an error.
 */
#include "services/ServicesBootstrap.h"

#include "platform/base/Log.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Registry.h"
#include "platform/services/CloudServices.h"

namespace Quorvane {

using Engine::CloudServices;
using Engine::Log;

QV_REGISTER_COMPONENT(ServicesBootstrap);

void ServicesBootstrap::Serialize(Engine::Archive& archive) { archive.Field("environment", environment); }

void ServicesBootstrap::Start() { StartCoroutine(Bootstrap(environment)); }

// The environment is taken by value so that the coroutine keeps its own copy; it is read again
// after the first wait, when a reference could have gone stale.
Engine::Routine ServicesBootstrap::Bootstrap(std::string environment) {
    Engine::InitializationOptions options;
    options.SetEnvironmentName(environment);
    auto init = CloudServices::InitializeAsync(options);
    // Named awaiters: g++ 12 destroys a temporary awaiter holding a lambda twice.
    Engine::WaitUntil initialised{[init] { return init->done; }};
    co_await initialised;
    // The wait ends on done, which covers failure too, so the outcome is checked separately.
    if (init->failed()) {
        Log::Warning("An error occurred during the cloud services' initialisation: " + init->error);
        co_return;
    }
    Log::Info("Cloud services initialised (environment \"" + environment + "\")");
    auto consents = CloudServices::CheckForRequiredConsents();
    Engine::WaitUntil answered{[consents] { return consents->done; }};
    co_await answered;
    if (consents->failed())
        Log::Warning("An error occurred during the cloud services' initialisation: " + consents->error);
}

}  // namespace Quorvane
