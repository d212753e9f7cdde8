/*
 * Holds the player's progress as one JSON object and carries it between memory and its file.
 * Building the instance loads the file, and the typed accessors then read and change _data by key.
 * The plain setters touch memory only, while the Reset, Increase, Add and Set methods built on
 * them finish with Save. Load also decides whether Save may write at all: if an unreadable file
 * cannot be moved aside, mSaveAllowed stays false for the life of the object.
 */
#include "services/Storage.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/Config.h"
#include "core/EngineLife.h"
#include "data/Rank.h"
#include "platform/base/Application.h"
#include "platform/base/DataFiles.h"
#include "platform/base/Log.h"
#include "platform/json/JsonBinary.h"

namespace Quorvane {

namespace fs = std::filesystem;
using Engine::JsonBinary;
using Engine::JsonNode;
using Engine::Log;

std::unique_ptr<Storage> Storage::_instance;
std::uint64_t Storage::sLife = 0;

namespace {
// These are the field names inside stores already written; changing one makes the saved value read
// as missing.
const char* kRounds = "rounds";
const char* kScore = "score";
const char* kMute = "mute";
const char* kDemo = "demo";

// A store is a few dozen bytes; anything near this is not one.
constexpr std::size_t kMaxStoreBytes = 1 << 20;

const char* TrueFalse(bool b) { return b ? "True" : "False"; }
}  // namespace

// A new EngineLife value replaces the store and loads the file again. References from the earlier
// life then dangle and its unsaved changes are lost, so call this each time instead of keeping the
// result.
Storage& Storage::Instance() {
    if (!_instance || sLife != EngineLife::Current()) {
        sLife = EngineLife::Current();
        _instance.reset(new Storage());
    }
    return *_instance;
}

Storage::Storage() { Load(); }

std::string Storage::FileName() const {
    return Engine::Application::persistentDataPath() + "/" + Config::StorageFileName;
}

void Storage::Load() {
    const fs::path file = FileName();
    auto read = Engine::DataFiles::Read(file, kMaxStoreBytes);
    if (read.status == Engine::DataFiles::Status::Missing) return;  // first run: an empty store

    // An empty reason means the load succeeded. _data is replaced only after the root proves to be
    // an object, so on a failure it is still the empty object it began as.
    std::string reason;
    if (!read) {
        reason = "Error deserializing JSON. The progress file " + read.error;
    } else {
        auto decoded = JsonBinary::Decode(std::string_view(read.bytes));
        if (!decoded)
            reason = decoded.message;
        else if (!decoded.node.IsObject())
            reason = "Error deserializing JSON. The root node is not an object";
        else
            _data = std::move(decoded.node);
    }
    if (reason.empty()) return;

    Log::Error(reason);
    // Once the bad file is out of the way its name is free, so saving stays allowed.
    if (KeepAside(file)) return;
    mSaveAllowed = false;
    Log::Error("The progress file " + file.string() +
               " could not be moved aside; progress is not saved in this run so that it is not overwritten");
}

bool Storage::KeepAside(const fs::path& file) {
    const fs::path aside = Engine::DataFiles::KeepAside(file);
    if (aside.empty()) return false;
    Log::Error("The progress file " + file.string() + " could not be read; it is kept as " + aside.string() +
               " and the game starts with an empty store");
    return true;
}

void Storage::Save() {
    const fs::path file = FileName();
    if (!mSaveAllowed) {
        Log::Error("Progress not saved: " + file.string() + " holds an unreadable store that could not be moved aside");
        return;
    }
    const auto bytes = JsonBinary::Encode(_data);
    std::string reason;
    if (!Engine::DataFiles::Write(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                  reason, beforeReplace))
        Log::Error("Progress not saved to " + file.string() + ": " + reason + "; the previous file is kept");
}

// Clears the mute and tutorial flags along with the score and rounds. The file changes only if
// Save is allowed to write.
void Storage::Reset() {
    _data = JsonNode::Object();
    Save();
}

std::string Storage::Info() const {
    std::string s = "STORAGE *****************************\n";
    s += "\nStored in file: " + FileName() + "\n";
    s += "\nRounds complete: " + std::to_string(RoundsComplete()) + "\n";
    s += "\nScore: " + std::to_string(Score()) + "\n";
    s += std::string("\nMute: ") + TrueFalse(Mute()) + "\n";
    s += "\nRank: " + Rank::My().Name() + "\n";
    s += std::string("\nTraning animation shown: ") + TrueFalse(TrainingShown()) + "\n";
    return s;
}

void Storage::SetInt(const char* key, int value) { _data.Set(key, JsonNode(value)); }
void Storage::SetBool(const char* key, bool value) { _data.Set(key, JsonNode(value)); }

int Storage::RoundsComplete() const {
    const auto& v = _data[kRounds];
    return v == nullptr ? 0 : v.AsInt();
}
void Storage::RoundsComplete(int value) {
    if (value >= 0) SetInt(kRounds, value);
}
void Storage::ResetRoundsComplete() {
    RoundsComplete(0);
    Save();
}
// Counts in 64 bits so that a total already at INT_MAX stays there instead of overflowing.
void Storage::IncreaseRoundsComplete() {
    long long next = static_cast<long long>(RoundsComplete()) + 1;
    RoundsComplete(static_cast<int>(std::min<long long>(next, INT_MAX)));
    Save();
}

int Storage::Score() const {
    const auto& v = _data[kScore];
    return v == nullptr ? 0 : v.AsInt();
}
void Storage::Score(int value) {
    if (value >= 0) SetInt(kScore, value);
}
// The sum is taken in 64 bits and clamped before the cast. A negative sum is refused by
// Score(int): 10 plus -25 gives -15, so 10 stays stored.
void Storage::AddScore(int s) {
    long long sum = static_cast<long long>(s) + Score();
    Score(static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX)));
    Save();
}
// A negative s leaves the old score in place, and the save still runs.
void Storage::SetScore(int s) {
    Score(s);
    Save();
}
void Storage::ResetScores() {
    Score(0);
    Save();
}

bool Storage::Mute() const {
    const auto& v = _data[kMute];
    return v == nullptr ? false : v.AsBool();
}
void Storage::Mute(bool value) { SetBool(kMute, value); }

bool Storage::TrainingShown() const {
    const auto& v = _data[kDemo];
    return v == nullptr ? false : v.AsBool();
}
void Storage::TrainingShown(bool value) { SetBool(kDemo, value); }
// Writes the file at once, where TrainingShown(bool) leaves the change in memory until some later
// Save.
void Storage::SetTrainingShown(bool s) {
    TrainingShown(s);
    Save();
}
// Puts back this one flag and keeps the score, rounds and mute setting, unlike Reset.
void Storage::ResetTrainingShown() {
    TrainingShown(false);
    Save();
}

}  // namespace Quorvane
