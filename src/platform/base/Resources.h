#pragma once
// The read-only resource folder. Paths are given without extension ("Database/fruits"); each kind
// of resource knows its own file endings, so asking for the wrong kind gives none.
#include <filesystem>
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
};

}  // namespace Quorvane::Engine
