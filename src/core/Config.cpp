/*
 * Gives the settings their values; as std::string objects they may be set up during static
 * initialisation, so another file's static initialiser must not count on reading them.
 */
#include "core/Config.h"

namespace Quorvane {

const std::string Config::TranslationsDir = "Translations";
const std::string Config::DatabaseDir = "Database";
const std::string Config::RemoteConfigEnvironmentID_Dev = "3f6b2c1e-8d4a-4e7b-9c2f-5a1d7e0b4c93";
const std::string Config::RemoteConfigEnvironmentID = "c81e5a27-0f3d-4b96-a4e2-7d9b61f03a58";
const std::string Config::LeaderboardId = "CgkIq8fZ4rQEEAIQAQ";
const std::string Config::PatreonURL = "https://quorvane.org/support";
const std::string Config::StorageFileName = "store.dat";

}  // namespace Quorvane
