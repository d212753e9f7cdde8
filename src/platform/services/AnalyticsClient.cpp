/*
 * Turns events and user properties into single JSON lines and appends them to a local file. The
 * public calls differ only in the type and payload they hand to one shared writer, which adds the
 * time and logs a failed write. Nothing is buffered between calls.
 */
#include "platform/services/AnalyticsClient.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/base/Application.h"
#include "platform/base/DataFiles.h"
#include "platform/base/Log.h"

namespace Quorvane::Engine {
namespace {

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// One line: time, type and name first, then what the line carries.
void Append(const char* type, const std::string& name, const char* field, nlohmann::ordered_json value) {
    // The ordered kind of JSON keeps keys in the order they are set here; the plain kind would
    // sort them by name.
    nlohmann::ordered_json line;
    line["time"] = UtcNow();
    line["type"] = type;
    line["name"] = name;
    line[field] = std::move(value);
    const auto path = AnalyticsClient::FilePath();
    // Replacement of bad UTF-8 keeps a rank name with a stray byte from losing the whole line.
    std::string reason;
    // An indent of -1 puts the whole object on one line, and line breaks inside names are escaped,
    // so each record stays one line.
    if (!DataFiles::Append(path, line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n",
                           reason))
        Log::Error("Analytics: " + reason + "; the " + name + " line is lost");
}

}  // namespace

std::filesystem::path AnalyticsClient::FilePath() {
    return std::filesystem::path(Application::persistentDataPath()) / FileName;
}

void AnalyticsClient::LogEvent(const std::string& name) {
    // The explicit empty object is written as {}; a default JSON value would be written as null.
    Append("event", name, "parameters", nlohmann::ordered_json::object());
}

void AnalyticsClient::LogEvent(const std::string& name, const std::string& parameter, std::int64_t value) {
    nlohmann::ordered_json parameters;
    parameters[parameter] = value;
    Append("event", name, "parameters", std::move(parameters));
}

void AnalyticsClient::SetUserProperty(const std::string& name, const std::string& value) {
    Append("user_property", name, "value", value);
}

}  // namespace Quorvane::Engine
