/*
 * Decodes a PNG from the resources into an SDL surface and sets it as a window's icon. Apply calls
 * Load with the default path; a failure in Load logs a warning and gives a null surface, which
 * Apply turns into false.
 */
#include "platform/render/gl/WindowIcon.h"

#include <SDL2/SDL.h>
#include <stb/stb_image.h>

#include "platform/base/Log.h"
#include "platform/base/Resources.h"

namespace Quorvane::Engine {

void WindowIcon::SurfaceDeleter::operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }

WindowIcon::Surface WindowIcon::Load(const std::string& path) {
    auto file = Resources::Find(path, {".png"});
    if (!file) {
        Log::Warning("No window icon: " + path + ".png is not in the resources " + Resources::Root().string());
        return nullptr;
    }
    auto bytes = Resources::ReadFile(*file);
    int w = 0, h = 0, n = 0;
    // The final 4 makes stb deliver RGBA whatever channels the file has, which the row copy relies
    // on; n only receives the file's own count.
    stbi_uc* px = bytes ? stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()),
                                                static_cast<int>(bytes->size()), &w, &h, &n, 4)
                        : nullptr;
    if (!px) {
        Log::Warning("No window icon: " + file->string() + " could not be read" +
                     (stbi_failure_reason() ? std::string(" (") + stbi_failure_reason() + ")" : std::string()));
        return nullptr;
    }
    // A surface of its own, so the decoded pixels can go at once.
    Surface surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (surface) {
        // Copied row by row because SDL may pad rows: pitch can exceed w * 4, which is 512 bytes
        // at 128 pixels wide.
        for (int y = 0; y < h; ++y)
            SDL_memcpy(static_cast<Uint8*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                       px + static_cast<size_t>(y) * w * 4, static_cast<size_t>(w) * 4);
    } else {
        Log::Warning(std::string("No window icon: ") + SDL_GetError());
    }
    stbi_image_free(px);
    return surface;
}

bool WindowIcon::Apply(SDL_Window* window) {
    Surface icon = Load();
    if (!icon) return false;
    SDL_SetWindowIcon(window, icon.get());  // SDL keeps a copy
    return true;
}

}  // namespace Quorvane::Engine
