// Datasets and the typed records over them: order, lookups, field readings, weighted and typed
// random picks, and the player's rank.
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "data/Fruit.h"
#include "data/Randomiser.h"
#include "data/Rank.h"
#include "data/Sound.h"
#include "data/Target.h"
#include "platform/base/Log.h"
#include "services/Storage.h"

using namespace Quorvane;
using Quorvane::Engine::Color;
using Quorvane::Engine::Log;
using Quorvane::Engine::LogLevel;
using Quorvane::Engine::Vector3;

namespace {

// Data puts a dataset where the records look for it. A dataset stays loaded once used, so write it
// before the first record of its type, and reset the engine before replacing it within a test.
class RecordTest : public QuorvaneTest::EngineTest {
protected:
    void Data(const std::string& name, const std::string& json) { Resource("Database/" + name + ".json", json); }
};

// Counts of each key over many draws.
template <typename F>
std::map<std::string, int> Draws(int n, F draw) {
    // A key seen for the first time starts at zero, so the map's size is the number of distinct
    // keys drawn.
    std::map<std::string, int> seen;
    for (int i = 0; i < n; ++i) ++seen[draw()];
    return seen;
}

TEST_F(RecordTest, DatasetKeepsFileOrder) {
    // The names are out of alphabetical order on purpose: a container that sorts its keys, as
    // nlohmann::json does by default, would give a, b, c and fail.
    Data("fruits", R"({"b": {"rate": 1}, "a": {"rate": 2}, "c": {"rate": 3}})");
    Start();
    Fruit f;
    EXPECT_EQ(f.FirstKey(), "b");
    // The argument doesn't filter fruits: a made-up word and an empty string give the same full
    // list.
    EXPECT_EQ(f.Keys("anything"), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(f.Keys(""), (std::vector<std::string>{"b", "a", "c"}));
    Fruit first = Fruit::First();
    EXPECT_EQ(first.Key(), "b");
    EXPECT_EQ(first.Rate(), 1);
    std::vector<std::string> all;
    for (const auto& r : Fruit::All()) all.push_back(r.Key().value_or("?"));
    EXPECT_EQ(all, (std::vector<std::string>{"b", "a", "c"}));
}

TEST_F(RecordTest, EmptyDatasetHasNoFirstRecord) {
    Data("fruits", "{}");
    Start();
    // The two ways of asking differ on an empty dataset: FirstKey gives an empty string, while the
    // record from First has no key at all.
    EXPECT_EQ(Fruit().FirstKey(), "");
    Fruit first = Fruit::First();
    EXPECT_FALSE(first.Key().has_value());
    EXPECT_FALSE(first.HasData());
}

TEST_F(RecordTest, RepeatedNameKeepsFirstPlaceAndLastValue) {
    // The second x replaces the first one's value but not its place, so the keys stay x, y and x
    // reads 3, not 1.
    Data("fruits", R"({"x": {"rate": 1}, "y": {"rate": 2}, "x": {"rate": 3}})");
    Start();
    EXPECT_EQ(Fruit().Keys(""), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(Fruit::Get("x").Rate(), 3);
}

TEST_F(RecordTest, LookupsAreExact) {
    Data("fruits", R"({"apple": {}, "7": {"rate": 77}, "broken": 5})");
    Start();
    Fruit missing = Fruit::Get("pear");
    EXPECT_FALSE(missing.Key().has_value());
    // A failed Get doesn't remember the name asked for, so the record doesn't even match that
    // name.
    EXPECT_FALSE(missing.Is("pear"));
    EXPECT_FALSE(Fruit::Exists("pear"));

    // The integer overload looks up the number's decimal text, not the record at that position;
    // this dataset has only three members.
    EXPECT_EQ(Fruit::Get(7).Key(), "7");
    EXPECT_EQ(Fruit::Get(7).Rate(), 77);

    Fruit apple = Fruit::Get("apple");
    EXPECT_TRUE(apple.Is("apple"));
    EXPECT_FALSE(apple.Is("Apple"));
    EXPECT_TRUE(Fruit::Exists("apple"));

    // A member that is not an object is a key but not a record.
    EXPECT_EQ(Fruit().Keys("").back(), "broken");
    EXPECT_FALSE(Fruit::Exists("broken"));
    // A miss keeps the old key and drops the data.
    EXPECT_FALSE(apple.Set("broken"));
    EXPECT_EQ(apple.Key(), "apple");
    EXPECT_FALSE(apple.HasData());
}

TEST_F(RecordTest, RandomKeyExclusions) {
    Data("fruits", R"({"a": {}, "b": {}})");
    Start();
    // With a excluded only b is left, so a single a in the fifty draws is a failure.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Fruit::RandomKey("a"), "b");
    // Excluding an unknown key leaves both candidates. With even picks, 200 draws miss one of two
    // keys with a chance of 2^-199.
    EXPECT_EQ(Draws(200, [] { return Fruit::RandomKey("zzz"); }).size(), 2u);
    Fruit f;
    EXPECT_EQ(Draws(200, [&] { return f.RandKey(std::vector<std::string>{}); }).size(), 2u);
    EXPECT_EQ(Draws(200, [] { return Fruit::Random().Key().value_or(""); }).size(), 2u);
    // Excluding the whole dataset must end with an empty key instead of drawing again for ever.
    EXPECT_EQ(f.RandKey(std::vector<std::string>{"a", "b"}), "");
}

TEST_F(RecordTest, DataFileIsLoadedOncePerType) {
    Data("fruits", R"({"first": {}})");
    Start();
    EXPECT_EQ(Fruit().FirstKey(), "first");
    Data("fruits", R"({"second": {}})");  // changed on disk after the first record
    // This is a new Fruit object, so the loaded data is shared between records and not kept in
    // each one.
    EXPECT_EQ(Fruit().FirstKey(), "first");
    EXPECT_EQ(Fruit::First().Key(), "first");
}

TEST_F(RecordTest, BrokenDataFilesAreReportedByName) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file
    };
    // The second text can't be parsed at all; the third is valid JSON, but an array at the top has
    // no names to use as keys. Both must end like a missing file.
    const std::vector<Case> cases = {
        {"missing", nullptr},
        {"not JSON", R"({"apple": {)"},
        {"not an object", R"([{"prefab": "x"}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the dataset loaded by the previous case; otherwise the new file would not be read.
        engine.reset();
        // Removing a file that isn't there is no error, so the missing case doesn't depend on its
        // place in the list.
        std::filesystem::remove(mRes / "Database/fruits.json");
        if (c.text) Data("fruits", c.text);
        // Cleared before Start, so the count below takes in errors from both the start and the
        // first lookup, but none from the previous case.
        Log::Clear();
        Start();
        Fruit f = Fruit::Get("apple");
        EXPECT_FALSE(f.HasData());
        EXPECT_EQ(f.FirstKey(), "");
        // Without data the field reads its default, the same 10 that an empty record gives.
        EXPECT_EQ(f.Rate(), 10);
        std::vector<std::string> errors;
        for (const auto& e : Log::Entries())
            if (e.level == Quorvane::Engine::LogLevel::Error) errors.push_back(e.text);
        ASSERT_EQ(errors.size(), 1u);  // once, when the dataset is loaded
        EXPECT_NE(errors[0].find("Database/fruits"), std::string::npos) << errors[0];
    }
}

TEST_F(RecordTest, FruitFieldReadings) {
    Data("fruits", R"({
        "bare": {},
        "full": {"prefab": "Fruits/x", "mass": "heavy", "rate": -3, "position": [1, 2.5],
                 "bgcolor": [1, 0, 0], "holdercolor": [255, 0.5, 0], "throwSound": "whoosh"},
        "texty": {"rate": "12", "position": "up", "bgcolor": [0.1, "0.2", true]}
    })");
    Data("sounds", R"({"whoosh": {"type": "throw"}, "swish": {"type": "throw"}})");
    // A prefab name is relative to Prefabs and has no extension, so "Fruits/x" in the dataset
    // leads to this file.
    Resource("Prefabs/Fruits/x.json", R"({"name": "x"})");
    Start();

    Fruit bare = Fruit::Get("bare");
    EXPECT_EQ(bare.TemplateName(), "");
    EXPECT_EQ(bare.Template(), nullptr);
    EXPECT_EQ(bare.Mass(), "");
    EXPECT_EQ(bare.Rate(), 10);
    EXPECT_EQ(bare.Position(), Vector3(0, 0, 0));
    EXPECT_EQ(bare.BgColor(), Color(0.3f, 0.4f, 0.6f, 1));
    EXPECT_EQ(bare.HolderColor(), Color(0.5f, 0.5f, 0.5f, 1));
    std::set<std::string> sounds;
    // bare names no throwSound, so each call picks a sound of type throw. A hundred calls are
    // enough to see both.
    for (int i = 0; i < 100; ++i) sounds.insert(bare.ThrowSound().Key().value_or("?"));
    EXPECT_EQ(sounds, (std::set<std::string>{"whoosh", "swish"}));

    Fruit full = Fruit::Get("full");
    EXPECT_EQ(full.TemplateName(), "Fruits/x");
    ASSERT_NE(full.Template(), nullptr);
    EXPECT_EQ((*full.Template())["name"], "x");
    EXPECT_EQ(full.Mass(), "heavy");
    // The sign is dropped: -3 reads as 3.
    EXPECT_EQ(full.Rate(), 3);
    // A position with two numbers gets 0 for z.
    EXPECT_EQ(full.Position(), Vector3(1, 2.5f, 0));
    // Three components are enough for a colour; alpha is then 1.
    EXPECT_EQ(full.BgColor(), Color(1, 0, 0, 1));
    // Components are neither scaled nor clamped, so 255 stays 255 and is not turned into 1.
    EXPECT_EQ(full.HolderColor(), Color(255, 0.5f, 0, 1));
    EXPECT_EQ(full.ThrowSound().Key(), "whoosh");

    Fruit texty = Fruit::Get("texty");
    // A number written as text still counts, so "12" reads as 12 and not as the default 10.
    EXPECT_EQ(texty.Rate(), 12);
    // Text that isn't an array falls back to the origin.
    EXPECT_EQ(texty.Position(), Vector3(0, 0, 0));
    // Elements are read one by one: the text "0.2" becomes 0.2, while true gives 0 and not 1.
    EXPECT_EQ(texty.BgColor(), Color(0.1f, 0.2f, 0, 1));
}

TEST_F(RecordTest, TargetFieldReadings) {
    Data("targets", R"({"bare": {}, "can": {"prefab": "Targets/none", "rate": 7, "probability": "-40"}})");
    Start();
    Target bare = Target::Get("bare");
    // The default rate here is 1, unlike the 10 of a fruit.
    EXPECT_EQ(bare.Rate(), 1);
    EXPECT_EQ(bare.Probability(), 100);
    EXPECT_EQ(bare.Template(), nullptr);
    Target can = Target::Get("can");
    EXPECT_EQ(can.Rate(), 7);
    // Both conversions apply in turn: the text "-40" is read as a number, then loses its sign.
    EXPECT_EQ(can.Probability(), 40);
    EXPECT_EQ(can.TemplateName(), "Targets/none");
    EXPECT_EQ(can.Template(), nullptr);  // no such template
}

TEST_F(RecordTest, WeightedTargetDraws) {
    // The pick must follow the one uniform draw n in 0 .. total - 1: [0, 1) is a, [1, 4) is b.
    Data("targets", R"({"a": {"probability": 1}, "b": {"probability": 3}})");
    Start();
    std::map<int, std::set<std::string>> byDraw;
    // Seeding again before each call gives the plain draw and both picks the same random number. A
    // pick that drew something else first would no longer follow n, and some set below would hold
    // the wrong key.
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        Randomiser::Seed(seed);
        // The limit is the sum of the weights, 1 + 3 = 4, so n is 0, 1, 2 or 3.
        int n = Randomiser::GenerateRandomNumber(4, false);
        Randomiser::Seed(seed);
        byDraw[n].insert(Target::RandomKey());
        Randomiser::Seed(seed);
        byDraw[n].insert(Target::Random().Key().value_or("?"));  // the record fetch picks the same way
    }
    // The 300 seeds must have produced each of the four numbers, or a check below would meet an
    // empty set.
    ASSERT_EQ(byDraw.size(), 4u);
    EXPECT_EQ(byDraw[0], std::set<std::string>{"a"});
    EXPECT_EQ(byDraw[1], std::set<std::string>{"b"});
    EXPECT_EQ(byDraw[2], std::set<std::string>{"b"});
    EXPECT_EQ(byDraw[3], std::set<std::string>{"b"});
}

