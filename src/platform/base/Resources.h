#pragma once
// The read-only resource folder. Paths are given without extension ("Database/fruits"); each kind
// of resource knows its own file endings, so asking for the wrong kind gives none.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quorvane::Engine {

class Resources {
public:
    static std::filesystem::path Root();
    static void SetRoot(const std::filesystem::path& root);
    // The file for a path and the endings of one kind, or none.
    static std::optional<std::filesystem::path> Find(const std::string& path, const std::vector<std::string>& endings);
    static std::optional<std::string> LoadText(const std::string& path);  // .json, .txt, or no ending
    // The names, without ending, of the text resources directly in a folder ("Translations" ->
    // "DE", "EN", ...), sorted; none when the folder is missing.
    static std::vector<std::string> ListTexts(const std::string& folder);
    static std::optional<std::string> ReadFile(const std::filesystem::path& file);

    // Loaded meshes and images are shared while something uses them and loaded again once nothing
    // does. A process that runs engine after engine on the same files (the simulator's workers)
    // can keep them instead: while this is on, the loaders hold on to what they load until it is
    // switched off again.
    static void KeepLoaded(bool keep);
    static bool KeepsLoaded();
    // Holds a loaded resource while KeepLoaded is on; does nothing otherwise.
    static void Keep(std::shared_ptr<const void> loaded);
};

}  // namespace Quorvane::Engine
