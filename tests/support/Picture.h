#pragma once
// A PNG read back for pixel checks, addressed in screen pixels with the origin at the bottom left
// (as the camera and the interface report positions).
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

namespace QuorvaneTest {

struct Rgb {
    int r, g, b;
};

class Picture {
public:
    bool Load(const std::string& path) {
        unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
        if (!data) return false;
        px.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
        stbi_image_free(data);
        return true;
    }
    Rgb At(float x, float y) const {
        int ix = std::clamp(static_cast<int>(x), 0, w - 1), iy = std::clamp(static_cast<int>(y), 0, h - 1);
        size_t i = (static_cast<size_t>(h - 1 - iy) * static_cast<size_t>(w) + static_cast<size_t>(ix)) * 3;
        return {px[i], px[i + 1], px[i + 2]};
    }
    int w = 0, h = 0, n = 0;
    std::vector<unsigned char> px;
};

inline ::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << want.r
                                         << ", " << want.g << ", " << want.b << ") within " << tolerance;
}

}  // namespace QuorvaneTest