TEST_F(RecordTest, WeightedTargetDrawEdgeCases) {
    struct Case {
        const char* name;
        const char* data;
        std::set<std::string> possible;
    };
    // With a total weight of zero there is nothing to draw, and the last record is taken. In the
    // second case b has the whole weight, so neither the zero before it nor the one after it may
    // appear.
    const std::vector<Case> cases = {
        {"all zero: the last", R"({"a": {"probability": 0}, "b": {"probability": 0}})", {"b"}},
        {"zero is never drawn",
         R"({"a": {"probability": 0}, "b": {"probability": 5}, "c": {"probability": 0}})",
         {"b"}},
        {"empty dataset", R"({})", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        Data("targets", c.data);
        Start();
        std::set<std::string> seen;
        // A record without a key is counted as an empty string, which is what the empty dataset
        // expects.
        for (int i = 0; i < 100; ++i) seen.insert(Target::Random().Key().value_or(""));
        EXPECT_EQ(seen, c.possible);
    }
}

TEST_F(RecordTest, SoundsByType) {
    Data("sounds", R"({"x": {"type": "throw"}, "y": {"type": "hit"}, "z": {"type": "throw"}, "w": {}})");
    Start();
    auto seen = Draws(400, [] { return Sound::RandomKey("throw"); });
    EXPECT_EQ(seen.size(), 2u);
    // With even odds the standard deviation of 400 draws is 10, so 140 lies six deviations below
    // the expected 200. That leaves room for chance but still catches a lopsided pick.
    EXPECT_GT(seen["x"], 140);  // about 200 each
    EXPECT_GT(seen["z"], 140);
    EXPECT_EQ(Sound::Random("hit").Key(), "y");

    // Emptied so that the message found below comes from this failed pick and not from earlier
    // ones.
    Log::Clear();
    Sound none = Sound::Random("boom");
    EXPECT_FALSE(none.Key().has_value());
    EXPECT_TRUE(Log::Contains("No Sound of type boom"));
    EXPECT_EQ(Sound::RandomKey(""), "");  // a sound without a type matches no type
}

TEST_F(RecordTest, SoundFieldReadings) {
    Data("sounds", R"({
        "bare": {},
        "yes": {"loop": "yes", "volume": -0.5},
        "upper": {"loop": "FALSE", "volume": "0.25"},
        "empty": {"loop": ""},
        "real": {"loop": true}
    })");
    Start();
    Sound bare = Sound::Get("bare");
    EXPECT_EQ(bare.Type(), "");
    EXPECT_FALSE(bare.Loop());
    EXPECT_FLOAT_EQ(bare.Volume(), 1.f);
    EXPECT_EQ(bare.Clip(), nullptr);
    EXPECT_FLOAT_EQ(bare.Duration(), 0.f);
    // Loop accepts text as well as a real boolean: "yes" is true, "FALSE" is false whatever its
    // case, and an empty string is false.
    EXPECT_TRUE(Sound::Get("yes").Loop());
    // Volume drops the sign like the other numbers, so -0.5 reads as 0.5.
    EXPECT_FLOAT_EQ(Sound::Get("yes").Volume(), 0.5f);
    EXPECT_FALSE(Sound::Get("upper").Loop());
    EXPECT_FLOAT_EQ(Sound::Get("upper").Volume(), 0.25f);
    EXPECT_FALSE(Sound::Get("empty").Loop());
    EXPECT_TRUE(Sound::Get("real").Loop());
}

