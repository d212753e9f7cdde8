// Resource files broken in ways that used to pass in silence or stop the game: each now gets an
// error line naming the file and what is wrong, and the game either plays on or, without its
// intro or its round, stops at once with a failure instead of showing an empty screen.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace fs = std::filesystem;

namespace {

// Each case rewrites one file in a private copy of the resources, runs the game binary on that
// copy as a separate headless process, and judges it from outside by its exit status and its log.
// A case supplies the edit as a function, along with the status and the log text to expect. The
// fixture makes the copy before each case and removes it afterwards, so cases share nothing.
struct BrokenFile {
    const char* name;
    const char* file;  // under resources/
    // Takes the file's whole contents and returns the whole replacement; a case may ignore the old
    // text.
    std::function<std::string(const std::string& old)> change;
    int exitStatus;      // of a short headless run
    const char* logged;  // in a warning or error line, with the file's name
};
void PrintTo(const BrokenFile& c, std::ostream* os) { *os << c.name; }

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BrokenFiles : public ::testing::TestWithParam<BrokenFile> {
protected:
    void SetUp() override {
        mDir = QuorvaneTest::MakeTempDir("broken-files");
        fs::copy(QUORVANE_SOURCE_RESOURCES, mDir / "resources", fs::copy_options::recursive);
    }
    void TearDown() override {
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(mDir, ec);
    }
    fs::path mDir;
};

}  // namespace

TEST_P(BrokenFiles, AreNamedAndNeverLeaveAnEmptyScreen) {
    const BrokenFile& c = GetParam();
    const fs::path file = mDir / "resources" / c.file;
    // Read before the stream below opens, since opening truncates the file.
    const std::string changed = c.change(ReadAll(file));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << changed;
    const fs::path log = mDir / "run.log";
    const std::string cmd = "timeout 60 '" + std::string(QUORVANE_BINARY) +
                            "' --headless --quiet --seconds 5 --resources '" + (mDir / "resources").string() +
                            "' --data-dir '" + (mDir / "data").string() + "' --log '" + log.string() + "'";
    const int status = std::system(cmd.c_str());
    // The status is in wait form, where an exit with 1 is typically 256, so it is unpacked before
    // comparing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitStatus);
    const std::string text = ReadAll(log);
    bool found = false;
    // Tries every occurrence, as the first may be in a line of another level or about another
    // file.
    for (std::size_t at = 0; (at = text.find(c.logged, at)) != std::string::npos; ++at) {
        // On the first line rfind gives npos, and adding 1 wraps it to 0, the start of the text.
        const std::size_t start = text.rfind('\n', at) + 1;
        const std::string line = text.substr(start, text.find('\n', at) - start);
        if ((line.rfind("[error]", 0) == 0 || line.rfind("[warning]", 0) == 0) &&
            line.find(fs::path(c.file).stem().string()) != std::string::npos)
            found = true;
    }
    EXPECT_TRUE(found) << "no line with \"" << c.logged << "\" naming " << c.file << ":\n" << text;
}

INSTANTIATE_TEST_SUITE_P(
    Resources, BrokenFiles,
    ::testing::Values(
        BrokenFile{"IntroObjectsNotAList", "Scenes/Intro.json",
                   [](const std::string&) { return std::string(R"({"objects": {"Title": {}}})"); }, 1,
                   "The game cannot start: \"objects\" in scene file"},
        BrokenFile{"GameNotJson", "Scenes/Game.json", [](const std::string&) { return std::string("{ not json"); }, 1,
                   "The game cannot start: scene file"},
        BrokenFile{"AnObjectNameNotAText", "Scenes/Intro.json",
                   [](const std::string& old) {
                       std::string s = old;
                       // The 9 characters replaced end with the value's opening quote, so "name":
                       // "Title" becomes "name": 12, "was": "Title": still valid JSON, with a
                       // number for the name.
                       s.replace(s.find("\"name\": \""), 9, "\"name\": 12, \"was\": \"");
                       return s;
                   },
                   0, "has a name that is not a text"},
        BrokenFile{"RanksOutOfOrder", "Database/ranks.json",
                   [](const std::string&) {
                       // Well-formed JSON, but 25000 points are listed ahead of 0.
                       return std::string(
                           R"({"crystal": {"name": "Crystal Legend", "points": 25000, "holderPrefab": "Holders/wood"},)"
                           R"( "wood": {"name": "Wood Rookie", "points": 0, "holderPrefab": "Holders/wood"}})");
                   },
                   0, "comes after"}),
    [](const auto& info) { return std::string(info.param.name); });
