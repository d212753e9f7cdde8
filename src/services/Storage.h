#pragma once
// The player's progress on the device: total score, rounds played, the mute flag and whether the
// tutorial has been shown. One JSON object in memory, loaded from "store.dat" in the persistent
// data folder on first use and written back whole after every change.
//
// The file is the binary tree encoding (platform/JsonBinary.h). A save writes the whole encoding
// to "store.dat.new" beside it, flushes it to the disk and renames it over "store.dat", so a crash
// or a full disk never leaves a half-written store: the old file stays whole until the rename.
// A store that exists but cannot be decoded is moved aside as "store.dat.unreadable" (or
// "store.dat.unreadable-2", ...; never overwritten) and the game starts from an empty store.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/json/JsonNode.h"

namespace Quorvane {

class Storage {
public:
    // The one store, loaded on first use.
    static Storage& Instance();

    void Save();   // writes the whole tree; a failure is logged and leaves the old file whole
    void Reset();  // an empty store, saved
    // The summary written to the log at start-up.
    std::string Info() const;

    int RoundsComplete() const;      // "rounds", 0 when missing
    void RoundsComplete(int value);  // stores value >= 0 only; does not save
    void ResetRoundsComplete();
    void IncreaseRoundsComplete();

    int Score() const;      // "score", 0 when missing
    void Score(int value);  // stores value >= 0 only; does not save
    void AddScore(int s);   // a sum past the int range is held at the largest int
    void SetScore(int s);
    void ResetScores();

    bool Mute() const;      // "mute", false when missing
    void Mute(bool value);  // does not save (the sound manager saves after it)

    bool TrainingShown() const;      // "demo", false when missing
    void TrainingShown(bool value);  // does not save
    void SetTrainingShown(bool s);
    void ResetTrainingShown();

    // The whole stored tree (read-only).
    const Engine::JsonNode& Data() const { return _data; }
    // The file the store lives in.
    std::string FileName() const;
    // Where Save writes before the rename.
    std::string TempFileName() const { return FileName() + ".new"; }

    // Called by Save once the new file is written and flushed, just before the rename; returning
    // false stops the save there, as a crash at that moment would. For tests of that moment.
    static inline std::function<bool(const std::filesystem::path& written)> beforeReplace;

private:
    Storage();
    void Load();
    void SetInt(const char* key, int value);
    void SetBool(const char* key, bool value);
    bool KeepAside(const std::filesystem::path& file);

    Engine::JsonNode _data = Engine::JsonNode::Object();
    bool mSaveAllowed = true;  // false when an unreadable store could not be moved out of the way

    static std::unique_ptr<Storage> _instance;
    static std::uint64_t sLife;
};

}  // namespace Quorvane
