/*
 * Turns the command line of the simulation into a SimulateOptions, and looks over the remote
 * values and ranks for odd settings. Parse walks the arguments once from left to right and hands
 * the two file options to LoadRemoteValues and LoadRanks. Both loaders go through ReadWhole and
 * ParseObject, check the content, and touch the options' path and text only once everything has
 * passed. Problems come back as one line in `error` together with a false or Bad result.
 * ValueWarnings stands apart: it takes values that are already well formed and returns remarks
 * instead of refusing them.
 */
#include "simulate/SimulateOptions.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/base/Resources.h"
#include "platform/json/JsonNode.h"

namespace Quorvane::Simulate {

namespace {

// The defaults named in this text are written by hand, so a changed initialiser in SimulateOptions
// or a changed option in Parse has to be repeated here.
const char* kHelp = R"(Usage: quorvane simulate [options]

Plays rounds of the game headless, on the game's own code and the simulated clock, with a bot
that swipes at the standing targets, and reports what the remote values do to a round.

  --rounds N            rounds to play (default 200)
  --seed N              seed of the whole simulation (default 1); the same seed gives the same report
  --jobs N              worker processes (default 1); the report does not depend on it
  --remote FILE         remote values: a JSON object of keys, as the remote configuration serves them
                        (without it the game plays on its built-in defaults)
  --start-score N       the stored total score before the first round (default 0)
  --ranks FILE          play with these ranks (a JSON object as Database/ranks.json) instead of the game's
  --aim-noise D         the bot's aiming error: standard deviation, in world units, of where its throw is
                        meant to come down, in each of x and z (default 0.3; 0 aims perfectly)
  --crazy-rate P        share of throws, 0 to 1, for which the bot first holds the fruit until it turns
                        crazy (default 0.1)
  --device handheld|desktop   whether the bot's gestures are touches or the mouse (default handheld)
  --report FILE         the JSON report (default simulation.json)
  --chart FILE          the SVG chart of the stars and of the total score (default simulation.svg)
  --round-logs DIR      keep the game's log of every round played, one file a round
  --resources DIR       the game's resource folder (default: found beside the executable)
  --no-progress         no progress bar (it is drawn only when stderr is a terminal anyway)
  --quiet               no summary table on the terminal
  --help                this text

Exit status: 0 when every round was played and agrees with the game's rules, 1 when a round broke
or disagreed, 2 for bad options or a malformed file.
)";

// The whole text has to be the number: from_chars stops at the first character it cannot use, so
// "12x" leaves r.ptr short of the end and is refused. Leading blanks and a plus sign are refused
// too, and a value past the range of long long comes back as an error code.
bool ParseInt(const std::string& s, long long& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// strtod also accepts "inf" and "nan" and turns an overflow such as 1e999 into infinity; isfinite
// refuses all of these. Comparing `end` with the end of the string refuses trailing text, as in
// "0.3m".
bool ParseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// The words complete "must be ..." in the message of LoadRemoteValues.
const char* TypeName(RemoteKey::Type t) {
    switch (t) {
        case RemoteKey::Type::Int:
            return "a whole number";
        case RemoteKey::Type::Bool:
            return "true or false";
        case RemoteKey::Type::String:
            return "a text";
    }
    return "?";
}

// The same test the configuration client makes before it hands an int to the game.
bool IsGameInt(const nlohmann::json& v) {
    // is_number_integer is true for unsigned numbers as well, so they are sorted out first:
    // 18446744073709551615 read as a signed 64-bit value would turn into -1 and pass the range
    // test.
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max());
        const auto i = v.get<std::int64_t>();
        return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max();
    }
    // A number written with a point or an exponent counts as whole when it has no fraction: 5.0
    // and 1e3 pass, 5.5 does not. The range is tested on the double, before anybody converts it to
    // int.
    if (v.is_number_float()) {
        const double d = v.get<double>();
        return std::isfinite(d) && d == std::floor(d) && d >= std::numeric_limits<int>::min() &&
               d <= std::numeric_limits<int>::max();
    }
    return false;
}

