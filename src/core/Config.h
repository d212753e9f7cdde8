#pragma once
// Constant settings of the game: resource folders, the outside services' identifiers and the
// name of the progress file.
#include <string>

namespace Quorvane {

class Config {
public:
    Config() = delete;

    static const std::string TranslationsDir;  // resource folder of the translation files
    static const std::string DatabaseDir;      // resource folder of the data files
    // Remote-configuration environments: development, and the released game (used at start-up).
    static const std::string RemoteConfigEnvironmentID_Dev;
    static const std::string RemoteConfigEnvironmentID;
    static const std::string LeaderboardId;    // the one leaderboard of the game-services console
    static const std::string PatreonURL;       // the supporters' page, opened from the credits
    static const std::string StorageFileName;  // progress file in the persistent data folder
};

}  // namespace Quorvane
