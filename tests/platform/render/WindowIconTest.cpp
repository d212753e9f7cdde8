// The application's icon: the generated set in the resources, read the way SDL takes it, and set
// on the window when it opens.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "EngineFixture.h"
#include "platform/render/gl/Window.h"
#include "platform/render/gl/WindowIcon.h"

using namespace Quorvane::Engine;

namespace {

class WindowIconTest : public QuorvaneTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
};

// The desktop install puts these sizes into the icon theme as they are, so each must be a square
// of its own size.
TEST_F(WindowIconTest, EveryGeneratedSizeIsASquareOfThatSize) {
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        // Paths joined as paths: GCC 12 misreads a chain of string + on a literal (-Warray-bounds).
        const std::string file =
            (std::filesystem::path(QUORVANE_SOURCE_RESOURCES) / "Images/Icon" / (std::to_string(size) + ".png"))
                .string();
        int w = 0, h = 0, n = 0;
        ASSERT_TRUE(stbi_info(file.c_str(), &w, &h, &n)) << file;
        EXPECT_EQ(w, size) << file;
        EXPECT_EQ(h, size) << file;
        EXPECT_EQ(n, 4) << file << " has an alpha channel for its rounded corners";
    }
}

// SDL wants the rows top-down in the surface's own byte order: a flipped or swizzled copy would
// still be an icon, just the wrong one.
TEST_F(WindowIconTest, TheSurfaceHoldsTheFilesPixelsTopDown) {
    Resources::SetRoot(QUORVANE_SOURCE_RESOURCES);
    WindowIcon::Surface icon = WindowIcon::Load();
    ASSERT_TRUE(icon);
    const std::string file =
        (std::filesystem::path(QUORVANE_SOURCE_RESOURCES) / (std::string(WindowIcon::kPath) + ".png")).string();
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(icon->w, w);
    ASSERT_EQ(icon->h, h);
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Uint32 value = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(icon->pixels) +
                                                                  static_cast<size_t>(y) * icon->pitch + x * 4);
            Uint8 r, g, b, a;
            SDL_GetRGBA(value, icon->format, &r, &g, &b, &a);
            const stbi_uc* p = px + (static_cast<size_t>(y) * w + x) * 4;
            differing += r != p[0] || g != p[1] || b != p[2] || a != p[3];
        }
    stbi_image_free(px);
    EXPECT_EQ(differing, 0);
}

TEST_F(WindowIconTest, AWindowOpensWithTheIconAndWithoutOneWhenTheFileIsMissing) {
    EngineOptions o = DrawnOptions("Empty", 64, 96);
    {
        Resources::SetRoot(QUORVANE_SOURCE_RESOURCES);
        std::string error;
        auto window = Window::Open(o, error);
        ASSERT_TRUE(window) << error;
        EXPECT_TRUE(window->hasIcon());
        for (const std::string& line : Log::Lines()) EXPECT_EQ(line.find("No window icon"), std::string::npos) << line;
    }
    // Resources without the icon: the window still opens, and the log names what was missing.
    Resources::SetRoot(mRes);
    Log::Clear();
    std::string error;
    auto window = Window::Open(o, error);
    ASSERT_TRUE(window) << error;
    EXPECT_FALSE(window->hasIcon());
    ASSERT_EQ(Log::Entries().size(), 1u);
    EXPECT_EQ(Log::Entries()[0].level, LogLevel::Warning);
    EXPECT_NE(Log::Entries()[0].text.find("Images/Icon/128.png"), std::string::npos) << Log::Entries()[0].text;
}

}  // namespace