// A mono 16-bit PCM WAV of the given number of samples at 8 kHz.
std::string Wav(int samples) {
    // RIFF numbers are stored low byte first. The cast keeps the lowest eight bits of each shift:
    // 8000 is 0x1F40 and becomes 40 1F 00 00.
    auto u32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
    };
    auto u16 = [](std::string& s, std::uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    std::string w = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make 36, plus two bytes a sample. For 4000 samples that is 8036.
    u32(w, 36 + samples * 2);
    w += "WAVEfmt ";
    // Length of the fmt fields that follow: 2 + 2 + 4 + 4 + 2 + 2 = 16. Adding a field means
    // changing this and the 36 above.
    u32(w, 16);
    // Format 1 is uncompressed PCM; the equal line after it is the channel count, so the two can't
    // be merged.
    u16(w, 1);
    u16(w, 1);
    u32(w, 8000);
    // Bytes per second: 8000 samples of 2 bytes. It must change with the sample rate and the
    // sample width.
    u32(w, 16000);
    u16(w, 2);
    u16(w, 16);
    w += "data";
    u32(w, samples * 2);
    // Zero samples are silence; only the length matters to the tests.
    w += std::string(static_cast<std::size_t>(samples) * 2, '\0');
    return w;
}

TEST_F(RecordTest, SoundClipIsLoadedOnceAndRetriedAfterAMiss) {
    Data("sounds", R"({"beep": {"clip": "Audio/beep"}})");
    Start();
    Sound beep = Sound::Get("beep");
    EXPECT_EQ(beep.Clip(), nullptr);  // not there yet
    EXPECT_FLOAT_EQ(beep.Duration(), 0.f);
    // The file appears only after the first miss, and the same record must now find it, so a
    // failed load may not be remembered.
    Resource("Audio/beep.wav", Wav(4000));
    auto clip = beep.Clip();
    ASSERT_NE(clip, nullptr);
    // 4000 samples at 8000 a second last half a second.
    EXPECT_NEAR(beep.Duration(), 0.5f, 1e-4);
    // The same pointer as before shows that the clip was kept and not loaded a second time.
    EXPECT_EQ(beep.Clip(), clip);
}

