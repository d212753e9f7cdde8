/*
 * Fetches a JSON object of settings over HTTP and answers typed lookups from it, falling back to
 * the caller's default when a value is missing or does not fit. Choosing an environment first
 * loads the values kept on disk for it; a successful fetch replaces them and rewrites that file,
 * while a failed one leaves the values in use alone. State lives in a shared Core that a running
 * request holds weakly, and the destructor empties the mailbox, so late answers are dropped.
 * Listeners hear of each outcome through FetchCompleted.
 */
#include "platform/services/RemoteConfigClient.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>

#include "platform/base/Application.h"
#include "platform/base/DataFiles.h"
#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/json/CharConv.h"
#include "platform/scene/Engine.h"
#include "platform/services/HttpGet.h"

namespace Quorvane::Engine {

namespace fs = std::filesystem;

namespace {

// Explicit ASCII ranges keep the result independent of the locale. CacheFile uses this set as
// well, minus the dot.
bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

std::string PercentEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned, or c >> 4 could be negative for non-ASCII text and index before
    // the table. A "/" (0x2F) becomes "%2F".
    for (unsigned char c : s) {
        if (Unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The JSON number text as a double (exponents allowed, as JSON writes them).
bool NumberValue(const JsonNode& node, double& out) {
    if (node.GetKind() != JsonNode::Kind::Number) return false;
    const std::string& t = node.Text();
    auto r = CharConv::FromGeneral(t.data(), t.data() + t.size(), out);
    // The number must use up the whole text and be finite; otherwise callers fall back to their
    // default.
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(out);
}

// Splits "http://host:port/prefix" into "http://host:port" and "/prefix". False for anything
// that is not an http or https address.
bool SplitAddress(const std::string& base, std::string& schemeHostPort, std::string& prefix) {
    std::string::size_type scheme = base.find("://");
    if (scheme == std::string::npos) return false;
    std::string s = base.substr(0, scheme);
    if (s != "http" && s != "https") return false;
    std::string::size_type slash = base.find('/', scheme + 3);
    schemeHostPort = base.substr(0, slash);
    prefix = slash == std::string::npos ? "" : base.substr(slash);
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    return schemeHostPort.size() > scheme + 3;
}

}  // namespace

struct RemoteConfigClient::Core {
    RemoteConfigClient* owner = nullptr;
    std::string environment;
    JsonNode values = JsonNode::Object();
    ConfigOrigin origin = ConfigOrigin::Default;
    std::shared_ptr<HttpMailbox> box = std::make_shared<HttpMailbox>();

    std::string CacheFile() const {
        std::string name;
        // Anything that could act as a path separator or dot turns into an underscore: "dev/1.0"
        // is kept in "remote-config-dev_1_0.json".
        for (unsigned char c : environment) name += Unreserved(c) && c != '.' ? static_cast<char>(c) : '_';
        return Application::persistentDataPath() + "/remote-config-" + name + ".json";
    }

    // The response carries the origin of the values now in use, so after a failed fetch it can
    // still say Cached or Remote.
    void Report(ConfigRequestStatus status, std::string error = {}) {
        ConfigResponse response{origin, status, std::move(error)};
        owner->FetchCompleted.Invoke(response);
    }

    // The body is checked in full before values is touched, so a bad answer cannot leave the
    // settings half replaced.
    void Finish(HttpAnswer result) {
        std::string error = result.error;
        JsonNode answer;
        if (error.empty()) {
            if (result.body.size() > kMaxResponseBytes) {
                error = "the answer is larger than 64 KiB";
            } else if (auto parsed = JsonNode::Parse(result.body); !parsed) {
                error = "the answer is not JSON (" + parsed.error + ")";
            } else if (!parsed.node.IsObject()) {
                error = "the answer is not a JSON object";
            } else {
                answer = std::move(parsed.node);
            }
        }
        if (!error.empty()) {
            Log::Warning("Remote configuration from " + result.url + " failed: " + error);
            Report(ConfigRequestStatus::Failed, error);
            return;
        }
        values = std::move(answer);
        origin = ConfigOrigin::Remote;
        std::string reason;
        // The raw body is kept, for LoadCache to parse again. A failed write costs only the copy
        // for the next run: the new values are already in use and the fetch still counts as a
        // success.
        if (!DataFiles::Write(CacheFile(), result.body, reason))
            Log::Warning("Remote configuration not kept for the next run: " + reason);
        Report(ConfigRequestStatus::Success);
    }

    // Resets to an empty object first, so that no setting of the previous environment remains when
    // the new one has no usable file.
    void LoadCache() {
        values = JsonNode::Object();
        origin = ConfigOrigin::Default;
        fs::path file = CacheFile();
        auto read = DataFiles::Read(file, kMaxResponseBytes);
        // Normal before the first successful fetch, so it passes without a warning.
        if (read.status == DataFiles::Status::Missing) return;
        auto parsed = JsonNode::Parse(read.bytes);
        if (!read || !parsed || !parsed.node.IsObject()) {
            Log::Warning("Kept remote configuration " + file.string() + " is unreadable (" +
                         (read ? "not a JSON object" : read.error) + "); using the defaults");
            return;
        }
        values = std::move(parsed.node);
        origin = ConfigOrigin::Cached;
    }
};

RemoteConfigClient::RemoteConfigClient(std::string baseUrl)
    : mBaseUrl(std::move(baseUrl)), mCore(std::make_shared<Core>()) {
    mCore->owner = this;
    // The engine is picked up here and not looked for again: a client made before the engine
    // starts reports "no engine to report to" on its fetches.
    if (EngineCore::HasCurrent()) mCore->box->engine = &EngineCore::Current();
}

RemoteConfigClient::~RemoteConfigClient() {
    // Waits for a delivery in progress on the worker's side; once the pointer is cleared,
    // DeliverHttpAnswer posts nothing more.
    std::lock_guard lock(mCore->box->mutex);
    mCore->box->engine = nullptr;
}

void RemoteConfigClient::SetEnvironmentID(const std::string& id) {
    // Must be set before loading, since the cache file's name is derived from it.
    mCore->environment = id;
    mCore->LoadCache();
}

const std::string& RemoteConfigClient::EnvironmentID() const { return mCore->environment; }
ConfigOrigin RemoteConfigClient::origin() const { return mCore->origin; }
std::string RemoteConfigClient::CacheFile() const { return mCore->CacheFile(); }

// The failures found here are reported before this call returns, so listeners must be attached
// beforehand; the outcome of a request that was started arrives in a later frame.
void RemoteConfigClient::FetchConfigs(const JsonNode& userAttributes, const JsonNode& appAttributes) {
    std::string schemeHostPort, prefix;
    if (mBaseUrl.empty()) {
        mCore->Report(ConfigRequestStatus::Failed, "no remote-configuration address is set");
        return;
    }
    if (!SplitAddress(mBaseUrl, schemeHostPort, prefix)) {
        Log::Warning("Remote configuration address \"" + mBaseUrl + "\" is not an http or https address");
        mCore->Report(ConfigRequestStatus::Failed, "not an http or https address");
        return;
    }
    bool engineRunning;
    {
        std::lock_guard lock(mCore->box->mutex);
        engineRunning = mCore->box->engine != nullptr;
    }
    if (!engineRunning) {
        mCore->Report(ConfigRequestStatus::Failed, "no engine to report to");
        return;
    }
    std::string path = prefix + "/config/" + PercentEncode(mCore->environment);
    std::string query;
    // Attributes with the JSON text {"a":1} give "?userAttributes=%7B%22a%22%3A1%7D"; empty ones
    // are left out.
    if (userAttributes.Count() > 0) query += "userAttributes=" + PercentEncode(userAttributes.ToJson());
    if (appAttributes.Count() > 0)
        query += (query.empty() ? "" : "&") + std::string("appAttributes=") + PercentEncode(appAttributes.ToJson());
    if (!query.empty()) path += "?" + query;

    // A strong pointer here would keep Core alive past its client and let Finish call through a
    // dangling owner.
    std::weak_ptr<Core> weak = mCore;
    auto report = [weak](HttpAnswer answer) {
        if (auto core = weak.lock()) core->Finish(std::move(answer));
    };
    HttpGet({schemeHostPort, path, kConnectTimeoutSeconds, kReadTimeoutSeconds, kMaxResponseBytes}, mCore->box,
            std::move(report));
}

bool RemoteConfigClient::HasKey(const std::string& key) const { return mCore->values.Has(key); }

int RemoteConfigClient::GetInt(const std::string& key, int defaultValue) const {
    double v;
    if (!NumberValue(mCore->values[key], v)) return defaultValue;
    // Whole numbers pass however they are written, so 3e2 gives 300; 2.5 and 3000000000 give the
    // default. The range must be tested before the cast, which is undefined for values that do not
    // fit.
    if (v != std::floor(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return defaultValue;
    return static_cast<int>(v);
}

bool RemoteConfigClient::GetBool(const std::string& key, bool defaultValue) const {
    const JsonNode& n = mCore->values[key];
    // No conversion between kinds: the string "true" or the number 1 gives the default.
    return n.GetKind() == JsonNode::Kind::Bool ? n.Text() == "true" : defaultValue;
}

float RemoteConfigClient::GetFloat(const std::string& key, float defaultValue) const {
    double v;
    if (!NumberValue(mCore->values[key], v)) return defaultValue;
    // A value such as 1e39 fits a double but not a float, so it gives the default.
    if (std::fabs(v) > std::numeric_limits<float>::max()) return defaultValue;
    return static_cast<float>(v);
}

std::string RemoteConfigClient::GetString(const std::string& key, std::string defaultValue) const {
    const JsonNode& n = mCore->values[key];
    return n.GetKind() == JsonNode::Kind::String ? n.Text() : defaultValue;
}

}  // namespace Quorvane::Engine
