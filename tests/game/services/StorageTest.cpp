// The progress store: its bytes on disk, its operations, and how it survives damaged files and
// interrupted saves.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/base/Log.h"
#include "platform/json/JsonBinary.h"
#include "services/Storage.h"

using Quorvane::Storage;
using Quorvane::Engine::JsonBinary;
using Quorvane::Engine::Log;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Little builders for expected bytes.
void Str(Bytes& b, const std::string& s) {
    // The length is cast to a single byte, so this builder suits short strings only; anything over
    // 255 characters would get a wrong length.
    b.push_back(static_cast<std::uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}
void I32(Bytes& b, std::int32_t v) {
    // Lowest byte first. The cast to unsigned makes the shift work on the plain bit pattern, so
    // -12 gives F4 FF FF FF.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
// Writes just the object's tag and member count, so Object(4) is 02 04 00 00 00. The caller must
// append exactly that many members.
Bytes Object(int count) {
    Bytes b{2};
    I32(b, count);
    return b;
}
// Key, tag 4, then four value bytes: "score" takes 1 + 5 + 1 + 4 = 11 bytes.
void IntMember(Bytes& b, const std::string& key, std::int32_t v) {
    Str(b, key);
    b.push_back(4);
    I32(b, v);
}
void BoolMember(Bytes& b, const std::string& key, bool v) {
    Str(b, key);
    b.push_back(6);
    b.push_back(v ? 1 : 0);
}
void TextMember(Bytes& b, const std::string& key, const std::string& text) {
    Str(b, key);
    b.push_back(3);
    Str(b, text);
}

class StorageTest : public QuorvaneTest::EngineTest {
protected:
    // Does not start the engine, so that a test can put its own store file in place first.
    void SetUp() override {
        EngineTest::SetUp();
        Resource("Database/ranks.json", R"({
            "novice": {"name": "Novice", "points": 0},
            "pro": {"name": "Pro", "points": 100}
        })");
    }
    void TearDown() override {
        // The hook is static and may refer to a test's local variables, so it must not outlive the
        // test.
        Storage::beforeReplace = nullptr;
        EngineTest::TearDown();
    }
    std::filesystem::path File() const { return mData / "store.dat"; }
    // A file that does not exist reads as no bytes, so a comparison with expected content fails
    // and does not throw.
    Bytes Read(const std::filesystem::path& p) const {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const std::filesystem::path& p, const Bytes& b) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // A new engine: the next Storage::Instance() loads the file again, as a new run would.
    void Restart() {
        engine.reset();
        Start();
    }
};

TEST_F(StorageTest, FirstRunReadsDefaultsAndWritesNothing) {
    Start();
    Storage& s = Storage::Instance();
    EXPECT_EQ(s.Score(), 0);
    EXPECT_EQ(s.RoundsComplete(), 0);
    EXPECT_FALSE(s.Mute());
    EXPECT_FALSE(s.TrainingShown());
    s.Mute(true);  // setters do not save
    s.Score(3);
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(StorageTest, WorkedExampleIsTwelveBytes) {
    Start();
    // False is also the default, but setting it still stores the key, and the file below therefore
    // has one member.
    Storage::Instance().Mute(false);
    Storage::Instance().Save();
    // Object tag, count 1 in four bytes, key length 4, the letters of "mute", the boolean tag and
    // the value: 1 + 4 + 1 + 4 + 1 + 1 = 12.
    EXPECT_EQ(Read(File()), (Bytes{0x02, 0x01, 0x00, 0x00, 0x00, 0x04, 0x6D, 0x75, 0x74, 0x65, 0x06, 0x00}));
}

TEST_F(StorageTest, FullStoreIsFortyTwoBytesInTheOrderKeysWereFirstStored) {
    Start();
    Storage& s = Storage::Instance();
    s.SetTrainingShown(true);
    s.IncreaseRoundsComplete();
    s.IncreaseRoundsComplete();
    s.AddScore(25);
    s.Mute(true);
    s.Save();
    // This call comes after Save(), yet the file below holds 25 + 300 = 325: AddScore writes the
    // store by itself.
    s.AddScore(300);  // an existing key keeps its place

    Bytes expected = Object(4);
    BoolMember(expected, "demo", true);
    IntMember(expected, "rounds", 2);
    IntMember(expected, "score", 325);
    BoolMember(expected, "mute", true);
    // The header takes 5 bytes, "demo" and "mute" 7 each, "rounds" 12 and "score" 11, which makes
    // 42.
    ASSERT_EQ(expected.size(), 42u);
    EXPECT_EQ(Read(File()), expected);

    Restart();
    EXPECT_EQ(Storage::Instance().Score(), 325);
    EXPECT_EQ(Storage::Instance().RoundsComplete(), 2);
    EXPECT_TRUE(Storage::Instance().Mute());
    EXPECT_TRUE(Storage::Instance().TrainingShown());
}

TEST_F(StorageTest, AddScoreOnEmptyStoreWritesScoreAsInteger) {
    Start();
    Storage::Instance().AddScore(25);
    Bytes expected = Object(1);
    IntMember(expected, "score", 25);
    EXPECT_EQ(Read(File()), expected);
}

TEST_F(StorageTest, NegativeValuesAreIgnoredButTheFileIsStillWritten) {
    Start();
    Storage& s = Storage::Instance();
    s.AddScore(25);
    // With the file deleted, its return after SetScore proves that a rejected value still causes a
    // save.
    std::filesystem::remove(File());
    s.SetScore(-5);
    EXPECT_EQ(s.Score(), 25);
    Bytes expected = Object(1);
    IntMember(expected, "score", 25);
    EXPECT_EQ(Read(File()), expected);

    s.AddScore(-30);  // the sum is negative: unchanged, still saved
    EXPECT_EQ(s.Score(), 25);
    s.RoundsComplete(-1);
    EXPECT_EQ(s.RoundsComplete(), 0);
}

TEST_F(StorageTest, ValueNodesKeepTheirTagThroughLoadAndSave) {
    struct Case {
        std::string text;
        std::uint8_t tag;
    };
    // Each value is stored as text at first. On loading, a text that reads back identically as an
    // integer becomes one, so "-12" is saved with tag 4, while "007" would come back as "7" and
    // stays text.
    const std::vector<Case> cases = {
        {"007", 3},                // the integer round trip gives "7"
        {"true", 6}, {"True", 3},  // only the exact texts pass as booleans
        {"-12", 4},  {"hello", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes file = Object(1);
        TextMember(file, "x", c.text);
        Write(File(), file);
        Restart();
        // Nothing was changed since loading, so a different tag in the new file comes from the
        // load itself.
        Storage::Instance().Save();
        Bytes saved = Read(File());
        ASSERT_GE(saved.size(), 8u);
        EXPECT_EQ(saved[7], c.tag);  // after tag, count, key length and "x"
        auto back = JsonBinary::Decode(std::span<const std::uint8_t>(saved));
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back.node["x"].Text(), c.text);
    }
}

TEST_F(StorageTest, DuplicateKeyInFileLoadsTheLaterValue) {
    Bytes file = Object(3);
    IntMember(file, "score", 10);
    BoolMember(file, "mute", true);
    IntMember(file, "score", 20);
    Write(File(), file);
    Start();
    EXPECT_EQ(Storage::Instance().Score(), 20);
    Storage::Instance().Save();
    // Three members in the file become two: the score keeps the place of its first appearance but
    // takes the later value.
    Bytes expected = Object(2);
    IntMember(expected, "score", 20);
    BoolMember(expected, "mute", true);
    EXPECT_EQ(Read(File()), expected);
}

TEST_F(StorageTest, UnreadableStoreIsKeptAsideAndTheGameStartsEmpty) {
    Bytes good = Object(1);
    IntMember(good, "score", 70);
    // Cuts off the last two of the four value bytes, so the data ends in the middle of a number.
    Bytes truncated(good.begin(), good.end() - 2);
    Bytes unknownTag = Object(1);
    Str(unknownTag, "score");
    unknownTag.push_back(9);
    Bytes notObject{1};  // an array
    I32(notObject, 0);
    struct Case {
        const char* name;
        Bytes bytes;
        std::string logged;  // empty: any error line
    };
    const std::vector<Case> cases = {
        {"truncated", truncated, ""},
        {"unknown tag", unknownTag, "Error deserializing JSON. Unknown tag: 9"},
        {"not an object", notObject, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Empties the directory so that each case sets its file aside under the first name; a
        // leftover from the case before would push it to a numbered one.
        for (auto& f : std::filesystem::directory_iterator(mData)) std::filesystem::remove(f.path(), ec);
        Write(File(), c.bytes);
        engine.reset();
        // Cleared between the old engine's end and the new start, so the error found below belongs
        // to this load.
        Log::Clear();
        Start();
        Storage& s = Storage::Instance();
        EXPECT_EQ(s.Score(), 0);
        EXPECT_EQ(s.Data().Count(), 0u);
        if (!c.logged.empty()) {
            EXPECT_TRUE(Log::Contains(c.logged));
        }
        bool errorLogged = false;
        for (auto& e : Log::Entries()) errorLogged |= e.level == Quorvane::Engine::LogLevel::Error;
        EXPECT_TRUE(errorLogged);

        const auto aside = mData / "store.dat.unreadable";
        EXPECT_EQ(Read(aside), c.bytes);
        // The unreadable file was moved and not copied, so there is no store at all until the next
        // save creates one.
        EXPECT_FALSE(std::filesystem::exists(File()));
        s.AddScore(5);
        Bytes expected = Object(1);
        IntMember(expected, "score", 5);
        EXPECT_EQ(Read(File()), expected);
        EXPECT_EQ(Read(aside), c.bytes);  // never overwritten
    }
}

// The second bad file gets the suffix "-2" because the first name is taken, so both originals are
// still there afterwards.
TEST_F(StorageTest, ASecondUnreadableStoreDoesNotReplaceTheFirst) {
    Write(File(), Bytes{9});
    Start();
    Storage::Instance();
    Write(File(), Bytes{0});
    Restart();
    Storage::Instance();
    EXPECT_EQ(Read(mData / "store.dat.unreadable"), Bytes{9});
    EXPECT_EQ(Read(mData / "store.dat.unreadable-2"), Bytes{0});
    EXPECT_TRUE(Log::Contains("Error deserializing JSON. Unknown tag: 0"));
}

TEST_F(StorageTest, SaveInterruptedBeforeTheRenameKeepsTheOldProgress) {
    Start();
    Storage::Instance().AddScore(40);
    const Bytes old = Read(File());

    std::filesystem::path written;
    // The hook runs when the new file is written but not yet renamed. Returning false ends the
    // save there, as a crash at that moment would.
    Storage::beforeReplace = [&](const std::filesystem::path& p) {
        written = p;
        return false;  // the crash
    };
    Storage::Instance().AddScore(10);
    EXPECT_EQ(Read(File()), old);
    Bytes next = Object(1);
    IntMember(next, "score", 50);
    // The new file lies beside the old one, which keeps the rename within one directory.
    EXPECT_EQ(written.parent_path(), mData);
    EXPECT_EQ(Read(written), next);  // the new file was complete; only the rename was missing

    Storage::beforeReplace = nullptr;
    Restart();
    // The 50 existed in memory and in the unrenamed file only, so the next run goes on from 40.
    EXPECT_EQ(Storage::Instance().Score(), 40);
    Storage::Instance().AddScore(1);
    Bytes after = Object(1);
    IntMember(after, "score", 41);
    EXPECT_EQ(Read(File()), after);
    // The next successful save leaves no trace of the interrupted one's file.
    EXPECT_FALSE(std::filesystem::exists(written));
}

TEST_F(StorageTest, FailedWriteLeavesTheOldFileWholeAndIsLogged) {
    Start();
    Storage::Instance().AddScore(40);
    const Bytes old = Read(File());
    // A directory under the temporary file's name makes opening it fail, which forces a write
    // error without special permissions.
    std::filesystem::create_directory(Storage::Instance().TempFileName());  // cannot be opened as a file
    Log::Clear();
    Storage::Instance().AddScore(10);
    EXPECT_EQ(Read(File()), old);
    ASSERT_FALSE(Log::Entries().empty());
    EXPECT_EQ(Log::Entries().back().level, Quorvane::Engine::LogLevel::Error);
    EXPECT_NE(Log::Entries().back().text.find("Progress not saved"), std::string::npos);
}

TEST_F(StorageTest, ShorterTreeLeavesNoOldBytesBehind) {
    Start();
    Storage& s = Storage::Instance();
    s.SetTrainingShown(true);
    s.AddScore(1000);
    // The store shrinks from 5 + 7 + 11 = 23 bytes to the 5 of an empty object. Reset saves by
    // itself, and an exact comparison would reveal any leftover tail.
    s.Reset();
    EXPECT_EQ(Read(File()), Object(0));
    EXPECT_EQ(s.Score(), 0);
}

TEST_F(StorageTest, InfoIsTheStartUpSummary) {
    Start();
    Storage& s = Storage::Instance();
    // 120 points pass the 100 that "pro" asks for in the ranks written by SetUp, hence "Rank: Pro"
    // below.
    s.AddScore(120);
    s.IncreaseRoundsComplete();
    s.Mute(true);
    const std::string expected =
        "STORAGE *****************************\n"
        "\nStored in file: " +
        (mData / "store.dat").string() +
        "\n"
        "\nRounds complete: 1\n"
        "\nScore: 120\n"
        "\nMute: True\n"
        "\nRank: Pro\n"
        "\nTraning animation shown: False\n";
    // Compared as one text, so order, blank lines and wording are all fixed. The training flag was
    // never stored and is still listed, with its default.
    EXPECT_EQ(s.Info(), expected);
}

}  // namespace
