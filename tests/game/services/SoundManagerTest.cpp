// The sound manager: one player per sound, restarts, mute, stop and pause, over the null mixer.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "data/Sound.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/json/JsonBinary.h"
#include "services/SoundManager.h"
#include "services/Storage.h"

using Quorvane::Sound;
using Quorvane::SoundManager;
using Quorvane::Storage;
using Quorvane::Engine::AudioSource;
using Quorvane::Engine::JsonBinary;
using Quorvane::Engine::Log;
using Quorvane::Engine::LogLevel;

namespace {

// A silent 16-bit mono WAV of the given length.
std::string Wav(double seconds) {
    // One second gives 8000 frames of two bytes each, so 16000 bytes of samples and a file of
    // 16044 bytes with its header.
    const std::uint32_t rate = 8000, frames = static_cast<std::uint32_t>(seconds * rate), bytes = frames * 2;
    std::string w;
    auto u32 = [&](std::uint32_t v) {
        // WAV numbers are little-endian, so the lowest byte goes first whatever the byte order of
        // the machine.
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        for (int i = 0; i < 2; ++i) w.push_back(static_cast<char>(v >> (8 * i)));
    };
    w += "RIFF";
    // The RIFF size leaves out its own eight-byte header. The 36 is "WAVE" (4), the format chunk
    // with its header (8 + 16) and the header of the data chunk (8).
    u32(36 + bytes);
    w += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    // Bytes per second, then bytes per frame and bits per sample. All three follow from 16-bit
    // mono and must change together with the format.
    u32(rate * 2);
    u16(2);
    u16(16);
    w += "data";
    u32(bytes);
    // Zero is silence for signed 16-bit samples.
    w.append(bytes, '\0');
    return w;
}

class SoundManagerTest : public QuorvaneTest::EngineTest {
protected:
    // The sound data and clips are written before Start(), so they are in place when the engine
    // comes up. The hook counts saves just before the store file is replaced; returning true lets
    // the save go on.
    void SetUp() override {
        EngineTest::SetUp();
        Resource("Database/sounds.json", R"({
            "coins": {"clip": "Audio/coins", "volume": 0.5},
            "magic": {"clip": "Audio/magic"},
            "soundloop": {"clip": "Audio/soundloop", "loop": true, "volume": 0.8}
        })");
        Resource("Audio/coins.wav", Wav(1.0));
        Resource("Audio/magic.wav", Wav(1.0));
        Resource("Audio/soundloop.wav", Wav(2.0));
        Storage::beforeReplace = [this](const std::filesystem::path&) {
            ++saves;
            return true;
        };
        Start();
        ASSERT_NE(SoundManager::Instance(), nullptr);
    }
    void TearDown() override {
        // The hook is static and captures this fixture, so it must be cleared before the fixture
        // is destroyed, or a save in a later test would call into a dead object.
        Storage::beforeReplace = nullptr;
        EngineTest::TearDown();
    }

