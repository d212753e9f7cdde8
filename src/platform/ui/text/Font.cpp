/*
 * Finds, opens and caches the fonts that text is measured and drawn with. Get starts SDL_ttf on
 * first use, looks up the file for the wanted face, falls back to a synthetic style when that file
 * is missing, and keeps opened fonts in a list ordered by recent use. One process-wide Cache holds
 * the paths, the fonts and the flags that keep failures from being retried or reported on each
 * call.
 */
#include "platform/ui/text/Font.h"

#include <algorithm>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <tuple>

#include "platform/base/Log.h"
#include "platform/base/Resources.h"

namespace Quorvane::Engine {
namespace {

// The order must match Face(): add 1 for bold and 2 for italic, so bold italic is 3.
const char* kFiles[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                         "DejaVuSans-BoldOblique.ttf"};
const char* kDirs[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
                       "/usr/local/share/fonts", "/usr/share/fonts/truetype"};
constexpr size_t kMaxOpen = 64;  // sizes differ per label and screen; keep the recent ones open

struct Cache {
    bool triedInit = false, initOk = false;
    // Unset means not searched yet; an empty string means there is no usable file, and the search
    // is not repeated.
    std::optional<std::string> paths[4];
    bool reported[4] = {false, false, false, false};
    // (face, synthetic style, size) -> font; most recently used first.
    std::list<std::pair<std::tuple<int, int, int>, TTF_Font*>> open;
};

// Never destroyed: fonts stay open until the process ends, reachable for leak checkers.
Cache& C() {
    static auto* c = new Cache();
    return *c;
}

int Face(bool bold, bool italic) { return (bold ? 1 : 0) + (italic ? 2 : 0); }

const std::string& Path(int face) {
    Cache& c = C();
    if (!c.paths[face]) {
        std::string found;
        std::vector<std::filesystem::path> dirs;
        // The program's own Fonts folder is searched before the system's, so a file there wins.
        if (!Resources::Root().empty()) dirs.push_back(Resources::Root() / "Fonts");
        for (const char* d : kDirs) dirs.emplace_back(d);
        for (auto& d : dirs) {
            // The overload with an error code reports a missing or unreadable folder as false
            // instead of throwing.
            std::error_code ec;
            if (std::filesystem::is_regular_file(d / kFiles[face], ec)) {
                found = (d / kFiles[face]).string();
                break;
            }
        }
        c.paths[face] = found;
    }
    return *c.paths[face];
}

bool Init() {
    Cache& c = C();
    if (!c.triedInit) {
        // Set before the attempt, so a failed start is logged once and not tried again.
        c.triedInit = true;
        c.initOk = TTF_WasInit() || TTF_Init() == 0;
        if (!c.initOk) Log::Error(std::string("SDL_ttf could not start (") + TTF_GetError() + "); labels draw no text");
    }
    return c.initOk;
}

}  // namespace

std::string Font::PathOf(bool bold, bool italic) { return Path(Face(bold, italic)); }

bool Font::Available() { return Init() && !Path(0).empty(); }

TTF_Font* Font::Get(bool bold, bool italic, int pixelSize) {
    if (!Init()) return nullptr;
    Cache& c = C();
    // The regular face is required even when another is asked for, because it is the last
    // fallback.
    if (Path(0).empty()) {
        if (!c.reported[0])
            Log::Error(std::string("No font: ") + kFiles[0] +
                       " is not among the system's fonts (install the package fonts-dejavu-core); labels draw no text");
        c.reported[0] = true;
        return nullptr;
    }
    // Fall back to a face we have and let SDL_ttf slant or embolden it.
    int face = Face(bold, italic);
    // Stays normal when the wanted file exists. For a missing bold italic, the bold file is
    // slanted if present, else the oblique one is emboldened, else the regular one gets both
    // styles.
    int synthetic = TTF_STYLE_NORMAL;
    if (Path(face).empty()) {
        if (face == 3 && !Path(1).empty())
            face = 1, synthetic = TTF_STYLE_ITALIC;
        else if (face == 3 && !Path(2).empty())
            face = 2, synthetic = TTF_STYLE_BOLD;
        else {
            synthetic = (bold ? TTF_STYLE_BOLD : 0) | (italic ? TTF_STYLE_ITALIC : 0);
            if (bold && !c.reported[1])
                Log::Warning(std::string("No ") + kFiles[1] + " found; bold text is drawn by emboldening");
            if (bold) c.reported[1] = true;
            face = 0;
        }
    }
    // Clamped before the key is made, so sizes 0 and 1 share one font.
    pixelSize = std::clamp(pixelSize, 1, 1000);
    auto key = std::make_tuple(face, synthetic, pixelSize);
    for (auto it = c.open.begin(); it != c.open.end(); ++it)
        if (it->first == key) {
            // Splice relinks the node without copying it, so the iterator is still valid on the
            // next line.
            c.open.splice(c.open.begin(), c.open, it);
            return it->second;
        }
    TTF_Font* f = TTF_OpenFont(Path(face).c_str(), pixelSize);
    if (!f) {
        Log::Error("Font " + Path(face) + " could not be opened: " + TTF_GetError());
        c.paths[face] = std::string();  // do not try again
        // The retry asks for face 0, which returns null on failure, so this recurses at most once.
        return face == 0 ? nullptr : Get(false, false, pixelSize);
    }
    TTF_SetFontStyle(f, synthetic);
    c.open.emplace_front(key, f);
    // Closes the font that has gone unused longest. A pointer from Get is good only until its font
    // drops off the end of this list.
    if (c.open.size() > kMaxOpen) {
        TTF_CloseFont(c.open.back().second);
        c.open.pop_back();
    }
    return f;
}

}  // namespace Quorvane::Engine
