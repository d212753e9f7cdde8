// The game's own data files in resources/Database: everything the round, the effects, the panels
// and the sound manager ask for is there, and the values make a playable game.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "EngineFixture.h"
#include "data/Fruit.h"
#include "data/Rank.h"
#include "data/Sound.h"
#include "data/Target.h"
#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "services/RemoteConfig.h"

using namespace Quorvane;
using Quorvane::Engine::Color;
using Quorvane::Engine::Log;
using Quorvane::Engine::LogLevel;

namespace {

class DatasetFilesTest : public QuorvaneTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartOnGameResources();
    }
    // Any error logged during a test fails it here, even when its own expectations held; warnings
    // pass. The entries are read before the base fixture is torn down.
    void TearDown() override {
        for (const auto& e : Log::Entries()) EXPECT_NE(e.level, LogLevel::Error) << e.text;
        EngineTest::TearDown();
    }
    static float Luma(const Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
    // The gap between the strongest and weakest channel, a simple measure of saturation: any grey
    // gives 0, pure red gives 1, and (1, 0.8, 0.2) gives 0.8.
    static float Spread(const Color& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }

    // The RMS level of a sound's whole clip in dBFS, as it is heard: its file's 16-bit samples,
    // all channels, scaled by the record's volume (the mixer's volume is linear). None when the
    // file cannot be read.
    static std::optional<double> PlayedRmsDb(const Sound& sound) {
        // The clip supplies only a name here; the samples come from the file found under that name
        // with one of the known audio endings. A record without a clip takes the same way out as a
        // missing file.
        const auto clip = sound.Clip();
        const auto file = clip ? Quorvane::Engine::Resources::Find(clip->name(), Quorvane::Engine::AudioClip::Endings())
                               : std::nullopt;
        if (!file) return std::nullopt;
        std::vector<short> pcm;
        if (file->extension() == ".ogg") {
            int channels = 0, rate = 0;
            short* out = nullptr;
            const int frames = stb_vorbis_decode_filename(file->c_str(), &channels, &rate, &out);
            if (frames <= 0 || !out) return std::nullopt;
            // The decoder returns the number of samples per channel, with the channels
            // interleaved, so the total is the product: 1000 stereo frames are 2000 values. They
            // are copied because the decoder's buffer has to be freed by the caller.
            pcm.assign(out, out + static_cast<size_t>(frames) * static_cast<size_t>(channels));
            std::free(out);
        } else {
            SDL_AudioSpec spec{};
            Uint8* buffer = nullptr;
            Uint32 bytes = 0;
            if (!SDL_LoadWAV(file->c_str(), &spec, &buffer, &bytes)) return std::nullopt;
            // Only 16-bit little-endian samples are read, two bytes each. Another format leaves
            // pcm empty, which ends as no result below and not as a wrong level.
            if (spec.format == AUDIO_S16LSB) {
                const auto* samples = reinterpret_cast<const short*>(buffer);
                pcm.assign(samples, samples + bytes / 2);
            }
            SDL_FreeWAV(buffer);
        }
        // Also keeps the mean below from dividing by zero.
        if (pcm.empty()) return std::nullopt;
        double sum = 0;
        for (short v : pcm) sum += static_cast<double>(v) * v;
        // Dividing by 32768 makes full scale 1, or 0 dB. The volume multiplies the amplitude
        // inside the logarithm, so a volume of 0.5 lowers the result by about 6 dB.
        return 20 * std::log10(std::sqrt(sum / static_cast<double>(pcm.size())) / 32768.0 * sound.Volume());
    }
};

TEST_F(DatasetFilesTest, FruitsHaveModelsAndContrastingColours) {
    auto fruits = Fruit::All();
    ASSERT_GE(fruits.size(), 3u);
    for (const char* key : {"apple", "banana", "orange"}) EXPECT_TRUE(Fruit::Exists(key)) << key;
    for (auto& f : fruits) {
        SCOPED_TRACE(*f.Key());
        EXPECT_EQ(f.TemplateName(), "Fruits/" + *f.Key());
        Color bg = f.BgColor(), holder = f.HolderColor();
        for (float v : {bg.r, bg.g, bg.b, holder.r, holder.g, holder.b}) EXPECT_TRUE(v >= 0 && v <= 1);
        EXPECT_GT(Spread(bg), 0.35f) << "a bright, saturated ground";
        EXPECT_GT(Spread(holder), 0.35f);
        // Straight-line distance between the two colours in RGB. Red (1, 0, 0) against orange (1,
        // 0.5, 0) is exactly 0.5 and would fail; against yellow (1, 1, 0) it is 1 and passes.
        EXPECT_GT(glm::length(glm::vec3(bg) - glm::vec3(holder)), 0.5f) << "holders stand out from the ground";
        EXPECT_TRUE(f.ThrowSound().HasData());
        EXPECT_LT(f.Position().z, -3.5f) << "the fruit waits in front of the play area";
    }
    EXPECT_EQ(Fruit::Get("orange").Mass(), "heavy");
    EXPECT_EQ(Fruit::Get("banana").Mass(), "light");
}

