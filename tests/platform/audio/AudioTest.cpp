// Audio players and clips: headers read without a device, the null mixer's game-time playback,
// the background pause, and the SDL_mixer backend on SDL's dummy device.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixerNull.h"
#include "platform/audio/AudioMixerSdl.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Time.h"

using namespace Quorvane::Engine;
using QuorvaneTest::EngineTest;

namespace {

// Appends the low 16 bits of v, low byte first, the order both WAV and Ogg use. Higher bits are
// dropped, which lets callers pass a masked or shifted half: 22050 (0x5622) becomes 22 56.
void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first, so the four bytes come out little-endian whatever the host's own byte order is.
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
void Put64(std::string& s, uint64_t v) {
    Put32(s, static_cast<uint32_t>(v));
    Put32(s, static_cast<uint32_t>(v >> 32));
}

// Describes one synthetic WAV for Wav(). The defaults give 16-bit mono PCM with no frames, so a
// test sets only what it cares about.
struct WavSpec {
    int rate = 22050;
    int channels = 1;
    int bits = 16;
    uint16_t format = 1;  // 1 PCM, 3 float, 2 ADPCM, ...
    bool extensible = false;
    // Frames of tone to write. Ignored when bits is below 8, since Wav() then has no whole byte
    // per sample and leaves the data chunk empty.
    long long frames = 0;
    long long factFrames = -1;  // a "fact" chunk when 0 or more
    std::string extraChunk;     // an unrelated chunk before the data (odd sizes get padded)
};

// A WAV file with a quiet sine tone, so the SDL decoder has real samples.
std::string Wav(const WavSpec& w) {
    // Integer division: 4-bit ADPCM gives 0, which also switches off the sample loop below.
    const int bytesPerSample = w.bits / 8;
    // Compressed encodings pack samples into blocks of their own size.
    const int blockAlign = w.bits < 8 ? 256 : w.channels * bytesPerSample;
    std::string data;
    data.reserve(static_cast<size_t>(w.frames * blockAlign));
    for (long long i = 0; i < w.frames && bytesPerSample > 0; ++i) {
        // A 440 Hz tone at a fifth of full scale. Time is i / rate, so the pitch is the same at
        // each sample rate.
        const double v = 0.2 * std::sin(2 * 3.14159265358979 * 440.0 * static_cast<double>(i) / w.rate);
        for (int c = 0; c < w.channels; ++c) {
            if (w.format == 3 && w.bits == 32) {
                float f = static_cast<float>(v);
                uint32_t u;
                // Copies the float's bit pattern into an integer, so Put32 can write it in file
                // order; a cast would convert the value instead.
                std::memcpy(&u, &f, 4);
                Put32(data, u);
            } else if (w.bits == 8) {
                // 8-bit WAV samples are unsigned with silence at 128, so this tone swings between
                // roughly 102 and 153.
                data += static_cast<char>(static_cast<uint8_t>(128 + v * 127));
            } else {
                // Wider PCM is signed. For 16 bits the scale is 32767, so the 0.2 peak lands near
                // 6553; the loop then writes as many low bytes as the sample has, three for
                // 24-bit.
                auto s = static_cast<int32_t>(v * ((1 << (w.bits - 1)) - 1));
                for (int b = 0; b < bytesPerSample; ++b) data += static_cast<char>((s >> (8 * b)) & 0xFF);
            }
        }
    }
    std::string fmt;
    // 0xFFFE marks the extensible layout; the real encoding then goes into the extension below,
    // and a reader has to look there to learn it is PCM.
    Put16(fmt, w.extensible ? 0xFFFE : w.format);
    Put16(fmt, static_cast<uint32_t>(w.channels));
    Put32(fmt, static_cast<uint32_t>(w.rate));
    Put32(fmt, static_cast<uint32_t>(w.rate * blockAlign));
    Put16(fmt, static_cast<uint32_t>(blockAlign));
    Put16(fmt, static_cast<uint32_t>(w.bits));
    // The extension's size field says 22: 2 bytes of valid bits, 4 of channel mask, 2 of format
    // and 14 closing bytes. The literal's length is passed explicitly because it starts with a
    // zero byte and would otherwise come out empty.
    if (w.extensible) {
        Put16(fmt, 22);
        Put16(fmt, static_cast<uint32_t>(w.bits));
        Put32(fmt, 0);
        Put16(fmt, w.format);
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string body = "WAVE";
    // Writes id, size and bytes, then pads to an even offset. The size leaves out the pad byte:
    // "odd" is recorded as 3 but takes 4 bytes in the file.
    auto chunk = [&](const std::string& id, const std::string& bytes) {
        body += id;
        Put32(body, static_cast<uint32_t>(bytes.size()));
        body += bytes;
        if (bytes.size() & 1) body += '\0';
    };
    chunk("fmt ", fmt);
    // Zero is a valid count and still writes the chunk; only a negative value leaves it out.
    if (w.factFrames >= 0) {
        std::string f;
        Put32(f, static_cast<uint32_t>(w.factFrames));
        chunk("fact", f);
    }
    if (!w.extraChunk.empty()) chunk("LIST", w.extraChunk);
    chunk("data", data);
    std::string out = "RIFF";
    // The RIFF size covers "WAVE" and the chunks but not the 8 bytes of "RIFF" and the size
    // itself.
    Put32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

// Builds a spec in one line for the case tables. The two trailing arguments default to no fact
// chunk and no extra chunk.
WavSpec Spec(int rate, int channels, int bits, uint16_t format, bool extensible, long long frames,
             long long factFrames = -1, std::string extraChunk = {}) {
    WavSpec w;
    w.rate = rate;
    w.channels = channels;
    w.bits = bits;
    w.format = format;
    w.extensible = extensible;
    w.frames = frames;
    w.factFrames = factFrames;
    w.extraChunk = std::move(extraChunk);
    return w;
}

std::string Tone(double seconds, int rate = 22050) {
    WavSpec w;
    w.rate = rate;
    w.frames = static_cast<long long>(std::llround(seconds * rate));
    return Wav(w);
}

// One Ogg page holding one packet (CRC left zero: only headers are read here).
std::string OggPage(uint32_t serial, uint32_t sequence, uint64_t granule, const std::string& packet) {
    std::string p = "OggS";
    p += '\0';
    // Flag 2 marks the first page of a logical stream, so sequence 0 must be the page carrying the
    // codec's head packet.
    p += static_cast<char>(sequence == 0 ? 2 : 0);
    Put64(p, granule);
    Put32(p, serial);
    Put32(p, sequence);
    Put32(p, 0);
    // One segment, whose length is a single byte. The packet must stay under 255 bytes, because
    // 255 would mean that it continues in a further segment.
    p += static_cast<char>(1);
    p += static_cast<char>(packet.size());
    return p + packet;
}

// A Vorbis identification packet, 30 bytes in all: version, channels, rate, three bitrates, the
// block sizes and a closing framing bit.
std::string VorbisHead(int channels, uint32_t rate) {
    std::string h = "\x01vorbis";
    Put32(h, 0);
    h += static_cast<char>(channels);
    Put32(h, rate);
    Put32(h, 0);
    Put32(h, 128000);
    Put32(h, 0);
    h += static_cast<char>(0xB8);
    h += static_cast<char>(1);
    return h;
}

// A 19-byte Opus head packet. The pre-skip is the number of leading 48 kHz samples a decoder
// drops, so it has to come off the granule when a length is worked out.
std::string OpusHead(int channels, uint16_t preskip) {
    std::string h = "OpusHead";
    h += static_cast<char>(1);
    h += static_cast<char>(channels);
    Put16(h, preskip);
    // The rate of the source before encoding, which is only informative. It differs from 48000 on
    // purpose here, as the Ogg test expects 48000 and would catch a reader that took this field.
    Put32(h, 44100);
    Put16(h, 0);
    h += '\0';
    return h;
}

}  // namespace

// ---- clips by their headers ----

struct WavCase {
    const char* what;
    WavSpec spec;
    // Expected length in seconds, frames divided by rate.
    double length;
};

// Each expected length follows from its spec: 55125 frames at 44100 Hz are 1.25 s, and 9600 at
// 96000 Hz are 0.1 s. Frequency and channels must come back exactly as written.
TEST(AudioClipHeaders, WavLengthAndFormat) {
    WavSpec mono8 = Spec(8000, 1, 8, 1, false, 4000);
    WavSpec stereo16 = Spec(44100, 2, 16, 1, false, 55125);
    WavSpec float32 = Spec(48000, 1, 32, 3, false, 9600);
    WavSpec extensible24 = Spec(96000, 2, 24, 1, true, 9600);
    WavSpec adpcm = Spec(22050, 1, 4, 2, false, 0, 33075);  // no PCM frames; the fact chunk counts them
    // The 3-byte chunk is followed by a pad byte. A reader that skipped only 3 bytes would land
    // one byte early and miss the data chunk.
    WavSpec padded = Spec(11025, 1, 16, 1, false, 11025, -1, "odd");
    const WavCase cases[] = {
        {"8-bit mono", mono8, 0.5},
        {"16-bit stereo", stereo16, 1.25},
        {"32-bit float", float32, 0.2},
        {"extensible 24-bit", extensible24, 0.1},
        {"ADPCM with a fact chunk", adpcm, 1.5},
        {"odd chunk before data", padded, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto info = AudioClip::ReadInfo(Wav(c.spec), &error);
        ASSERT_TRUE(info) << error;
        EXPECT_EQ(info->frequency, c.spec.rate);
        EXPECT_EQ(info->channels, c.spec.channels);
        EXPECT_NEAR(info->length(), c.length, 1e-9);
    }
}

TEST(AudioClipHeaders, CutShortWavKeepsWhatIsThereAndSaysSo) {
    std::string full = Tone(1.0, 8000);  // 16-bit mono: 2 bytes a frame
    // The header still promises 8000 frames, or 16000 bytes. Cutting 8000 bytes off the end leaves
    // 4000 frames, half a second at 8000 Hz.
    auto info = AudioClip::ReadInfo(full.substr(0, full.size() - 8000));
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->length(), 0.5, 1e-9);
    EXPECT_EQ(info->problem, "its header says 16000 bytes of sound, the file holds 8000; what is there plays");
    // An intact file leaves the problem text empty, so a non-empty one can serve as the sign of a
    // cut file.
    EXPECT_EQ(AudioClip::ReadInfo(full)->problem, "");
}

// Each input breaks a different step of the reading. The error text is matched by a fragment, so
// wording around it may change while the reason has to stay.
TEST(AudioClipHeaders, UnreadableFilesSayWhy) {
    WavSpec noChannels;
    noChannels.channels = 0;
    // ADPCM without a fact chunk: nothing in the header counts its frames, so no length can be
    // given.
    WavSpec compressed = Spec(22050, 1, 4, 2, false, 100);
    // 12 bytes of RIFF header plus 24 of fmt chunk make 36, so the cut falls just before the data
    // chunk.
    std::string noData = Tone(0.1).substr(0, 36);  // RIFF header and fmt chunk only
    const std::pair<std::string, std::string> cases[] = {
        {"ID3\x03 not a sound", "neither WAV nor Ogg"},
        {noData, "no data chunk"},
        {Wav(noChannels), "no channels"},
        {Wav(compressed), "without a length"},
        {OggPage(1, 0, 0, "\x03theora-ish packet here"), "other than Vorbis or Opus"},
        {OggPage(1, 0, 0, VorbisHead(2, 44100)), "no audio pages"},
    };
    for (auto& [bytes, why] : cases) {
        std::string error;
        EXPECT_FALSE(AudioClip::ReadInfo(bytes, &error));
        EXPECT_NE(error.find(why), std::string::npos) << "got: " << error;
    }
}

TEST(AudioClipHeaders, OggLengthFromTheLastGranuleOfItsStream) {
    // Vorbis at 22050 Hz: 1.5 s = 33075 frames. A second stream interleaved with larger granules
    // must not count; pages with no granule (-1) neither.
    std::string vorbis = OggPage(7, 0, 0, VorbisHead(1, 22050)) + OggPage(7, 1, 0, "comments") +
                         OggPage(7, 2, 11025, "audio") + OggPage(9, 0, 999999, VorbisHead(2, 44100)) +
                         OggPage(7, 3, ~uint64_t{0}, "audio") + OggPage(7, 4, 33075, "audio") +
                         OggPage(9, 1, 2000000, "audio");
    // Only stream 7 counts, and its last real granule gives 33075 / 22050 = 1.5 s. Taking stream
    // 9's 2000000 instead would give about 90 s.
    auto v = AudioClip::ReadInfo(vorbis);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->frequency, 22050);
    EXPECT_EQ(v->channels, 1);
    EXPECT_NEAR(v->length(), 1.5, 1e-9);

    // Opus counts at 48 kHz and starts after its pre-skip.
    std::string opus =
        OggPage(3, 0, 0, OpusHead(2, 312)) + OggPage(3, 1, 0, "OpusTags") + OggPage(3, 2, 48000 + 312, "audio");
    auto o = AudioClip::ReadInfo(opus);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->frequency, 48000);
    EXPECT_EQ(o->channels, 2);
    // (48312 - 312) / 48000 = 1.0; forgetting the pre-skip would give 1.0065 and fail.
    EXPECT_NEAR(o->length(), 1.0, 1e-9);
}

