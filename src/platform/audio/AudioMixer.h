#pragma once
// The sound output of the engine: decodes clips and plays them on voices, one voice per audio
// player. This base keeps what every backend shares (play restarts, pause and resume, the
// playback position, the background pause); a backend supplies the clock and the sound itself.
//
// Backends: AudioMixerSdl (SDL_mixer, a channel per voice) in a window; AudioMixerNull in headless
// runs and tests, and in a window when no audio device opens. The engine makes one of them.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/scene/Engine.h"

namespace Quorvane::Engine {

class AudioClip;

class AudioMixer : public EngineSystem {
public:
    using VoiceId = int;  // 0 is none

    AudioMixer();
    ~AudioMixer() override;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // The mixer in charge: the most recently made one that still exists, or none.
    static AudioMixer* Current();
    // Whether `mixer` still exists (players keep a pointer to the mixer of their voice).
    static bool Exists(const AudioMixer* mixer);

    // A clip from the resource folder by path without extension, decoded for this mixer and kept
    // while anyone holds it. None when missing; none with an error line when unreadable.
    std::shared_ptr<AudioClip> LoadClip(const std::string& path);

    VoiceId CreateVoice();
    void DestroyVoice(VoiceId voice);
    // Starts the clip from the beginning, cutting off whatever the voice was playing. `loop` holds
    // until the next Play. A voice with no clip stays silent.
    void Play(VoiceId voice, std::shared_ptr<AudioClip> clip, bool loop, float volume);
    void Stop(VoiceId voice);
    void Pause(VoiceId voice);                    // keeps the position
    void Resume(VoiceId voice);                   // goes on from where Pause left it
    void SetVolume(VoiceId voice, float volume);  // 0..1, heard at once

    bool IsPlaying(VoiceId voice) const;  // started, not finished, not paused
    bool IsPaused(VoiceId voice) const;   // started and held by Pause or by the background
    // Seconds into the clip; a looping clip wraps. 0 when stopped or finished.
    double Position(VoiceId voice) const;
    int SoundingVoices() const;  // voices heard right now
    int VoiceCount() const;
    bool inBackground() const { return mBackground; }

    // Whether this mixer reaches a sound device (false: it keeps time but is silent).
    virtual bool audible() const = 0;

    void BeginFrame() override;         // finished one-shot sounds stop
    void Paused(bool paused) override;  // the app's background: pause all, later resume those paused here

protected:
    struct Voice {
        VoiceId id = 0;
        int channel = -1;  // the backend's slot
        std::shared_ptr<AudioClip> clip;
        bool loop = false;
        float volume = 1;
        bool started = false;       // Play was called and the sound has not stopped or ended
        bool userPaused = false;    // by Pause
        bool systemPaused = false;  // by the background
        double segmentStart = 0;    // clock when the sound last ran on
        double played = 0;          // seconds heard before segmentStart
        bool paused() const { return userPaused || systemPaused; }
    };

    // Seconds on this mixer's clock.
    virtual double Now() const = 0;
    // Reads a sound file's bytes into a clip this mixer can play; none (logged) when it cannot.
    virtual std::shared_ptr<AudioClip> Decode(const std::string& name, const std::string& bytes,
                                              const std::filesystem::path& file) = 0;
    // The sound itself. Start plays voice.clip from its beginning with voice.loop and voice.volume.
    virtual void BackendStart(Voice& voice) = 0;
    virtual void BackendStop(Voice& voice) = 0;
    virtual void BackendPause(Voice& voice) = 0;
    virtual void BackendResume(Voice& voice) = 0;
    virtual void BackendVolume(Voice& voice) = 0;
    virtual void BackendRelease(Voice& /*voice*/) {}
    // Whether a started, unpaused one-shot sound has run to its end.
    virtual bool BackendEnded(const Voice& voice) const;

    double Elapsed(const Voice& v) const;  // seconds heard since Play, pauses left out
    const std::vector<Voice>& voices() const { return mVoices; }

private:
    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;
    bool Ended(const Voice& v) const;
    void Halt(Voice& v);
    void ApplyPause(Voice& v, bool wasPaused);

    std::vector<Voice> mVoices;
    VoiceId mNextVoice = 0;
    bool mBackground = false;
    std::map<std::string, std::weak_ptr<AudioClip>> mClips;  // by file
    std::set<std::string> mUnreadable;
};

}  // namespace Quorvane::Engine
