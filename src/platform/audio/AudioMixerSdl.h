#pragma once
// Sound through SDL_mixer: every voice gets a mixer channel of its own (the channel count grows as
// voices are added), so a replay cuts off only its own sound. A sound longer than a few seconds
// (the music) is streamed from its file as SDL_mixer's music instead, one such stream at a time. SDL_mixer reports no position on a
// channel, so positions are timed on the wall clock from the start, pauses left out.
#include <chrono>
#include <memory>
#include <vector>

#include "platform/audio/AudioMixer.h"

namespace Quorvane::Engine {

class AudioMixerSdl : public AudioMixer {
public:
    // Opens the default audio device (SDL_AUDIODRIVER picks the driver); none, with a warning,
    // when no device opens.
    static std::unique_ptr<AudioMixerSdl> Open(int frequency = 44100, int channels = 2);
    ~AudioMixerSdl() override;

    bool audible() const override { return true; }
    int allocatedChannels() const { return mAllocated; }
    // The device's format, into which clips are decoded.
    int deviceFrequency() const { return mFrequency; }
    int deviceChannels() const { return mChannels; }
    int deviceBytesPerSample() const { return mBytesPerSample; }
    // Whether the clip plays streamed from its file rather than decoded whole.
    bool streamed(const AudioClip& clip) const;
    // Sounds whose decoded samples would take more bytes than this are streamed.
    static constexpr double kStreamAbove = 2 * 1024 * 1024;

protected:
    double Now() const override;
    std::shared_ptr<AudioClip> Decode(const std::string& name, const std::string& bytes,
                                      const std::filesystem::path& file) override;
    void BackendStart(Voice& voice) override;
    void BackendStop(Voice& voice) override;
    void BackendPause(Voice& voice) override;
    void BackendResume(Voice& voice) override;
    void BackendVolume(Voice& voice) override;
    void BackendRelease(Voice& voice) override;
    bool BackendEnded(const Voice& voice) const override;

private:
    AudioMixerSdl(int frequency, int channels, int bytesPerSample);
    int TakeChannel();
    static int Volume(const Voice& v);

    int mFrequency, mChannels, mBytesPerSample;
    int mAllocated = 0;
    int mNextChannel = 0;
    std::vector<int> mFreeChannels;
    VoiceId mMusicVoice = 0;  // the voice the stream plays for
    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
};

}  // namespace Quorvane::Engine
