// The runner's command line, run as a player runs it: what it prints and the status it ends with.
#include <string>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "RunnerProcess.h"

namespace {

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

}  // namespace
