// What outside hands may leave in the persistent folder in place of a data file: a folder, a
// FIFO, a link to an endless device, a file far too large. Each is refused at once with a line
// naming it, the game starts and plays on, and the store's own recovery applies.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "core/Config.h"
#include "platform/base/DataFiles.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/services/GameServicesClient.h"

namespace fs = std::filesystem;
using Quorvane::Engine::DataFiles;

namespace {

enum class Bad { Folder, Fifo, EndlessDevice, TooLarge };
const char* Name(Bad b) {
    switch (b) {
        case Bad::Folder:
            return "Folder";
        case Bad::Fifo:
            return "Fifo";
        case Bad::EndlessDevice:
            return "EndlessDevice";
        case Bad::TooLarge:
            return "TooLarge";
    }
    return "?";
}

void Plant(Bad bad, const fs::path& at, std::size_t tooLarge) {
    fs::create_directories(at.parent_path());
    switch (bad) {
        case Bad::Folder:
            fs::create_directories(at / "inside");
            break;
        case Bad::Fifo:
            ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
            break;
        case Bad::EndlessDevice:
            fs::create_symlink("/dev/zero", at);
            break;
        case Bad::TooLarge:
            std::ofstream(at, std::ios::binary) << std::string(tooLarge + 1, '\2');
            break;
    }
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BadDataFile : public ::testing::TestWithParam<Bad> {
protected:
    void SetUp() override { mDir = QuorvaneTest::MakeTempDir("bad-data"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(mDir, ec);
    }
    // Runs the game headless for a few seconds of game time; its exit status.
    int RunGame() {
        const std::string cmd = "timeout 60 '" + std::string(QUORVANE_BINARY) +
                                "' --headless --quiet --seconds 4 --data-dir '" + mDir.string() + "' --log '" +
                                (mDir / "run.log").string() + "'";
        return std::system(cmd.c_str());
    }
    std::string Log() { return ReadAll(mDir / "run.log"); }
    fs::path mDir;
};

}  // namespace

TEST_P(BadDataFile, IsRefusedAtOnceWithItsPathAndTheReason) {
    const fs::path file = mDir / "some.dat";
    Plant(GetParam(), file, 1000);
    auto r = DataFiles::Read(file, 1000);
    EXPECT_EQ(r.status, DataFiles::Status::Unreadable);
    EXPECT_NE(r.error.find(file.string()), std::string::npos) << r.error;
    EXPECT_TRUE(r.bytes.empty());
    std::string reason;
    if (GetParam() == Bad::Fifo || GetParam() == Bad::Folder) {
        // Nor does appending to one wait for a reader or write into a folder.
        EXPECT_FALSE(DataFiles::Append(file, "line\n", reason));
        EXPECT_NE(reason.find(file.string()), std::string::npos) << reason;
    }
}

TEST_P(BadDataFile, InPlaceOfTheStoreIsKeptAsideAndTheGameStartsAfresh) {
    const fs::path store = mDir / Quorvane::Config::StorageFileName;
    Plant(GetParam(), store, 1 << 20);
    ASSERT_EQ(RunGame(), 0) << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("The progress file " + store.string() + " could not be read; it is kept as " + store.string() +
                       ".unreadable"),
              std::string::npos)
        << log;
    EXPECT_TRUE(fs::exists(fs::symlink_status(fs::path(store.string() + ".unreadable"))));
    EXPECT_NE(log.find("Start loading scene Intro"), std::string::npos) << log;
}

TEST_P(BadDataFile, InPlaceOfTheOtherDataFilesIsReportedAndTheGameStarts) {
    std::vector<fs::path> files = {
        mDir / Quorvane::Engine::GameServicesClient::FileName,
        mDir / ("remote-config-" + Quorvane::Config::RemoteConfigEnvironmentID + ".json"),
    };
    // The analytics log is only appended to, so its size is no fault.
    if (GetParam() != Bad::TooLarge) files.push_back(mDir / Quorvane::Engine::AnalyticsClient::FileName);
    for (const auto& f : files) Plant(GetParam(), f, 1 << 20);
    ASSERT_EQ(RunGame(), 0) << Log();
    const std::string log = Log();
    for (const auto& f : files) EXPECT_NE(log.find(f.string()), std::string::npos) << f << "\n" << log;
    EXPECT_NE(log.find("Start loading scene Intro"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadDataFile,
                         ::testing::Values(Bad::Folder, Bad::Fifo, Bad::EndlessDevice, Bad::TooLarge),
                         [](const auto& info) { return std::string(Name(info.param)); });

// A link planted where the temporary file goes is removed, not written through.
TEST(DataFilesTest, AWriteNeverFollowsALinkAtItsTemporaryName) {
    const fs::path dir = QuorvaneTest::MakeTempDir("planted");
    const fs::path file = dir / "store.dat", victim = dir / "victim";
    std::ofstream(victim) << "keep me";
    fs::create_symlink(victim, DataFiles::TempFile(file));
    std::string reason;
    ASSERT_TRUE(DataFiles::Write(file, "new", reason)) << reason;
    EXPECT_EQ(ReadAll(victim), "keep me");
    EXPECT_EQ(ReadAll(file), "new");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_FALSE(fs::exists(fs::symlink_status(DataFiles::TempFile(file))));
    fs::remove_all(dir);
}
