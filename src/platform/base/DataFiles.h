#pragma once
// The files the game keeps in its persistent folder: the progress file, the game-services file,
// the remote cache, the analytics log. Outside hands may put anything there, so a read takes a
// regular file only, never blocks (a FIFO or a device is refused, not waited on) and stops at a
// size bound; every failure says the path and why. A write replaces a file whole through a
// temporary beside it, created afresh without following links, so a crash or a kill leaves
// either the old file or the new one.
//
// In a browser the folder lives in the page's IndexedDB: a write is kept once the sync it starts
// has finished (`Persisted`); on the desktop it is kept when Write returns.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Quorvane::Engine {

class DataFiles {
public:
    enum class Status { Read, Missing, Unreadable };
    struct ReadResult {
        Status status = Status::Missing;
        std::string bytes;
        std::string error;  // Unreadable: the path and the reason
        explicit operator bool() const { return status == Status::Read; }
    };
    // The whole file, if it is a regular file of at most maxBytes.
    static ReadResult Read(const std::filesystem::path& file, std::size_t maxBytes);

    // Called between writing the temporary file and putting it in place; returning false stops
    // there (tests use it to stand for a kill at that moment).
    using BeforeReplace = std::function<bool(const std::filesystem::path& temp)>;
    // Replaces the file with `bytes`, creating its folder. False with the reason (naming the path)
    // when anything fails; the old file is then kept as it was.
    static bool Write(const std::filesystem::path& file, std::string_view bytes, std::string& reason,
                      const BeforeReplace& beforeReplace = {});
    // The temporary file Write goes through.
    static std::filesystem::path TempFile(const std::filesystem::path& file);
    // Adds `bytes` at the end of a file (a log), creating it and its folder.
    static bool Append(const std::filesystem::path& file, std::string_view bytes, std::string& reason);
    // Moves an unreadable file aside as "<name>.unreadable" (or "-2", "-3", ...), so it is kept for
    // whoever wants to look at it; the new name, or empty when it could not be moved.
    static std::filesystem::path KeepAside(const std::filesystem::path& file);

    // Whether everything written so far is on lasting storage.
    static bool Persisted();
    // Starts making what was written lasting (the browser's sync; nothing on the desktop, where a
    // write is lasting when it returns). Write and Append call it.
    static void Persist();
};

}  // namespace Quorvane::Engine