    static SoundManager& Manager() { return *SoundManager::Instance(); }
    // Looks up with find, because operator[] would add an empty entry and spoil the checks on the
    // size of Players. Gives nullptr when the sound has no player.
    static AudioSource* Player(const std::string& key) {
        auto& players = Manager().Players;
        auto it = players.find(key);
        return it == players.end() ? nullptr : it->second.get();
    }
    // Counts the components themselves, so it also sees a source that Players no longer lists.
    static size_t SourcesOnManager() { return Manager().gameObject().GetComponents<AudioSource>().size(); }
    // Decodes the file from disk instead of asking Storage, so it proves that the setting was
    // saved and not merely changed in memory. A missing or unreadable file counts as not muted.
    bool StoredMuteOnDisk() const {
        std::ifstream in(mData / "store.dat", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto decoded = JsonBinary::Decode(bytes);
        return decoded && decoded.node["mute"].AsBool();
    }

    int saves = 0;
};

TEST_F(SoundManagerTest, PlayingAgainRestartsTheOnePlayer) {
    Sound::Get("coins").Play(1);
    AudioSource* coins = Player("coins");
    ASSERT_NE(coins, nullptr);
    Seconds(0.4);
    EXPECT_NEAR(coins->time(), 0.4, 0.05);

    Sound::Get("coins").Play(1);
    // The same pointer with a time back near zero means the existing player was restarted and no
    // second source was added.
    EXPECT_EQ(Player("coins"), coins);
    EXPECT_EQ(SourcesOnManager(), 1u);
    EXPECT_TRUE(coins->isPlaying());
    EXPECT_LT(coins->time(), 0.05);
}

TEST_F(SoundManagerTest, DifferentSoundsPlayOnTheirOwnPlayers) {
    Sound::Get("coins").Play(1);
    // The 0.2 passed here must have no effect: the magic record gives no volume, so its player
    // ends up at 1.
    Sound::Get("magic").Play(0.2f);
    Frames(3);
    AudioSource* coins = Player("coins");
    AudioSource* magic = Player("magic");
    ASSERT_TRUE(coins && magic);
    EXPECT_NE(coins, magic);
    EXPECT_TRUE(coins->isPlaying());
    EXPECT_TRUE(magic->isPlaying());
    // The record's volume, whatever the caller passes.
    EXPECT_FLOAT_EQ(coins->volume(), 0.5f);
    EXPECT_FLOAT_EQ(magic->volume(), 1.f);
    EXPECT_FALSE(coins->playOnAwake());
    EXPECT_EQ(SourcesOnManager(), 2u);
}

TEST_F(SoundManagerTest, MuteKeepsTheLoopRunningSilentlyAndIsStored) {
    Sound::Get("soundloop").Play(1);
    AudioSource* loop = Player("soundloop");
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->loop());
    Seconds(0.5);

    SoundManager::Mute(true);
    EXPECT_TRUE(SoundManager::IsMuted());
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_FLOAT_EQ(loop->volume(), 0.f);
    EXPECT_TRUE(Storage::Instance().Mute());
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(StoredMuteOnDisk());

    Seconds(0.5);
    EXPECT_TRUE(loop->isPlaying());
    // Half a second before muting and half a second after it make 1.0, which shows that the
    // position moved on while silent. The clip lasts two seconds, so it has not wrapped round yet.
    EXPECT_NEAR(loop->time(), 1.0, 0.07);

    SoundManager::Mute(false);
    EXPECT_FLOAT_EQ(loop->volume(), 0.8f);
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_FALSE(StoredMuteOnDisk());
    EXPECT_EQ(saves, 2);
    // Heard again from where it is, not from the start.
    EXPECT_NEAR(loop->time(), 1.0, 0.07);
}

// Five calls contain two real changes, and only those two write the store.
TEST_F(SoundManagerTest, MuteActsOnlyOnAChange) {
    SoundManager::Mute(false);  // already unmuted
    EXPECT_EQ(saves, 0);
    SoundManager::Mute(true);
    SoundManager::Mute(true);
    EXPECT_EQ(saves, 1);
    SoundManager::Mute(false);
    SoundManager::Mute(false);
    EXPECT_EQ(saves, 2);
}

TEST_F(SoundManagerTest, SoundFirstPlayedWhileMutedIsSilentUntilUnmuted) {
    SoundManager::Mute(true);
    Sound::Get("coins").Play(1);
    AudioSource* coins = Player("coins");
    ASSERT_NE(coins, nullptr);
    EXPECT_FLOAT_EQ(coins->volume(), 0.f);
    EXPECT_TRUE(coins->isPlaying());
    SoundManager::Mute(false);
    EXPECT_FLOAT_EQ(coins->volume(), 0.5f);
}

