#pragma once
// An audio player on a game object: one clip, a loop flag, a volume and a play-on-create flag.
// Each player has a voice of its own in the mixer, so playing it again restarts it instead of
// layering a second copy, while different players sound together.
#include <memory>
#include <string>

#include "platform/audio/AudioMixer.h"
#include "platform/scene/Component.h"

namespace Quorvane::Engine {

class AudioClip;

class AudioSource : public Behaviour {
public:
    // Scene fields: "clip" (a path such as "Audio/coins"), "loop", "volume" (0..1), "playOnAwake".
    void Serialize(Archive& a) override;

    const std::shared_ptr<AudioClip>& clip() const { return mClip; }
    void clip(std::shared_ptr<AudioClip> c);  // stops what is playing
    bool loop() const { return mLoop; }
    void loop(bool on) { mLoop = on; }  // applies from the next Play
    float volume() const { return mVolume; }
    void volume(float v);  // 0..1, heard at once
    bool playOnAwake() const { return mPlayOnAwake; }
    void playOnAwake(bool on) { mPlayOnAwake = on; }

    // From the beginning, also when already playing or paused. Silent without a clip.
    void Play();
    void Stop();
    void Pause();
    void UnPause();  // on from where Pause left it

    bool isPlaying() const;  // false while paused
    bool isPaused() const;
    float time() const;  // seconds into the clip

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    AudioMixer* Mixer() const;
    AudioMixer::VoiceId Voice();

    std::shared_ptr<AudioClip> mClip;
    bool mLoop = false;
    float mVolume = 1;
    bool mPlayOnAwake = true;
    AudioMixer::VoiceId mVoice = 0;
    AudioMixer* mVoiceMixer = nullptr;  // the mixer that owns mVoice
};

}  // namespace Quorvane::Engine