// No conversion between types: 1 is not accepted for a Bool key, nor "5" for an Int key.
bool HasType(const nlohmann::json& v, RemoteKey::Type t) {
    switch (t) {
        case RemoteKey::Type::Int:
            return IsGameInt(v);
        case RemoteKey::Type::Bool:
            return v.is_boolean();
        case RemoteKey::Type::String:
            return v.is_string();
    }
    return false;
}

// Reads a whole file; false with a reason when it cannot.
bool ReadWhole(const std::string& path, std::string& text, std::string& error) {
    // With an error code the filesystem calls report trouble through their result instead of
    // throwing; a path that cannot be looked up then ends as "no such file".
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        error = path + ": no such file";
        return false;
    }
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": is a folder, not a file";
        return false;
    }
    auto read = Engine::Resources::ReadFile(path);
    if (!read) {
        error = path + ": cannot be read";
        return false;
    }
    text = std::move(*read);
    return true;
}

// Parses text as the game's own reader does, and as nlohmann for the checks; false with the
// reader's complaint.
bool ParseObject(const std::string& path, const std::string& text, nlohmann::json& out, std::string& error) {
    auto tree = Engine::JsonNode::Parse(text);
    if (!tree) {
        error = path + ": not JSON (" + tree.error + ")";
        return false;
    }
    if (!tree.node.IsObject()) {
        error = path + ": not a JSON object of keys";
        return false;
    }
    // The third argument turns exceptions off, so text this parser refuses comes back as a
    // discarded value, which the next test catches.
    out = nlohmann::json::parse(text, nullptr, false);
    if (out.is_discarded() || !out.is_object()) {
        error = path + ": not a JSON object of keys";
        return false;
    }
    return true;
}

// A missing key and a value that fails IsGameInt both give the fallback, so get<int> runs only on
// numbers that fit.
int IntOr(const nlohmann::json& o, const char* key, int fallback) {
    auto it = o.find(key);
    return it != o.end() && IsGameInt(*it) ? it->get<int>() : fallback;
}

}  // namespace

const std::vector<RemoteKey>& RemoteKeys() {
    using T = RemoteKey::Type;
    // Built on the first call and kept until the program ends, so pointers into it, such as
    // `known` in LoadRemoteValues, stay valid.
    static const std::vector<RemoteKey> keys = {
        {"PointsForThrowLeft", T::Int},    {"MinTargets", T::Int},           {"MaxTargets", T::Int},
        {"AverageThrowToHit", T::Int},     {"DoubleHitPoints", T::Int},      {"TripleHitPoints", T::Int},
        {"QuatroHitPoints", T::Int},       {"PointsForPerfectPlay", T::Int}, {"AppleRainApplesCount", T::Int},
        {"ExplosiveBananasCount", T::Int}, {"ShowMobileDisplay", T::Bool},   {"Credits", T::String},
    };
    return keys;
}

const char* OptionsParser::Help() { return kHelp; }

// Stops at the first known key of the wrong type and leaves the path, text and values in `out` as
// they were. The `unknown` list is emptied at the start, so a second --remote does not add to the
// keys of the first.
bool OptionsParser::LoadRemoteValues(const std::string& path, SimulateOptions& out, std::string& error,
                                     std::vector<std::string>* unknown) {
    std::string text;
    nlohmann::json values;
    if (!ReadWhole(path, text, error) || !ParseObject(path, text, values, error)) return false;
    if (unknown) unknown->clear();
    for (auto it = values.begin(); it != values.end(); ++it) {
        const RemoteKey* known = nullptr;
        for (const auto& k : RemoteKeys())
            if (it.key() == k.name) known = &k;
        if (!known) {
            if (unknown) unknown->push_back(it.key());
            continue;
        }
        // The game would quietly fall back to its default: the simulation would not show the value.
        if (!HasType(it.value(), known->type)) {
            error = path + ": \"" + it.key() + "\" must be " + TypeName(known->type) + ", not " + it.value().dump() +
                    " (the game would ignore it and use its default)";
            return false;
        }
    }
    // The text is kept beside the parsed values because the game is served the file as written,
    // while the checks and the report work on the parsed form.
    out.remotePath = path;
    out.remoteText = std::move(text);
    out.remoteValues = std::move(values);
    return true;
}

