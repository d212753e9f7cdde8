#pragma once
// One round of the game played by the bot, from a fresh engine to the judged round: the "Game"
// scene loaded directly, with what the game's start-up would have made for it (the store holding
// the total so far, sound, sign-in, translations, the remote configuration serving the given
// values as its kept answer), in a data folder of its own.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Application.h"

namespace Quorvane::Simulate {

// What every round shares.
struct RoundSetup {
    std::string resourcesDir;  // empty: the game's own
    std::string workDir;       // rounds make their data folders under it
    std::string remoteText;    // served to the game as the configuration's answer
    Engine::DeviceType device = Engine::DeviceType::Handheld;
    double aimNoise = 0.3;
    double crazyRate = 0.1;
    std::string roundLogsDir;  // empty: logs are not kept
};

// One round to play: its place in the run, its seeds, and the stored total it starts from.
struct RoundTask {
    int index = 0;
    std::uint64_t engineSeed = 0;  // the engine's random source and the game's randomiser
    std::uint64_t botSeed = 0;     // the bot's aim and its choice of crazy throws
    int storedTotal = 0;
};

// What the round showed. "points" are the round's points as the game counted them; "stored" is
// what the store's total grew by, and "roundsCounted" what its rounds counter grew by.
struct RoundResult {
    enum class Outcome { Completed, Failed, Unfinished, Broken };

    int index = 0;
    Outcome outcome = Outcome::Broken;
    std::string rank;  // the rank the round was played at
    std::string fruit;
    int targets = 0;
    int throwsLimit = 0;
    int throws = 0;
    int crazyThrows = 0;
    int lostGestures = 0;
    int knocked = 0;       // targets down when the round was judged
    int targetPoints = 0;  // the points of those targets
    int stars = 0;         // as the round controller worked them out (five for a perfect round)
    int starsShown = 0;    // lit on the round-complete panel
    bool perfect = false;  // the panel says "perfect play"
    int points = 0;
    int stored = 0;
    int roundsCounted = 0;
    int doubles = 0, triples = 0, quatros = 0;
    double seconds = 0;     // game time from the scene's start to the judgement
    std::string problem;    // why a round is unfinished or broken
    nlohmann::json remote;  // the remote values as the game's getters read them

    nlohmann::json ToJson() const;
    // False when the text is not a round result.
    static bool FromJson(const nlohmann::json& j, RoundResult& out);
    static const char* OutcomeName(Outcome o);
};

class RoundRunner {
public:
    // Longest a round may take, in seconds of game time, before it is given up as unfinished.
    static constexpr double kMaxRoundSeconds = 300;

    // Plays the round in this process. Engines use process-wide state: run one round at a time.
    static RoundResult Run(const RoundSetup& setup, const RoundTask& task);
};

}  // namespace Quorvane::Simulate