// ---- players on the null mixer ----

class AudioTest : public EngineTest {
protected:
    // Stores a tone as Audio/<name>.wav; tests load it as "Audio/<name>", without the ending.
    void Clip(const std::string& name, double seconds) { Resource("Audio/" + name + ".wav", Tone(seconds)); }

    // Adds a further AudioSource to one shared object, so several players can sit side by side on
    // it. Play on awake is turned off so that a test decides when sound starts.
    AudioSource* Player(const std::string& clip, bool loop = false, float volume = 1) {
        if (!holder) holder = GameObject::Create("Sounds");
        auto* s = holder->AddComponent<AudioSource>();
        s->playOnAwake(false);
        s->clip(AudioClip::Load(clip));
        s->loop(loop);
        s->volume(volume);
        return s;
    }
    // Valid only while a mixer exists: Current() is null before Start(), and this dereferences it.
    AudioMixer& Mixer() { return *AudioMixer::Current(); }

    GameObject* holder = nullptr;
};

TEST_F(AudioTest, HeadlessEngineUsesTheNullMixerAndLoadsClipsByPath) {
    Clip("coins", 0.75);
    Resource("Audio/music.ogg", OggPage(1, 0, 0, VorbisHead(2, 44100)) + OggPage(1, 1, 88200, "audio"));
    // The length is explicit because the literal contains zero bytes. The result is a proper
    // RIFF/WAVE opening with no chunks after it.
    Resource("Audio/broken.wav", std::string("RIFF\x04\x00\x00\x00WAVE", 12));
    const std::string tone = Tone(1.0, 8000);
    Resource("Audio/short.wav", tone.substr(0, tone.size() - 8000));
    Start();
    ASSERT_NE(AudioMixer::Current(), nullptr);
    EXPECT_NE(dynamic_cast<AudioMixerNull*>(AudioMixer::Current()), nullptr);
    EXPECT_FALSE(Mixer().audible());

    auto coins = AudioClip::Load("Audio/coins");
    ASSERT_TRUE(coins);
    EXPECT_NEAR(coins->length(), 0.75, 1e-4);
    EXPECT_EQ(coins->name(), "Audio/coins");
    EXPECT_EQ(AudioClip::Load("Audio/coins"), coins);  // one clip while it is held
    auto music = AudioClip::Load("Audio/music");
    ASSERT_TRUE(music);
    // The last granule, 88200, at 44100 Hz.
    EXPECT_NEAR(music->length(), 2.0, 1e-4);

    Log::Clear();
    EXPECT_FALSE(AudioClip::Load("Audio/none"));
    EXPECT_FALSE(AudioClip::Load("Audio/coins.wav"));  // paths go without their ending
    // A missing file only yields an empty clip. Reporting it is left to the caller, as the scene
    // test shows with its own message.
    EXPECT_TRUE(Log::Lines().empty());
    EXPECT_FALSE(AudioClip::Load("Audio/broken"));
    EXPECT_FALSE(AudioClip::Load("Audio/broken"));  // asked again, as a sound record does on each play
    // Two failed loads leave one entry: a broken file is reported once, so repeated plays don't
    // flood the log.
    ASSERT_EQ(Log::Entries().size(), 1u);
    EXPECT_EQ(Log::Entries()[0].level, LogLevel::Error);
    EXPECT_NE(Log::Entries()[0].text.find("broken.wav could not be read: no format chunk"), std::string::npos);

    // A header that promises more than the file holds plays what is there, and says so.
    Log::Clear();
    auto cut = AudioClip::Load("Audio/short");
    ASSERT_TRUE(cut);
    EXPECT_NEAR(cut->length(), 0.5, 1e-4);
    ASSERT_EQ(Log::Entries().size(), 1u);
    EXPECT_EQ(Log::Entries()[0].level, LogLevel::Warning);
    EXPECT_NE(Log::Entries()[0].text.find("short.wav: its header says 16000 bytes"), std::string::npos);
}