// Only the text is stored; the parsed ranks serve the checks here and are dropped. An absent
// "points" or "throwsDecrease" is accepted, and ParseRanks later takes it as 0.
bool OptionsParser::LoadRanks(const std::string& path, SimulateOptions& out, std::string& error) {
    std::string text;
    nlohmann::json ranks;
    if (!ReadWhole(path, text, error) || !ParseObject(path, text, ranks, error)) return false;
    if (ranks.empty()) {
        error = path + ": has no ranks";
        return false;
    }
    for (auto it = ranks.begin(); it != ranks.end(); ++it) {
        if (!it.value().is_object()) {
            error = path + ": rank \"" + it.key() + "\" is not an object";
            return false;
        }
        for (const char* key : {"points", "throwsDecrease"}) {
            auto v = it.value().find(key);
            if (v != it.value().end() && !IsGameInt(*v)) {
                error = path + ": \"" + key + "\" of rank \"" + it.key() + "\" must be a whole number";
                return false;
            }
        }
    }
    out.ranksPath = path;
    out.ranksText = std::move(text);
    return true;
}

// The first problem ends the walk, and options before it have already been written to `out`, so on
// Bad its content is a mixture. --help also returns at once, leaving later arguments unchecked.
// When an option is repeated, the last one wins.
OptionsParser::Outcome OptionsParser::Parse(const std::vector<std::string>& args, SimulateOptions& out,
                                            std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        // The next argument is taken as the value whatever it starts with, which is what lets
        // "--seed -1" through.
        const std::string value = hasValue ? args[i + 1] : std::string();
        // Returns Bad as well as filling `error`, so a branch can report and leave in one
        // statement.
        auto bad = [&](const std::string& what) {
            error = a + " needs " + what;
            return Outcome::Bad;
        };
        long long n = 0;
        double d = 0;
        if (a == "--help" || a == "-h") return Outcome::Help;
        if (a == "--no-progress") {
            out.progress = false;
            continue;
        }
        if (a == "--quiet") {
            out.quiet = true;
            continue;
        }
        // rfind with position 0 tests only the start of the text. The flags come before this,
        // since "-h" would fail the test.
        if (a.rfind("--", 0) != 0) {
            error = "unexpected argument " + a;
            return Outcome::Bad;
        }
        // The last argument has nothing after it. The list separates a real option that lacks its
        // value from a misspelt one, so a new option that takes a value belongs here as well as in
        // the chain below.
        if (!hasValue) {
            static const char* known[] = {"--rounds", "--seed",       "--jobs",       "--remote", "--start-score",
                                          "--ranks",  "--aim-noise",  "--crazy-rate", "--device", "--report",
                                          "--chart",  "--round-logs", "--resources"};
            for (const char* k : known)
                if (a == k) return bad("a value");
            error = "unknown option " + a;
            return Outcome::Bad;
        }
        // Steps over the value, and the loop's own step then lands on the next option: in "--seed
        // 7 --quiet" i goes from 0 to 1 here and to 2 in the loop.
        ++i;
        if (a == "--rounds") {
            if (!ParseInt(value, n) || n < 1 || n > 1000000) return bad("a whole number from 1 to 1000000");
            out.rounds = static_cast<int>(n);
        } else if (a == "--seed") {
            // Any long long is a seed. A negative one wraps to the unsigned range, -1 becoming
            // 2^64 - 1, and still names one repeatable run.
            if (!ParseInt(value, n)) return bad("a whole number");
            out.seed = static_cast<std::uint64_t>(n);
        } else if (a == "--jobs") {
            if (!ParseInt(value, n) || n < 1 || n > 256) return bad("a whole number from 1 to 256");
            out.jobs = static_cast<int>(n);
        } else if (a == "--start-score") {
            // The upper bound is that of int because a round receives its starting total as an
            // int, RoundTask::storedTotal.
            if (!ParseInt(value, n) || n < 0 || n > std::numeric_limits<int>::max())
                return bad("a whole number of 0 or more");
            out.startScore = n;
        } else if (a == "--aim-noise") {
            if (!ParseDouble(value, d) || d < 0 || d > 10) return bad("a number from 0 to 10 (world units)");
            out.aimNoise = d;
        } else if (a == "--crazy-rate") {
            if (!ParseDouble(value, d) || d < 0 || d > 1) return bad("a number from 0 to 1");
            out.crazyRate = d;
        } else if (a == "--device") {
            if (value == "handheld")
                out.device = Engine::DeviceType::Handheld;
            else if (value == "desktop")
                out.device = Engine::DeviceType::Desktop;
            else
                return bad("handheld or desktop");
        } else if (a == "--remote") {
            // The loader has already written a message naming the file, so `bad` is not used over
            // it.
            if (!LoadRemoteValues(value, out, error, &out.remoteUnknownKeys)) return Outcome::Bad;
        } else if (a == "--ranks") {
            if (!LoadRanks(value, out, error)) return Outcome::Bad;
        } else if (a == "--report") {
            out.reportPath = value;
        } else if (a == "--chart") {
            out.chartPath = value;
        } else if (a == "--round-logs") {
            out.roundLogsDir = value;
        } else if (a == "--resources") {
            out.resourcesDir = value;
        } else {
            error = "unknown option " + a;
            return Outcome::Bad;
        }
    }
    return Outcome::Run;
}

