/*
 * Turns image files into RGBA textures shared by path, and wraps them as sprites. A load looks
 * first among the live textures, then finds the file, gives up if that file already failed and has
 * not changed, decodes it, flips its rows and records the result for the next caller. The cache
 * and the list of failures are guarded by one lock, held through the decoding.
 */
#include "platform/render/Texture.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

#include <stb/stb_image.h>

#include "platform/base/Log.h"
#include "platform/base/Resources.h"

namespace Quorvane::Engine {
namespace {
// Atomic because textures can also be built outside Load, where its lock does not reach.
std::atomic<uint64_t> gNextId{1};
}

Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : mWidth(width), mHeight(height), mPixels(std::move(rgba)), mId(gNextId++) {}

void Texture::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
    mWidth = width;
    mHeight = height;
    mPixels = std::move(rgba);
    // The id stays the same, so the renderer replaces its copy instead of adding a second.
    ++mVersion;
}

const std::vector<std::string>& Texture::Endings() {
    static const std::vector<std::string> endings{".png", ".jpg", ".jpeg"};
    return endings;
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    static std::mutex mutex;
    // Weak, so an entry alone keeps no image in memory; once its texture has gone, the path is
    // loaded again.
    static std::map<std::string, std::weak_ptr<Texture>> cache;
    // Files that could not be read, with their time of change: every scene or record that uses a
    // broken image asks for it again, and one report is enough until the file is replaced.
    static std::map<std::string, std::filesystem::file_time_type> unreadable;
    std::lock_guard lock(mutex);
    if (auto it = cache.find(path); it != cache.end())
        if (auto t = it->second.lock()) return t;
    auto file = Resources::Find(path, Endings());
    if (!file) return nullptr;
    std::error_code ec;
    const auto changed = std::filesystem::last_write_time(*file, ec);
    if (auto it = unreadable.find(file->string()); it != unreadable.end() && it->second == changed) return nullptr;
    auto bytes = Resources::ReadFile(*file);
    if (!bytes) {
        Log::Error("Image " + file->string() + " could not be read");
        unreadable[file->string()] = changed;
        return nullptr;
    }
    int w = 0, h = 0, n = 0;
    // The final 4 asks for four channels whatever the file has; the size of px relies on it.
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()),
                                          static_cast<int>(bytes->size()), &w, &h, &n, 4);
    if (!data) {
        Log::Error("Image " + file->string() +
                   " could not be read: " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
        unreadable[file->string()] = changed;
        return nullptr;
    }
    // Rows go bottom-up in memory, as GL expects them.
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // With h = 3, y = 0 takes the decoder's row 2 and y = 2 its row 0.
    for (int y = 0; y < h; ++y)
        std::copy(data + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) * 4,
                  data + static_cast<size_t>(h - y) * static_cast<size_t>(w) * 4,
                  px.begin() + static_cast<long>(y) * w * 4);
    stbi_image_free(data);
    auto t = std::make_shared<Texture>(w, h, std::move(px));
    t->name(path);
    cache[path] = t;
    Resources::Keep(t);
    return t;
}

std::shared_ptr<Sprite> Sprite::Load(const std::string& path) {
    auto t = Texture::Load(path);
    if (!t) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->texture = t;
    s->width = static_cast<float>(t->width());
    s->height = static_cast<float>(t->height());
    return s;
}

}  // namespace Quorvane::Engine
