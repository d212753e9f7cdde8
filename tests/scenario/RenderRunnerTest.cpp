// The runner's drawing flags: a screenshot run, and what it says when it cannot draw.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "EngineFixture.h"

namespace {

class RenderRunnerTest : public ::testing::Test {
protected:
    void SetUp() override { dir = QuorvaneTest::MakeTempDir("runner"); }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Runs the game with `env` in front (variables to drop or set) and returns its exit status.
    int Run(const std::string& env, const std::string& args) {
        std::string cmd = "env " + env + " '" + std::string(QUORVANE_BINARY) + "' --data-dir '" + dir.string() + "' " +
                          args + " >'" + (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Read(const char* name) {
        std::ifstream in(dir / name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::filesystem::path dir;
};

TEST_F(RenderRunnerTest, AScreenshotRunWritesThePictureAtTheSizeAskedAndStops) {
    std::string png = (dir / "shot.png").string();
    int rc = Run("-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
                 "--size 270x480 --screenshot '" + png + "' --at 0.5 --scene RenderTest --seconds 20 --quiet");
    ASSERT_EQ(rc, 0) << Read("err.txt");
    int w = 0, h = 0, n = 0;
    ASSERT_TRUE(stbi_info(png.c_str(), &w, &h, &n));
    EXPECT_EQ(w, 270);
    EXPECT_EQ(h, 480);
}

TEST_F(RenderRunnerTest, WithoutADisplayAWindowedRunSaysSoInOneLineAndFails) {
    int rc = Run("-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "--frames 3 --quiet");
    EXPECT_NE(rc, 0);
    // Other parts (the sound device) may add their own lines; the window's reason is one line.
    std::vector<std::string> lines;
    std::istringstream err(Read("err.txt"));
    for (std::string line; std::getline(err, line);)
        if (line.find("Cannot open a window") != std::string::npos) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << Read("err.txt");
    EXPECT_NE(lines[0].find("no display"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("xvfb-run"), std::string::npos) << lines[0];
}

TEST_F(RenderRunnerTest, AHeadlessScreenshotIsRefusedWithAReason) {
    int rc = Run("", "--headless --screenshot '" + (dir / "x.png").string() + "' --frames 3 --quiet");
    EXPECT_NE(rc, 0);
    EXPECT_NE(Read("err.txt").find("--screenshot needs drawing"), std::string::npos) << Read("err.txt");
    EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
}

}  // namespace