TEST_F(AudioTest, ClipsKnowTheirLengthWithNoEngineRunning) {
    Clip("thunder", 1.5);
    // Start() is not called in this test, so the resource root is set by hand.
    Resources::SetRoot(mRes);
    ASSERT_EQ(AudioMixer::Current(), nullptr);
    auto clip = AudioClip::Load("Audio/thunder");
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->length(), 1.5, 1e-4);
    // The length comes from the header alone; with no mixer there are no decoded samples to hold.
    EXPECT_FALSE(clip->data());
}

TEST_F(AudioTest, PlayingTwiceRestartsTheOnePlayerInsteadOfOverlapping) {
    Clip("coins", 1.0);
    Start();
    auto* coins = Player("Audio/coins");
    coins->Play();
    Seconds(0.5);
    EXPECT_NEAR(coins->time(), 0.5, 1e-3);
    coins->Play();
    EXPECT_TRUE(coins->isPlaying());
    EXPECT_NEAR(coins->time(), 0.0, 1e-6);
    EXPECT_EQ(Mixer().SoundingVoices(), 1);
    // It runs its full length again from the restart: 0.5 s in the first play would have ended at 1.0.
    Seconds(0.7);
    EXPECT_TRUE(coins->isPlaying());
    EXPECT_NEAR(coins->time(), 0.7, 1e-3);
    Seconds(0.4);
    // 1.1 s after the restart the 1 s clip has run out by itself. The position goes back to 0 and
    // the voice no longer counts as sounding.
    EXPECT_FALSE(coins->isPlaying());
    EXPECT_EQ(coins->time(), 0.f);
    EXPECT_EQ(Mixer().SoundingVoices(), 0);

    // A paused player played again starts over, and sounds.
    coins->Play();
    Seconds(0.4);
    coins->Pause();
    coins->Play();
    EXPECT_TRUE(coins->isPlaying());
    EXPECT_FALSE(coins->isPaused());
    Seconds(0.2);
    // 0.2 rather than 0.6: Play drops the paused position, where UnPause would have kept it.
    EXPECT_NEAR(coins->time(), 0.2, 1e-3);
}