TEST_F(RecordTest, PlayAndStopGoToTheSoundManagersHandlers) {
    Data("sounds", R"({"coins": {}})");
    Start();
    std::string played, stopped;
    float volume = 0;
    Sound::PlayHandler = [&](const Sound& s, float v) {
        played = s.Key().value_or("");
        volume = v;
    };
    Sound::StopHandler = [&](const std::string& key) { stopped = key; };
    Sound::Get("coins").Play(1.f);
    Sound::Get("coins").Stop();
    // The handlers are static and capture this test's locals by reference. They must be cleared
    // before those locals go away, or a later Play or Stop would write through dangling
    // references.
    Sound::PlayHandler = nullptr;
    Sound::StopHandler = nullptr;
    EXPECT_EQ(played, "coins");
    EXPECT_FLOAT_EQ(volume, 1.f);
    EXPECT_EQ(stopped, "coins");
}

// The ranks count in order of their points, whatever the file's order: a file out of order, or
// with two ranks on the same points, is reported once and still gives every score its rank.
TEST_F(RecordTest, MyRankIsTheHighestTheScoreReaches) {
    struct Case {
        const char* ranks;
        int score;
        const char* expected;
        const char* reported;  // in the one error line, or nothing to report
    };
    // Sorted by points this is a, c, b. At 60, a walk in file order that stops at the first rank
    // out of reach would stay at a; at 120, one that keeps the last rank reached would end on c
    // instead of b.
    const char* unordered = R"({"a": {"points": 0}, "b": {"points": 100}, "c": {"points": 50}})";
    // Of two ranks with equal points the one earlier in the file stays, so a score of 0 gives a.
    const char* twins = R"({"a": {"points": 0}, "crystal": {"points": 0}, "c": {"points": 50}})";
    // No rank starts at 0 here, so a score of 5 reaches none and still gets the lowest.
    const char* high = R"({"a": {"points": 10}, "b": {"points": 20}})";
    const std::vector<Case> cases = {
        {unordered, 120, "b", "\"c\" (50 points) comes after \"b\" (100)"},
        {unordered, 60, "c", "comes after"},
        {unordered, 99, "c", "comes after"},
        {unordered, 10, "a", "comes after"},
        {twins, 0, "a", "\"crystal\" has the same points as \"a\" (0) and is left out"},
        {twins, 70, "c", "left out"},
        {high, 5, "a", nullptr},
        {high, 20, "b", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ranks) + " score " + std::to_string(c.score));
        engine.reset();
        Data("ranks", c.ranks);
        Start();
        // Cleared after Start, unlike in the broken file test: the report has to come from the
        // first use of the ranks.
        Log::Clear();
        Storage::Instance().Score(c.score);
        EXPECT_EQ(Rank::My().Key(), c.expected);
        // Asked twice on purpose: the second answer must be the same and must not add a second
        // error line.
        EXPECT_EQ(Rank::My().Key(), c.expected);
        int errors = 0;
        for (const auto& e : Log::Entries())
            if (e.level == LogLevel::Error) {
                ++errors;
                EXPECT_NE(e.text.find("Database/ranks"), std::string::npos) << e.text;
                if (c.reported) {
                    EXPECT_NE(e.text.find(c.reported), std::string::npos) << e.text;
                }
            }
        EXPECT_EQ(errors, c.reported ? 1 : 0);
    }
}

