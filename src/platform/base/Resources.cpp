/*
 * Locates the resource folder, reads text files from it and, on request, keeps loaded resources
 * alive. Root searches for the folder on first use and remembers it; Find and ListTexts build
 * their paths on it, and LoadText goes through Find. One mutex guards the root, the keep flag and
 * the kept list, and it is free while files are read.
 */
#include "platform/base/Resources.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/base/Log.h"

namespace Quorvane::Engine {

namespace {
const std::vector<std::string> kTextEndings = {".json", ".txt", ""};

struct ResState {
    std::mutex mutex;
    std::filesystem::path root;
    bool keep = false;
    std::vector<std::shared_ptr<const void>> kept;
};
ResState& Res() {
    static ResState s;
    return s;
}
// The first candidate that holds a Scenes folder wins, so a copy beside the executable goes before
// an installed one, and the source tree comes last.
std::filesystem::path FindDefaultRoot() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    std::vector<fs::path> candidates;
#ifdef __EMSCRIPTEN__
    candidates.push_back("/resources");  // where the page's data file puts them
#endif
    if (!ec) {
        fs::path dir = exe.parent_path();
        candidates.push_back(dir / "resources");
        candidates.push_back(dir.parent_path() / "share/quorvane/resources");
    }
    candidates.push_back(QUORVANE_INSTALL_RESOURCES);
    candidates.push_back(QUORVANE_SOURCE_RESOURCES);
    for (auto& c : candidates)
        if (fs::is_directory(c / "Scenes", ec)) return c;
    return QUORVANE_SOURCE_RESOURCES;
}
}  // namespace

std::filesystem::path Resources::Root() {
    auto& r = Res();
    std::unique_lock lock(r.mutex);
    // An empty root means not searched yet. Calling SetRoot first therefore skips the search and
    // its log line, and setting an empty path makes the next call search again.
    if (!r.root.empty()) return r.root;
    r.root = FindDefaultRoot();
    const std::filesystem::path found = r.root;
    // Logging calls the log's listener on this thread; if that asked for Root with the mutex still
    // held, it would deadlock.
    lock.unlock();
    // Said once, so a run shows which copy it plays: the installed one, or a build's.
    std::error_code ec;
    if (std::filesystem::is_directory(found / "Scenes", ec))
        Log::Info("Resources: " + found.string());
    else
        Log::Error(
            "No resource folder found (looked beside the executable, under the install prefix and in the "
            "source tree); give one with --resources DIR");
    return found;
}
void Resources::SetRoot(const std::filesystem::path& root) {
    auto& r = Res();
    std::lock_guard lock(r.mutex);
    r.root = root;
}

std::optional<std::filesystem::path> Resources::Find(const std::string& path, const std::vector<std::string>& endings) {
    // An absolute path must be refused here, because joining it with / would replace the root
    // instead of extending it.
    if (path.empty() || path.find("..") != std::string::npos || path[0] == '/') return std::nullopt;
    std::error_code ec;
    auto base = Root() / path;
    for (auto& e : endings) {
        auto p = base;
        // Unlike /, += adds no separator: "Database/fruits" becomes "Database/fruits.json". The
        // order of the endings decides when several files match.
        p += e;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
    auto f = Find(path, kTextEndings);
    if (!f) return std::nullopt;
    return ReadFile(*f);
}

void Resources::KeepLoaded(bool keep) {
    // Declared before the guard, so it is destroyed after it: destructors of the released
    // resources run with the mutex free and may call back into this class.
    std::vector<std::shared_ptr<const void>> released;  // let go of outside the lock
    auto& r = Res();
    std::lock_guard lock(r.mutex);
    r.keep = keep;
    if (!keep) released.swap(r.kept);
}

bool Resources::KeepsLoaded() {
    auto& r = Res();
    std::lock_guard lock(r.mutex);
    return r.keep;
}

void Resources::Keep(std::shared_ptr<const void> loaded) {
    auto& r = Res();
    std::lock_guard lock(r.mutex);
    if (r.keep && loaded) r.kept.push_back(std::move(loaded));
}

std::vector<std::string> Resources::ListTexts(const std::string& folder) {
    std::vector<std::string> names;
    if (folder.find("..") != std::string::npos || (!folder.empty() && folder[0] == '/')) return names;
    std::error_code ec;
    // A missing folder sets ec, so the loop never runs and the list stays empty.
    for (std::filesystem::directory_iterator it(Root() / folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::filesystem::path& file = it->path();
        const std::string ending = file.extension().string();
        // A name with any other ending is itself the name, as LoadText finds it without one.
        const bool known = std::find(kTextEndings.begin(), kTextEndings.end(), ending) != kTextEndings.end();
        // "EN.json" is listed as "EN", while "notes.v2" keeps its full name.
        names.push_back(known ? file.stem().string() : file.filename().string());
    }
    std::sort(names.begin(), names.end());
    // EN.json and EN.txt both give "EN"; unique drops only neighbours, so the sort has to come
    // first.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace Quorvane::Engine