TEST_F(AudioTest, TwoPlayersPlayAtOnce) {
    Clip("coins", 1.0);
    Clip("yeah", 2.0);
    Start();
    auto* coins = Player("Audio/coins");
    auto* yeah = Player("Audio/yeah");
    coins->Play();
    Seconds(0.3);
    yeah->Play();
    Seconds(0.3);
    EXPECT_TRUE(coins->isPlaying());
    EXPECT_TRUE(yeah->isPlaying());
    EXPECT_EQ(Mixer().SoundingVoices(), 2);
    // coins has run through both waits, yeah only through the second, so each voice keeps its own
    // position.
    EXPECT_NEAR(coins->time(), 0.6, 1e-3);
    EXPECT_NEAR(yeah->time(), 0.3, 1e-3);
    coins->Stop();
    EXPECT_FALSE(coins->isPlaying());
    EXPECT_TRUE(yeah->isPlaying());
}

TEST_F(AudioTest, PauseThenResumeContinuesFromTheSamePosition) {
    Clip("soundloop", 3.0);
    Start();
    auto* loop = Player("Audio/soundloop", true);
    loop->Play();
    Seconds(0.5);
    loop->Pause();
    EXPECT_FALSE(loop->isPlaying());
    EXPECT_TRUE(loop->isPaused());
    const float at = loop->time();
    EXPECT_NEAR(at, 0.5, 1e-3);
    Seconds(1.0);
    // The mixer's clock moved on by a second, but a paused voice must not move with it.
    EXPECT_FLOAT_EQ(loop->time(), at);
    loop->UnPause();
    EXPECT_TRUE(loop->isPlaying());
    Seconds(0.2);
    EXPECT_NEAR(loop->time(), at + 0.2, 1e-3);
    // Resuming what is not paused changes nothing; a stopped player stays stopped.
    loop->UnPause();
    EXPECT_NEAR(loop->time(), at + 0.2, 1e-3);
    loop->Stop();
    loop->UnPause();
    EXPECT_FALSE(loop->isPlaying());
}

