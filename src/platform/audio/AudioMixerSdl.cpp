#include "platform/audio/AudioMixerSdl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDriverLog.h"
#include "platform/base/Log.h"

namespace Quorvane::Engine {

std::unique_ptr<AudioMixerSdl> AudioMixerSdl::Open(int frequency, int channels) {
    AudioDriverLog::Capture();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("No audio (") + SDL_GetError() + "); sounds keep time but stay silent");
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_OPUS);  // plain WAV needs none; a missing codec shows when its file loads
    if (Mix_OpenAudio(frequency, MIX_DEFAULT_FORMAT, channels, 1024) != 0) {
        Log::Warning(std::string("No audio device (") + Mix_GetError() + "); sounds keep time but stay silent");
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int freq = 0, ch = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &ch);
    auto mixer = std::unique_ptr<AudioMixerSdl>(new AudioMixerSdl(freq, ch, SDL_AUDIO_BITSIZE(format) / 8));
    mixer->mAllocated = Mix_AllocateChannels(16);
    Log::Info("Audio: " + std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") + ", " +
              std::to_string(freq) + " Hz, " + std::to_string(ch) + " channels");
    return mixer;
}

AudioMixerSdl::AudioMixerSdl(int frequency, int channels, int bytesPerSample)
    : mFrequency(frequency), mChannels(channels), mBytesPerSample(bytesPerSample) {}

AudioMixerSdl::~AudioMixerSdl() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    // Clips still held elsewhere keep their sample memory; freeing it after the close is safe.
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

double AudioMixerSdl::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
}

namespace {

// What a clip holds on this device: the whole sound decoded, or a long one's file for streaming.
struct SdlSound {
    Mix_Chunk* chunk = nullptr;
    Mix_Music* music = nullptr;
    std::string bytes;  // the music's file, read from as it plays
    ~SdlSound() {
        if (chunk) Mix_FreeChunk(chunk);
        if (music) Mix_FreeMusic(music);
    }
};

const SdlSound* SoundOf(const AudioClip& clip) { return static_cast<const SdlSound*>(clip.data().get()); }

}  // namespace

std::shared_ptr<AudioClip> AudioMixerSdl::Decode(const std::string& name, const std::string& bytes,
                                                 const std::filesystem::path& file) {
    auto info = AudioClip::ReadInfo(bytes);
    if (info && !info->problem.empty()) Log::Warning("Audio clip " + file.string() + ": " + info->problem);
    const double frameBytes = static_cast<double>(mChannels) * mBytesPerSample;
    auto sound = std::make_shared<SdlSound>();
    double length = 0;
    if (info && info->length() * mFrequency * frameBytes > kStreamAbove) {
        // A long sound decoded whole would take megabytes for as long as it is loaded (a loop of
        // music: 5 MB); SDL_mixer streams its music from the file instead, one piece at a time.
        sound->bytes = bytes;
        SDL_RWops* rw = SDL_RWFromConstMem(sound->bytes.data(), static_cast<int>(sound->bytes.size()));
        sound->music = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
        length = info->length();
    }
    if (!sound->music) {
        sound->bytes.clear();
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        sound->chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!sound->chunk) {
            Log::Error("Audio clip " + file.string() + " could not be decoded: " + Mix_GetError());
            return nullptr;
        }
        // Decoded into the device's format: the byte count gives the length.
        length = frameBytes > 0 && mFrequency > 0 ? sound->chunk->alen / frameBytes / mFrequency : 0.0;
    }
    return std::make_shared<AudioClip>(name, length, info ? info->frequency : mFrequency,
                                       info ? info->channels : mChannels, std::move(sound), this);
}

bool AudioMixerSdl::streamed(const AudioClip& clip) const {
    return clip.decoder() == this && clip.data() && SoundOf(clip)->music;
}

int AudioMixerSdl::TakeChannel() {
    if (!mFreeChannels.empty()) {
        int c = mFreeChannels.back();
        mFreeChannels.pop_back();
        return c;
    }
    if (mNextChannel >= mAllocated) mAllocated = Mix_AllocateChannels(std::max(16, mAllocated * 2));
    return mNextChannel < mAllocated ? mNextChannel++ : -1;
}

int AudioMixerSdl::Volume(const Voice& v) { return static_cast<int>(std::lround(v.volume * MIX_MAX_VOLUME)); }

void AudioMixerSdl::BackendStart(Voice& v) {
    if (v.clip->decoder() != this || !v.clip->data()) return;  // not decoded here: silent, timed all the same
    const SdlSound& sound = *SoundOf(*v.clip);
    if (sound.music) {
        // One stream plays at a time: the voice that had it falls silent (it keeps its clock).
        if (v.channel >= 0) BackendRelease(v);
        if (Mix_PlayMusic(sound.music, v.loop ? -1 : 0) < 0) {
            Log::Warning("Could not play \"" + v.clip->name() + "\": " + Mix_GetError());
            mMusicVoice = 0;
            return;
        }
        Mix_VolumeMusic(Volume(v));
        mMusicVoice = v.id;
        return;
    }
    if (mMusicVoice == v.id) BackendStop(v);
    if (v.channel < 0) v.channel = TakeChannel();
    if (v.channel < 0) return;
    Mix_Volume(v.channel, Volume(v));
    if (Mix_PlayChannel(v.channel, sound.chunk, v.loop ? -1 : 0) < 0)
        Log::Warning("Could not play \"" + v.clip->name() + "\": " + Mix_GetError());
}

void AudioMixerSdl::BackendStop(Voice& v) {
    if (mMusicVoice == v.id) {
        Mix_HaltMusic();
        mMusicVoice = 0;
    }
    if (v.channel >= 0) Mix_HaltChannel(v.channel);
}
void AudioMixerSdl::BackendPause(Voice& v) {
    if (mMusicVoice == v.id) Mix_PauseMusic();
    if (v.channel >= 0) Mix_Pause(v.channel);
}
void AudioMixerSdl::BackendResume(Voice& v) {
    if (mMusicVoice == v.id) Mix_ResumeMusic();
    if (v.channel >= 0) Mix_Resume(v.channel);
}
void AudioMixerSdl::BackendVolume(Voice& v) {
    if (mMusicVoice == v.id) Mix_VolumeMusic(Volume(v));
    if (v.channel >= 0) Mix_Volume(v.channel, Volume(v));
}
void AudioMixerSdl::BackendRelease(Voice& v) {
    if (mMusicVoice == v.id) BackendStop(v);
    if (v.channel < 0) return;
    Mix_HaltChannel(v.channel);
    mFreeChannels.push_back(v.channel);
    v.channel = -1;
}

bool AudioMixerSdl::BackendEnded(const Voice& v) const {
    if (mMusicVoice == v.id) return Mix_PlayingMusic() == 0;
    // A clip this device cannot play runs on the clock, as in the null mixer; so does a stream
    // another voice has taken over.
    if (v.channel < 0 || v.clip->decoder() != this) return AudioMixer::BackendEnded(v);
    return Mix_Playing(v.channel) == 0;
}

}  // namespace Quorvane::Engine
