/*
 * Turns a bottom-up RGBA frame into a top-down RGB PNG. The image is encoded in memory before the
 * file is opened, so a failed encoding leaves an existing file untouched. Each failure logs an
 * error and returns false.
 */
#include "platform/render/Screenshot.h"

#include <fstream>

#include <stb/stb_image_write.h>

#include "platform/base/Log.h"

namespace Quorvane::Engine {

bool Screenshot::WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // Negative sizes become 0 first, since as size_t they would turn into huge numbers.
    const size_t w = static_cast<size_t>(width > 0 ? width : 0), h = static_cast<size_t>(height > 0 ? height : 0);
    if (w == 0 || h == 0 || rgba.size() < w * h * 4) {
        Log::Error("Screenshot " + path + " not written: no frame to save");
        return false;
    }
    std::vector<uint8_t> rgb(w * h * 3);
    for (size_t y = 0; y < h; ++y) {
        // Flips the rows: with h = 3, output rows 0, 1, 2 read source rows 2, 1, 0.
        const uint8_t* src = rgba.data() + (h - 1 - y) * w * 4;
        uint8_t* dst = rgb.data() + y * w * 3;
        for (size_t x = 0; x < w; ++x) {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    std::string png;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3)) {
        Log::Error("Screenshot " + path + " not written: the image could not be encoded");
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // Closing flushes the buffer, so a late write error shows in the check below.
    out.close();
    if (!out) {
        Log::Error("Screenshot " + path + " not written: cannot write the file");
        return false;
    }
    return true;
}

}  // namespace Quorvane::Engine