TEST_F(AudioTest, VolumeZeroKeepsALoopRunning) {
    Clip("soundloop", 0.5);
    Start();
    auto* loop = Player("Audio/soundloop", true, 0.8f);
    loop->Play();
    Seconds(0.2);
    loop->volume(0);
    EXPECT_EQ(loop->volume(), 0.f);
    Seconds(1.0);  // 1.2 s in: more than two passes of the clip
    EXPECT_TRUE(loop->isPlaying());
    // 0.2 + 1.0 = 1.2 s, less two passes of 0.5 s, leaves 0.2. A mixer that stopped silent voices
    // would fail here.
    EXPECT_NEAR(loop->time(), 0.2, 1e-3);
    loop->volume(1.5f);
    // Volume is clamped to at most 1.
    EXPECT_EQ(loop->volume(), 1.f);
    EXPECT_TRUE(loop->isPlaying());
}

TEST_F(AudioTest, SoundKeepsUnscaledTimeWhileTheGameIsHeld) {
    Clip("soundloop", 5.0);
    Start();
    auto* loop = Player("Audio/soundloop", true);
    loop->Play();
    // Set before time is stepped, so engine time stays at exactly 0 while the sound advances a
    // full second.
    Time::timeScale(0);
    Seconds(1.0);
    EXPECT_NEAR(loop->time(), 1.0, 1e-3);
    EXPECT_EQ(engine->time(), 0.0);
}