std::vector<std::string> ValueWarnings(const nlohmann::json& remote, const nlohmann::ordered_json& ranks) {
    std::vector<std::string> out;
    // 2 and 4 stand in for absent keys. Both sides are raised to at least 1 before they are
    // compared, so 1 and 0 bring no warning while 3 and 2 do.
    const int minTargets = IntOr(remote, "MinTargets", 2), maxTargets = IntOr(remote, "MaxTargets", 4);
    if (std::max(1, minTargets) > std::max(1, maxTargets))
        out.push_back("MinTargets " + std::to_string(minTargets) + " is above MaxTargets " +
                      std::to_string(maxTargets) + ": every round has MinTargets targets");
    // The game takes the last rank in file order whose points the total reaches: a rank after one
    // with more points shuts that one out.
    long long most = -1;
    std::string mostKey;
    // Remembers the highest points so far and its rank. With 0, 500, 300 in file order the third
    // rank draws the warning, naming the second: any total that reaches 500 reaches 300 too. File
    // order matters here, hence the ordered_json parameter.
    for (auto it = ranks.begin(); it != ranks.end(); ++it) {
        if (!it.value().is_object()) continue;
        // IntOr takes a plain json and the record is an ordered_json, a different type, so it is
        // written out and parsed again.
        const long long points = IntOr(nlohmann::json::parse(it.value().dump()), "points", 0);
        if (points < most)
            out.push_back("rank \"" + it.key() + "\" (" + std::to_string(points) + " points) comes after \"" + mostKey +
                          "\" (" + std::to_string(most) + " points) in the ranks data: the game never picks \"" +
                          mostKey + "\"");
        if (points > most) {
            most = points;
            mostKey = it.key();
        }
    }
    const int average = IntOr(remote, "AverageThrowToHit", 5);
    for (auto it = ranks.begin(); it != ranks.end(); ++it) {
        if (!it.value().is_object()) continue;
        const int decrease = IntOr(nlohmann::json::parse(it.value().dump()), "throwsDecrease", 0);
        // With an average of 5, a decrease of 4 leaves 1 and is fine, while a decrease of 5 leaves
        // 0 and is reported.
        if (average - decrease < 1)
            out.push_back("AverageThrowToHit " + std::to_string(average) + " is not above the throws decrease " +
                          std::to_string(decrease) + " of rank \"" + it.key() +
                          "\": its rounds have no throws limit to run out of");
    }
    return out;
}

}  // namespace Quorvane::Simulate
