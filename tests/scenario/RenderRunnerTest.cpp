// The runner's flags: a screenshot run, what it says when it cannot draw, and bad flag values.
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

// The device's language comes from the locale; --lang puts another in its place, and a language
// without a file falls back to English. Seen in the intro's Play button once the loader is done.
TEST_F(RenderRunnerTest, LangOverridesTheLanguageOfTheLocale) {
    struct Case {
        const char* locale;
        const char* args;
        const char* play;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "", "Spielen"},         {"en_US.UTF-8", "--lang DE", "Spielen"},
        {"de_DE.UTF-8", "--lang ru", "Играть"}, {"pl_PL.UTF-8", "--lang EN", "Play"},
        {"de_DE.UTF-8", "--lang JA", "Play"},  // in the table, but without a translation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.args);
        const std::string dump = (dir / "dump.json").string();
        int rc = Run(std::string("-u LC_ALL -u LC_MESSAGES LANG=") + c.locale,
                     std::string("--headless --seconds 4 --quiet --dump '") + dump + "' " + c.args);
        ASSERT_EQ(rc, 0) << Read("err.txt");
        EXPECT_NE(Read("dump.json").find(std::string("\"text\": \"") + c.play + "\""), std::string::npos);
    }
}

struct BadFlag {
    const char* name;
    const char* args;
    const char* message;
};
void PrintTo(const BadFlag& c, std::ostream* os) { *os << c.args; }

class RunnerBadFlag : public RenderRunnerTest, public ::testing::WithParamInterface<BadFlag> {};

// Refused before the run starts. The run is bounded by --frames, so a value wrongly taken shows as a
// run that ends well rather than one that never ends.
TEST_P(RunnerBadFlag, IsRefusedWithStatus2AndTheFlagsMessage) {
    const BadFlag& c = GetParam();
    int rc = Run("", std::string("--headless --frames 1 --quiet ") + c.args);
    const std::string err = Read("err.txt");
    EXPECT_EQ(rc, 2) << err;
    EXPECT_NE(err.find(std::string("quorvane: ") + c.message + " (see --help)"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Values, RunnerBadFlag,
    ::testing::Values(BadFlag{"SecondsNan", "--seconds nan", "--seconds needs a number"},
                      BadFlag{"SecondsInf", "--seconds inf", "--seconds needs a number"},
                      BadFlag{"SecondsMinusInf", "--seconds -inf", "--seconds needs a number"},
                      BadFlag{"SecondsNegative", "--seconds -1", "--seconds needs a number"},
                      BadFlag{"SecondsMissing", "--seconds", "--seconds needs a number"},
                      BadFlag{"AtNan", "--at nan", "--at needs seconds"},
                      BadFlag{"AtInf", "--at INF", "--at needs seconds"},
                      BadFlag{"AtBeyondAFloat", "--at 1e300", "--at needs seconds"},
                      BadFlag{"AtNegative", "--at -0.5", "--at needs seconds"},
                      BadFlag{"FramesFraction", "--frames 1.5", "--frames needs a whole number"},
                      BadFlag{"SizeTooSmall", "--size 8x8", "--size needs WxH, for example 1080x1920"},
                      BadFlag{"DeviceUnknown", "--device phone", "--device needs desktop or handheld"},
                      BadFlag{"LangNotInTheTable", "--lang XX", "--lang needs a two-letter language code such as DE"},
                      BadFlag{"LangThreeLetters", "--lang deu", "--lang needs a two-letter language code such as DE"},
                      BadFlag{"LangMissing", "--lang", "--lang needs a two-letter language code such as DE"},
                      BadFlag{"Unknown", "--fast", "unknown option --fast"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