// Three players cover the cases: loop is paused by the engine, held by the game beforehand, and
// late is started during the pause. Only the first and last may sound after the return.
TEST_F(AudioTest, BackgroundPausesEverythingAndResumesOnlyWhatItPaused) {
    Clip("soundloop", 5.0);
    Clip("coins", 1.0);
    Clip("yeah", 1.0);
    Start();
    auto* loop = Player("Audio/soundloop", true);
    auto* held = Player("Audio/coins");
    auto* late = Player("Audio/yeah");
    loop->Play();
    held->Play();
    Seconds(0.3);
    held->Pause();  // the game paused this one itself

    engine->SetPaused(true);
    EXPECT_FALSE(loop->isPlaying());
    EXPECT_TRUE(loop->isPaused());
    late->Play();  // started in the background: waits for the foreground
    EXPECT_FALSE(late->isPlaying());
    Frames(10);
    EXPECT_NEAR(loop->time(), 0.3, 1e-3);

    engine->SetPaused(false);
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_TRUE(late->isPlaying());
    EXPECT_TRUE(held->isPaused());
    Seconds(0.2);
    EXPECT_NEAR(loop->time(), 0.5, 1e-3);
    EXPECT_NEAR(held->time(), 0.3, 1e-3);
    // late counts from the return to the foreground, not from its Play call.
    EXPECT_NEAR(late->time(), 0.2, 1e-3);
}

