#pragma once
// An RGBA image in memory, shared by materials (main texture) and UI images (sprites). The
// renderer uploads it on first use and again when its version changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quorvane::Engine {

class Texture {
public:
    Texture(int width, int height, std::vector<uint8_t> rgba);
    // A PNG (or JPEG) under the resource folder, by path without extension; none when missing or unreadable.
    // An unreadable file is reported once (until it changes); asked again, it gives none quietly.
    static std::shared_ptr<Texture> Load(const std::string& path);
    // The file endings Load looks for.
    static const std::vector<std::string>& Endings();

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    const std::vector<uint8_t>& pixels() const { return mPixels; }
    // Replaces the pixels; the renderer notices through version().
    void SetPixels(int width, int height, std::vector<uint8_t> rgba);
    uint64_t id() const { return mId; }
    uint64_t version() const { return mVersion; }
    const std::string& name() const { return mName; }
    void name(const std::string& n) { mName = n; }

private:
    int mWidth, mHeight;
    std::vector<uint8_t> mPixels;
    uint64_t mId, mVersion = 1;
    std::string mName;
};

// A region of a texture for UI images: a whole texture unless a rectangle (in pixels) is given.
struct Sprite {
    std::shared_ptr<Texture> texture;
    float x = 0, y = 0, width = 0, height = 0;  // region in texture pixels; 0 width = whole
    // A sprite under "Images/" by path without extension; none when missing.
    static std::shared_ptr<Sprite> Load(const std::string& path);
};

}  // namespace Quorvane::Engine
