#pragma once
// The interface's typeface, DejaVu Sans from the system's fonts (fonts-dejavu-core), opened with
// SDL_ttf at the pixel sizes the labels ask for. Works without a window: text measures and draws
// the same in headless runs. Engine-internal: only platform sources include this.
#include <string>

#include <SDL2/SDL_ttf.h>

namespace Quorvane::Engine {

class Font {
public:
    // The face at a size in pixels, or none when no font file could be found or opened (said
    // once, as an error). A missing bold or italic face is made from the regular one.
    static TTF_Font* Get(bool bold, bool italic, int pixelSize);
    static bool Available();
    // The file used for a face; empty when there is none.
    static std::string PathOf(bool bold, bool italic);
};

}  // namespace Quorvane::Engine