TEST_F(AudioTest, ScenePlayersReadTheirFieldsAndPlayOnCreate) {
    Clip("soundloop", 2.0);
    Scene("Main", R"({"objects": [
        {"name": "music", "components": [{"type": "AudioSource", "clip": "Audio/soundloop", "loop": true, "volume": 0.4}]},
        {"name": "quiet", "components": [{"type": "AudioSource", "clip": "Audio/soundloop", "playOnAwake": false}]},
        {"name": "lost", "components": [{"type": "AudioSource", "clip": "Audio/none"}]}
    ]})");
    Start();
    auto* music = GameObject::Find("music")->GetComponent<AudioSource>();
    auto* quiet = GameObject::Find("quiet")->GetComponent<AudioSource>();
    ASSERT_TRUE(music->clip());
    EXPECT_NEAR(music->clip()->length(), 2.0, 1e-4);
    EXPECT_TRUE(music->loop());
    EXPECT_FLOAT_EQ(music->volume(), 0.4f);
    // The scene gives "music" no playOnAwake field, so this also pins the default to true; "quiet"
    // turns it off.
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FALSE(quiet->isPlaying());
    EXPECT_TRUE(Log::Contains("Audio clip \"Audio/none\" of \"lost\" is missing"));
    Seconds(2.5);
    EXPECT_TRUE(music->isPlaying());
    // 2.5 s into a 2 s loop is 0.5 s of the second pass.
    EXPECT_NEAR(music->time(), 0.5, 1e-3);

    // Destroying a player frees its voice; hiding its object stops it.
    GameObject::Find("music")->SetActive(false);
    EXPECT_FALSE(music->isPlaying());
    quiet->Play();
    // Counted after quiet has played, so its voice is surely included. The count is read again
    // only after a frame has been stepped past Destroy.
    const int voices = Mixer().VoiceCount();
    Destroy(quiet);
    Frames(1);
    EXPECT_EQ(Mixer().VoiceCount(), voices - 1);
    // Hiding "music" silenced one player and destroying quiet removed the other, so nothing is
    // left sounding.
    EXPECT_EQ(Mixer().SoundingVoices(), 0);
}

TEST_F(AudioTest, PlayerWithoutAClipStaysSilent) {
    Start();
    auto* s = GameObject::Create("s")->AddComponent<AudioSource>();
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.f);
    EXPECT_EQ(Mixer().SoundingVoices(), 0);
}

// ---- SDL_mixer on the dummy device (it plays in real time, so only states are checked) ----

