#pragma once
// The application's icon on the window's frame and in the task bar: one of the generated icon
// sizes in the resources (Images/Icon/), the same set a desktop install puts in the icon theme.
#include <memory>
#include <string>

struct SDL_Surface;
struct SDL_Window;

namespace Quorvane::Engine {

class WindowIcon {
public:
    // The size the window shows; window managers scale it for their bars and switchers.
    static constexpr const char* kPath = "Images/Icon/128";

    struct SurfaceDeleter {
        void operator()(SDL_Surface* s) const;
    };
    using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

    // The icon as an RGBA surface, rows top-down as SDL takes them; none (with a log line naming
    // the file) when it is missing or unreadable.
    static Surface Load(const std::string& path = kPath);
    // Gives the window its icon; false when there is none to give (the window keeps the system's).
    static bool Apply(SDL_Window* window);
};

}  // namespace Quorvane::Engine