TEST_F(SoundManagerTest, StopThenPlayMakesAFreshPlayer) {
    Sound loop = Sound::Get("soundloop");
    loop.Play(1);
    AudioSource* first = Player("soundloop");
    ASSERT_NE(first, nullptr);
    // Lets the test ask whether the component still exists without touching the raw pointer, which
    // dangles once the player is destroyed.
    Quorvane::Engine::Ref<AudioSource> firstRef(first);

    loop.Stop();
    EXPECT_FALSE(first->isPlaying());
    EXPECT_EQ(Manager().Players.count("soundloop"), 0u);
    // Stop removes the entry from Players at once, but the component itself goes a frame later.
    // That is why first may still be read just above and not after this line.
    Frames(1);
    EXPECT_FALSE(firstRef) << "the stopped player is destroyed";

    // The new player reads the record (and the mute state) again.
    SoundManager::Mute(true);
    Sound::Get("soundloop").Play(1);
    AudioSource* second = Player("soundloop");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->loop());
    EXPECT_TRUE(second->clip());
    EXPECT_FLOAT_EQ(second->volume(), 0.f);
    EXPECT_TRUE(second->isPlaying());
    EXPECT_EQ(SourcesOnManager(), 1u);

    // Stopping what has no player does nothing.
    Log::Clear();
    // Neither a known sound that is not playing nor an empty key may log anything or disturb the
    // running loop.
    SoundManager::Stop("magic");
    SoundManager::Stop("");
    EXPECT_TRUE(Log::Entries().empty());
    EXPECT_EQ(Manager().Players.size(), 1u);
}

TEST_F(SoundManagerTest, PauseThenResumeContinuesWhereEachSoundWas) {
    Sound::Get("soundloop").Play(1);
    // The two sounds start 0.3 seconds apart, so resuming must restore a separate position for
    // each and not one common time.
    Seconds(0.3);
    Sound::Get("coins").Play(1);
    Seconds(0.2);
    AudioSource* loop = Player("soundloop");
    AudioSource* coins = Player("coins");
    ASSERT_TRUE(loop && coins);

    SoundManager::PauseAll();
    // Later checks are relative to these positions: equal after half a second of pause, and 0.2
    // seconds further on after resuming. The coins clip lasts one second, so it cannot run out in
    // between.
    const float loopAt = loop->time(), coinsAt = coins->time();
    EXPECT_TRUE(loop->isPaused());
    EXPECT_TRUE(coins->isPaused());
    Seconds(0.5);
    EXPECT_FLOAT_EQ(loop->time(), loopAt);
    EXPECT_FLOAT_EQ(coins->time(), coinsAt);

    SoundManager::ResumeAll();
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_TRUE(coins->isPlaying());
    Seconds(0.2);
    EXPECT_NEAR(loop->time(), loopAt + 0.2, 0.05);
    EXPECT_NEAR(coins->time(), coinsAt + 0.2, 0.05);
}

TEST_F(SoundManagerTest, StopAllRemovesEveryPlayer) {
    Sound::Get("soundloop").Play(1);
    Sound::Get("coins").Play(1);
    SoundManager::StopAll();
    EXPECT_TRUE(Manager().Players.empty());
    // The entries in Players are gone immediately; the components need one frame to be destroyed.
    Frames(1);
    EXPECT_EQ(SourcesOnManager(), 0u);
}

// An unknown key must neither crash nor leave an empty player behind: one warning is the whole
// effect.
TEST_F(SoundManagerTest, SoundMissingFromTheDataOnlyWarns) {
    Log::Clear();
    Sound::Get("trumpet").Play(1);
    ASSERT_EQ(Log::Entries().size(), 1u);
    EXPECT_EQ(Log::Entries()[0].level, LogLevel::Warning);
    EXPECT_EQ(Log::Entries()[0].text, "Sound \"trumpet\" is not in the sounds data; not played");
    EXPECT_TRUE(Manager().Players.empty());
    EXPECT_EQ(SourcesOnManager(), 0u);
}

TEST_F(SoundManagerTest, ManagerSurvivesSceneLoads) {
    Scene("Other", R"({"objects": []})");
    Sound::Get("soundloop").Play(1);
    AudioSource* loop = Player("soundloop");
    ASSERT_NE(loop, nullptr);
    engine->LoadScene("Other");
    Frames(3);
    // The same pointer after the scene change shows that the player was carried over and not
    // created anew.
    EXPECT_EQ(Player("soundloop"), loop);
    EXPECT_TRUE(loop->isPlaying());
}

}  // namespace
