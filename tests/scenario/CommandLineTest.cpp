// The runner's command line, run as a player runs it: what it prints and the status it ends with.
#include <dlfcn.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "RunnerProcess.h"

namespace {

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override { mDir = QuorvaneTest::MakeTempDir("command-line"); }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }
    QuorvaneTest::RunnerResult Run(const std::string& args, const std::string& env = "") {
        return QuorvaneTest::RunQuorvane(mDir, env, "--data-dir '" + mDir.string() + "' " + args);
    }
    std::filesystem::path mDir;
};

// The version the build was configured with, and nothing else: packagers' scripts read it.
TEST_F(CommandLineTest, VersionPrintsTheBuildsVersionAndStops) {
    auto r = Run("--headless --frames 3 --version");  // a run would print its log lines too
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("quorvane ") + QUORVANE_VERSION + "\n");
    EXPECT_EQ(r.err, "");
}

// A run that draws opens the sound device too. ALSA, told to use a device that does not exist,
// complains on stderr by itself; the game takes those lines into its log file at debug level, so
// the console has only the game's own line about the missing device.
TEST_F(CommandLineTest, AlsaSpeaksToTheLogFileNotTheConsole) {
    if (void* alsa =
            dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD | RTLD_LOCAL) ?: dlopen("libasound.so.2", RTLD_NOW))
        dlclose(alsa);
    else
        GTEST_SKIP() << "no ALSA on this machine";
    const std::string log = (mDir / "run.log").string();
    auto r = Run("--offscreen --frames 3 --log '" + log + "'",
                 "-u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=alsa AUDIODEV=quorvane-test-no-such-device");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("ALSA lib"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[warning] No audio device"), std::string::npos) << r.err;
    const std::string written = ReadAll(log);
    EXPECT_NE(written.find("[debug] ALSA: "), std::string::npos) << "ALSA said nothing, so this tested nothing";
    EXPECT_NE(written.find("quorvane-test-no-such-device"), std::string::npos) << written;
}

// --quiet leaves out the info lines, never a warning or an error: here the dump file cannot be
// written, which fails the run.
TEST_F(CommandLineTest, QuietKeepsErrorsAndDropsInfoLines) {
    const std::string dump = (mDir / "no-such-folder" / "dump.json").string();
    for (const bool quiet : {false, true}) {
        auto r = Run(std::string("--headless --frames 3 --dump '") + dump + "'" + (quiet ? " --quiet" : ""));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("[error] Cannot write the dump file " + dump), std::string::npos) << r.err;
        if (quiet)
            EXPECT_EQ(r.out, "") << "no info lines with --quiet";
        else
            EXPECT_NE(r.out.find("[info] "), std::string::npos) << r.out;
    }
}

struct Named {
    const char* name;
    const char* args;     // after --headless --frames 3 --quiet; FILE and DIR stand for the test's folder
    int status;           // 0: the run goes ahead
    const char* message;  // on stderr, for a refused run
};
void PrintTo(const Named& c, std::ostream* os) { *os << c.args; }

class CommandLineNamed : public CommandLineTest, public ::testing::WithParamInterface<Named> {};

// An input script or a scene that is not there stops the run before it starts, with status 2 and a
// line saying what is missing, quiet or not; what is there runs.
TEST_P(CommandLineNamed, MustExistBeforeTheRunStarts) {
    const Named& c = GetParam();
    QuorvaneTest::WriteFile(mDir / "script.txt", "0.5 press 50% 50%\n0.6 release 50% 50%\n");
    std::string args = c.args;
    for (const auto& [word, path] : {std::pair{"FILE", (mDir / "script.txt").string()}, {"DIR", mDir.string()}})
        for (size_t at; (at = args.find(word)) != std::string::npos;) args.replace(at, std::strlen(word), path);
    auto r = Run("--headless --frames 3 --quiet " + args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 2) {
        std::string message = c.message;
        for (size_t at; (at = message.find("DIR")) != std::string::npos;) message.replace(at, 3, mDir.string());
        EXPECT_NE(r.err.find("quorvane: " + message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(" (see --help)\n"), std::string::npos) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineNamed,
    ::testing::Values(Named{"InputMissing", "--input DIR/none.txt", 2, "cannot read the input script DIR/none.txt"},
                      Named{"InputAFolder", "--input DIR", 2, "cannot read the input script DIR"},
                      Named{"InputThere", "--input FILE", 0, ""},
                      Named{"SceneMissing", "--scene Nowhere", 2, "there is no scene \"Nowhere\" in"},
                      Named{"SceneMissingBare", "--scene Nowhere --bare", 2, "there is no scene \"Nowhere\" in"},
                      Named{"SceneMissingInOtherResources", "--resources DIR --scene Intro", 2,
                            "there is no scene \"Intro\" in DIR/Scenes"},
                      Named{"SceneThere", "--scene Intro", 0, ""},
                      Named{"DevSceneThereInTheTree", "--scene RenderTest --bare", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