TEST_F(DatasetFilesTest, TargetsAreVariedAndRareOnesPayMore) {
    auto targets = Target::All();
    ASSERT_GE(targets.size(), 4u);
    std::set<std::string> models;
    for (auto& t : targets) {
        SCOPED_TRACE(*t.Key());
        // A search limited to position 0 finds the text only as a prefix.
        EXPECT_TRUE(t.TemplateName().rfind("Targets/", 0) == 0);
        models.insert(t.TemplateName());
        EXPECT_GT(t.Rate(), 0);
        EXPECT_GT(t.Probability(), 0);
    }
    // The set drops repeats, so equal sizes mean that no two targets share a model.
    EXPECT_EQ(models.size(), targets.size());
    // Neighbours are compared in the order All() returns them, so the records must run from common
    // to rare. Equal values are allowed side by side; a rate that falls or a probability that
    // rises is not.
    for (std::size_t i = 1; i < targets.size(); ++i) {
        EXPECT_GE(targets[i].Rate(), targets[i - 1].Rate());
        EXPECT_LE(targets[i].Probability(), targets[i - 1].Probability());
    }
}

TEST_F(DatasetFilesTest, RanksClimbWithEverythingARoundNeeds) {
    auto ranks = Rank::All();
    ASSERT_GE(ranks.size(), 5u);
    // The first rank must start at zero, so that a player without points already has one.
    EXPECT_EQ(ranks.front().Points(), 0);
    std::set<std::string> names;
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        const Rank& r = ranks[i];
        SCOPED_TRACE(*r.Key());
        EXPECT_FALSE(r.Name().empty());
        names.insert(r.Name());
        if (i > 0) {
            // Points must rise strictly, or two ranks would begin at the same score. The decrease
            // in throws may stay level from one rank to the next but never shrink.
            EXPECT_GT(r.Points(), ranks[i - 1].Points());
            EXPECT_GE(r.ThrowsDecrease(), ranks[i - 1].ThrowsDecrease());
        }
        EXPECT_LT(r.ThrowsDecrease(), RemoteConfig::GetAverageThrowToHit());
        EXPECT_GT(r.GetThrowsLimit(2), 0);
    }
    EXPECT_EQ(names.size(), ranks.size());
}

TEST_F(DatasetFilesTest, RanksNameTheirModelsAndImages) {
    // The models and images are made elsewhere; the names must follow one scheme.
    const std::string text = *Quorvane::Engine::Resources::LoadText("Database/ranks");
    // Parses the raw file instead of going through Rank, so the names themselves are compared and
    // no model or image has to be loaded.
    auto parsed = Quorvane::Engine::JsonNode::Parse(text);
    ASSERT_TRUE(parsed);
    for (const auto& [key, r] : parsed.node.Members()) {
        SCOPED_TRACE(key);
        EXPECT_EQ(r["holderPrefab"].Text(), "Holders/" + key);
        EXPECT_EQ(r["watermark"].Text(), "Watermarks/" + key);
        EXPECT_EQ(r["holderImage"].Text(), "Ranks/" + key);
    }
}

TEST_F(DatasetFilesTest, SoundsCoverEveryKeyAndTypeTheGameUses) {
    for (const char* key :
         {"soundloop", "thunder", "explosion", "magic", "yeah", "fail", "coins", "perfect", "success"}) {
        SCOPED_TRACE(key);
        Sound s = Sound::Get(key);
        ASSERT_TRUE(s.HasData());
        EXPECT_NE(s.Clip(), nullptr);
        EXPECT_GT(s.Duration(), 0.f);
        EXPECT_GT(s.Volume(), 0.f);
        EXPECT_LE(s.Volume(), 1.f);
        // Only the music loops; every other sound in this list must end by itself.
        EXPECT_EQ(s.Loop(), std::string(key) == "soundloop");
    }
    std::set<std::string> throws;
    // The choice is random, so it is drawn often: with two equally likely throws, 200 draws giving
    // the same one is practically impossible.
    for (int i = 0; i < 200; ++i) throws.insert(Sound::RandomKey("throw"));
    EXPECT_GE(throws.size(), 2u) << "repeated throws should not all sound the same";
    for (const auto& key : throws) EXPECT_NE(Sound::Get(key).Clip(), nullptr) << key;
}

// The music sits about 6 dB under the throws as they are heard, measured over whole clips: loud
// enough to hear, never masking a throw.
TEST_F(DatasetFilesTest, TheMusicPlaysAboutSixDecibelsUnderEveryThrow) {
    // The reference level for every comparison below; without it there is nothing to measure the
    // throws against.
    const auto music = PlayedRmsDb(Sound::Get("soundloop"));
    ASSERT_TRUE(music);
    int throws = 0;
    for (const Sound& s : Sound::All()) {
        if (s.Type() != "throw") continue;
        ++throws;
        SCOPED_TRACE(s.Clip() ? s.Clip()->name() : "a throw without a clip");
        const auto level = PlayedRmsDb(s);
        ASSERT_TRUE(level);
        // Subtracting decibels compares loudness as a ratio: 5 dB is about 1.8 times the music's
        // amplitude and 12 dB about 4 times. With music at -30 dB, a throw may lie from -25 to -18
        // dB.
        EXPECT_GE(*level - *music, 5.0) << "the music would mask the throw";
        EXPECT_LE(*level - *music, 12.0) << "the music would be lost under the throw";
    }
    // Without this count the loop would pass even if no record had the type "throw".
    EXPECT_GE(throws, 2);
}
}  // namespace
