#pragma once
// The analytics service of the desktop build: a local client that appends one JSON line per
// event or user property to "analytics.jsonl" in the persistent data folder, for example
//
//   {"time":"2024-05-01T10:00:00Z","type":"event","name":"post_score","parameters":{"score":120}}
//   {"time":"2024-05-01T10:00:00Z","type":"event","name":"login","parameters":{}}
//   {"time":"2024-05-01T10:00:00Z","type":"user_property","name":"rank","value":"Bronze"}
//
// Writes happen at once on the calling thread; a file that cannot be written is logged as an
// error and the line is dropped.
#include <cstdint>
#include <filesystem>
#include <string>

namespace Quorvane::Engine {

class AnalyticsClient {
public:
    // The service's predefined names.
    static constexpr const char* EventLogin = "login";
    static constexpr const char* EventPostScore = "post_score";
    static constexpr const char* ParameterScore = "score";
    static constexpr const char* FileName = "analytics.jsonl";

    static void LogEvent(const std::string& name);
    static void LogEvent(const std::string& name, const std::string& parameter, std::int64_t value);
    static void SetUserProperty(const std::string& name, const std::string& value);

    // Where the lines go: the persistent data folder of the moment.
    static std::filesystem::path FilePath();
};

}  // namespace Quorvane::Engine