TEST_F(RecordTest, RankFieldsAndThrowsLimit) {
    Data("ranks", R"({
        "one": {"name": "One", "throwsDecrease": 1, "watermark": "", "holderPrefab": "Holders/h", "holderImage": "Ranks/none"},
        "minus": {"throwsDecrease": -1, "watermark": "marks/m"}
    })");
    Resource("Prefabs/Holders/h.json", R"({"name": "h"})");
    Start();
    Rank one = Rank::Get("one");
    EXPECT_EQ(one.Name(), "One");
    // A rank without points starts at 0.
    EXPECT_EQ(one.Points(), 0);
    EXPECT_EQ(one.GetThrowsLimit(3), 12);  // 3 * (5 - 1)
    // A decrease of -1 counts as 1, so the limit is again 3 * (5 - 1) = 12 and not 3 * 6 = 18.
    EXPECT_EQ(Rank::Get("minus").GetThrowsLimit(3), 12);
    // The field is present but empty, which means no image, just like the name in the next check
    // that leads to no file.
    EXPECT_EQ(one.Watermark(), nullptr);
    EXPECT_EQ(Rank::Get("minus").Watermark(), nullptr);  // no such image
    EXPECT_NE(one.HolderTemplate(), nullptr);
    EXPECT_EQ(one.HolderImage(), nullptr);
    EXPECT_EQ(Rank::Get("minus").HolderTemplate(), nullptr);
}

}  // namespace
