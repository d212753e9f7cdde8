#pragma once
// The remote-configuration service: one JSON object of keys per environment, fetched over HTTP.
//
//   GET <base address>/config/<environment id>   ->   {"MaxTargets": 4, "Credits": "...", ...}
//
// The fetch runs on a worker thread and reports on the main thread (a later frame) through
// FetchCompleted. A good answer (status 200, a JSON object of at most 64 KiB) replaces the values
// and is kept in the persistent folder ("remote-config-<environment id>.json"); setting the same
// environment in a later run serves those kept values (origin Cached) until a new answer arrives.
// Anything else - no base address, a bad address, no server, a timeout, another status, a body that
// is not a JSON object or is too large - is a failed fetch and leaves the values as they were.
//
// Typed reads return the value when the key is present with that type (an int must be a whole
// number in the 32-bit range, a float any number, a bool true/false, a string a JSON string), and
// the caller's default otherwise.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/base/Event.h"
#include "platform/json/JsonNode.h"

namespace Quorvane::Engine {

enum class ConfigOrigin { Default, Cached, Remote };
enum class ConfigRequestStatus { None = 0, Failed = 1, Success = 2, Pending = 3 };

struct ConfigResponse {
    ConfigOrigin requestOrigin = ConfigOrigin::Default;  // where the values now in use came from
    ConfigRequestStatus status = ConfigRequestStatus::None;
    std::string error;  // why a failed fetch failed
};

class RemoteConfigClient {
public:
    static constexpr std::size_t kMaxResponseBytes = 64 * 1024;
    static constexpr int kConnectTimeoutSeconds = 3;
    static constexpr int kReadTimeoutSeconds = 3;

    // baseUrl: "http://host:port" or "https://host/some/prefix"; empty means no service.
    explicit RemoteConfigClient(std::string baseUrl);
    // A fetch still running finishes on its own thread and reports nowhere.
    ~RemoteConfigClient();
    RemoteConfigClient(const RemoteConfigClient&) = delete;
    RemoteConfigClient& operator=(const RemoteConfigClient&) = delete;

    // Chooses the environment; serves the values kept from its last good answer, if any.
    void SetEnvironmentID(const std::string& id);
    const std::string& EnvironmentID() const;

    // Raised on the main thread when a fetch completes (or at once when it cannot start).
    Event<const ConfigResponse&> FetchCompleted;

    // Starts a fetch for the environment, sending the attributes (objects; empty ones are left out).
    void FetchConfigs(const JsonNode& userAttributes, const JsonNode& appAttributes);

    int GetInt(const std::string& key, int defaultValue) const;
    bool GetBool(const std::string& key, bool defaultValue) const;
    float GetFloat(const std::string& key, float defaultValue) const;
    std::string GetString(const std::string& key, std::string defaultValue) const;
    bool HasKey(const std::string& key) const;

    ConfigOrigin origin() const;
    // The file the last good answer of the environment is kept in.
    std::string CacheFile() const;

    struct Core;

private:
    std::string mBaseUrl;
    std::shared_ptr<Core> mCore;
};

}  // namespace Quorvane::Engine
