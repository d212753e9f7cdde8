#pragma once
// What `quorvane simulate` was asked to do: how many rounds, from which seed, on how many worker
// processes, how well the bot plays, with which remote values and starting total, and where the
// report and the chart go.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Application.h"

namespace Quorvane::Simulate {

struct SimulateOptions {
    int rounds = 200;
    std::uint64_t seed = 1;
    int jobs = 1;
    // Standard deviation, in world units, of where the bot's throw is meant to come down, in each
    // of x and z: 0 aims perfectly; the targets are 0.2 to 0.4 wide.
    double aimNoise = 0.3;
    // Share of throws for which the bot first holds the fruit until it turns crazy.
    double crazyRate = 0.1;
    Engine::DeviceType device = Engine::DeviceType::Handheld;
    long long startScore = 0;

    std::string remotePath;         // empty: the game's built-in defaults
    std::string remoteText = "{}";  // the file as written, served to the game unchanged
    nlohmann::json remoteValues = nlohmann::json::object();
    std::vector<std::string> remoteUnknownKeys;  // keys in the file that the game does not read
    std::string ranksPath;                       // empty: the game's own ranks data
    std::string ranksText;
    std::string resourcesDir;  // empty: the game's resource folder
    std::string reportPath = "simulation.json";
    std::string chartPath = "simulation.svg";
    std::string roundLogsDir;  // empty: round logs are not kept
    bool progress = true;      // a progress bar, when stderr is a terminal
    bool quiet = false;        // no summary table
};

// The remote keys the game reads and the JSON type each must have to be read at all.
struct RemoteKey {
    const char* name;
    enum class Type { Int, Bool, String } type;
};
const std::vector<RemoteKey>& RemoteKeys();

class OptionsParser {
public:
    enum class Outcome { Run, Help, Bad };

    // args excludes the "simulate" word. On Bad, `error` is one line naming the problem (and the
    // file, for a bad remote-values or ranks file).
    static Outcome Parse(const std::vector<std::string>& args, SimulateOptions& out, std::string& error);
    static const char* Help();

    // Reads and checks a remote-values file: a JSON object whose known keys have the types the
    // game reads. Unknown keys are allowed (the service may carry other apps' values); they come
    // back in `unknown` so the caller can say so.
    static bool LoadRemoteValues(const std::string& path, SimulateOptions& out, std::string& error,
                                 std::vector<std::string>* unknown = nullptr);
    // Reads and checks a ranks file: a JSON object of rank records.
    static bool LoadRanks(const std::string& path, SimulateOptions& out, std::string& error);
};

// Things in the remote values and the ranks that make rounds odd without being malformed (a minimum
// above the maximum, a throws limit of zero at some rank, a rank shut out by an earlier one with
// more points), one line each, for the terminal.
std::vector<std::string> ValueWarnings(const nlohmann::json& remote, const nlohmann::ordered_json& ranks);

}  // namespace Quorvane::Simulate