class AudioSdlTest : public ::testing::Test {
protected:
    // The driver variable has to be set before a test opens the mixer, because SDL picks its audio
    // driver when audio starts. The old value is copied into a string, as setenv may invalidate
    // the pointer from getenv.
    void SetUp() override {
        Log::SetConsole(false);
        const char* old = std::getenv("SDL_AUDIODRIVER");
        if (old) mOldDriver = old;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        mRes = QuorvaneTest::MakeTempDir("audio");
        Resources::SetRoot(mRes);
    }
    // Puts the process-wide resource root and environment back, so later tests in the same binary
    // don't inherit the dummy driver.
    void TearDown() override {
        Resources::SetRoot({});
        if (mOldDriver.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", mOldDriver.c_str(), 1);
        // With an error code, remove_all reports a failed deletion instead of throwing, so
        // leftover files don't fail a test.
        std::error_code ec;
        std::filesystem::remove_all(mRes, ec);
    }
    std::filesystem::path mRes;
    std::string mOldDriver;
};

TEST_F(AudioSdlTest, ChannelPerVoiceGrowingAsNeeded) {
    auto mixer = AudioMixerSdl::Open();
    if (!mixer) GTEST_SKIP() << "SDL's dummy audio driver did not open";
    ASSERT_EQ(AudioMixer::Current(), mixer.get());
    // Five seconds is long enough that no voice should end during the checks, which matters
    // because the device plays in real time.
    QuorvaneTest::WriteFile(mRes / "Audio/long.wav", Tone(5.0, 11025));
    auto clip = mixer->LoadClip("Audio/long");
    ASSERT_TRUE(clip);
    ASSERT_TRUE(clip->data());
    // Length from the decoded bytes in the device's format, which resamples 11025 Hz.
    EXPECT_NEAR(clip->length(), 5.0, 1e-3);
    // The clip reports the file's own rate, not the rate it was resampled to.
    EXPECT_EQ(clip->frequency(), 11025);

    // The starting channel count is the mixer's choice, so the test works from it: four voices
    // beyond it force the pool to grow.
    const int before = mixer->allocatedChannels();
    std::vector<AudioMixer::VoiceId> voices;
    for (int i = 0; i < before + 4; ++i) {
        voices.push_back(mixer->CreateVoice());
        mixer->Play(voices.back(), clip, false, 0.1f);
    }
    // At least, not exactly, so the mixer may grow in larger steps than it needs.
    EXPECT_GE(mixer->allocatedChannels(), before + 4);
    EXPECT_EQ(mixer->SoundingVoices(), before + 4);
    mixer->Play(voices[0], clip, false, 0.1f);  // a replay takes no second channel
    EXPECT_EQ(mixer->SoundingVoices(), before + 4);
    mixer->Pause(voices[1]);
    EXPECT_TRUE(mixer->IsPaused(voices[1]));
    EXPECT_EQ(mixer->SoundingVoices(), before + 3);
    mixer->Resume(voices[1]);
    EXPECT_TRUE(mixer->IsPlaying(voices[1]));
    mixer->Paused(true);
    EXPECT_EQ(mixer->SoundingVoices(), 0);
    mixer->Paused(false);
    // All voices come back, including voices[1], which was resumed before the global pause and so
    // is not held on its own.
    EXPECT_EQ(mixer->SoundingVoices(), before + 4);
    for (auto v : voices) mixer->DestroyVoice(v);
    EXPECT_EQ(mixer->SoundingVoices(), 0);
}

// A long sound is not decoded whole (seconds of music would take megabytes); it streams, one
// stream at a time, and a voice that loses it to another goes quiet on the device.
TEST_F(AudioSdlTest, LongSoundsStreamOneAtATime) {
    auto mixer = AudioMixerSdl::Open();
    if (!mixer) GTEST_SKIP() << "SDL's dummy audio driver did not open";
    QuorvaneTest::WriteFile(mRes / "Audio/music.wav", Tone(20.0, 11025));
    QuorvaneTest::WriteFile(mRes / "Audio/blip.wav", Tone(0.5, 11025));
    auto music = mixer->LoadClip("Audio/music");
    auto blip = mixer->LoadClip("Audio/blip");
    ASSERT_TRUE(music && blip);
    EXPECT_TRUE(mixer->streamed(*music));
    EXPECT_FALSE(mixer->streamed(*blip));
    EXPECT_NEAR(music->length(), 20.0, 1e-3);

    const auto a = mixer->CreateVoice(), b = mixer->CreateVoice();
    mixer->Play(a, music, true, 0.5f);
    EXPECT_TRUE(mixer->IsPlaying(a));
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    // Passing -1 reads the music volume without changing it. 0.5 of the maximum 128 is 64.
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    mixer->Paused(true);
    EXPECT_EQ(Mix_PausedMusic(), 1);
    mixer->Paused(false);
    EXPECT_EQ(Mix_PausedMusic(), 0);

    // The same voice plays a short sound: the stream stops and the sound takes a channel.
    mixer->Play(a, blip, false, 1.f);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    // Voice a moved from the stream to a channel, so it is counted once, not twice.
    EXPECT_EQ(mixer->SoundingVoices(), 1);

    mixer->Play(a, music, true, 0.5f);
    mixer->Play(b, music, true, 0.25f);  // b takes the stream over
    // The volume follows the new owner: b's 0.25 gives 32, replacing the 64 that a had set.
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 4);
    // Ownership must be checked before halting, since the halt acts on the one shared stream and
    // would silence b.
    mixer->Stop(a);  // a no longer has it: b keeps playing
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    // Destroying the owner does halt the stream; a is destroyed afterwards with nothing left to
    // stop.
    mixer->DestroyVoice(b);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    mixer->DestroyVoice(a);
}
