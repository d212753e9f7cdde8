#pragma once
// Writes a drawn frame to a PNG file.
#include <cstdint>
#include <string>
#include <vector>

namespace Quorvane::Engine {

class Screenshot {
public:
    // `rgba` holds the frame as GL reads it, bottom row first; the file gets the top row first
    // and no alpha channel. False, with an error line in the log, when it cannot be written.
    static bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
};

}  // namespace Quorvane::Engine
