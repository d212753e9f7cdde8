/*
 * Plays one clip for a game object through a voice held in the mixer. The voice is made on the
 * first Play and then reused, with mVoiceMixer recording which mixer it belongs to. The other
 * playback calls reach the voice while Mixer still returns that mixer, and otherwise do nothing or
 * report silence.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioClip.h"
#include "platform/base/Log.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(AudioSource);

void AudioSource::Serialize(Archive& a) {
    std::string path = mClip ? mClip->name() : "";
    a.Field("clip", path);
    a.Field("loop", mLoop);
    a.Field("volume", mVolume);
    a.Field("playOnAwake", mPlayOnAwake);
    if (a.IsReading()) {
        mVolume = std::clamp(mVolume, 0.f, 1.f);
        // Without a "clip" field the current clip stays, while an empty path clears it.
        if (a.Has("clip")) {
            mClip = path.empty() ? nullptr : AudioClip::Load(path);
            if (!path.empty() && !mClip)
                Log::Warning("Audio clip \"" + path + "\" of \"" + gameObject().name() + "\" is missing");
        }
        return;
    }
    // The dump shows what is sounding.
    bool playing = isPlaying();
    float at = time();
    a.Field("isPlaying", playing);
    a.Field("time", at);
}

// Prefers the voice's own mixer while it exists, so a change of the current mixer does not strand
// a running sound.
AudioMixer* AudioSource::Mixer() const {
    if (mVoice && AudioMixer::Exists(mVoiceMixer)) return mVoiceMixer;
    return AudioMixer::Current();
}

AudioMixer::VoiceId AudioSource::Voice() {
    AudioMixer* m = Mixer();
    if (!m) return 0;
    // An id belongs to the mixer that made it, so another mixer calls for a new voice.
    if (!mVoice || m != mVoiceMixer) {
        mVoice = m->CreateVoice();
        mVoiceMixer = m;
    }
    return mVoice;
}

void AudioSource::clip(std::shared_ptr<AudioClip> c) {
    // Setting the same clip again returns before Stop, so playback goes on.
    if (c == mClip) return;
    Stop();
    mClip = std::move(c);
}

void AudioSource::volume(float v) {
    mVolume = std::clamp(v, 0.f, 1.f);
    if (AudioMixer* m = Mixer(); m && mVoice && m == mVoiceMixer) m->SetVolume(mVoice, mVolume);
}

void AudioSource::Play() {
    if (auto id = Voice()) mVoiceMixer->Play(id, mClip, mLoop, mVolume);
}

void AudioSource::Stop() {
    if (AudioMixer* m = Mixer(); m && mVoice && m == mVoiceMixer) m->Stop(mVoice);
}

void AudioSource::Pause() {
    if (AudioMixer* m = Mixer(); m && mVoice && m == mVoiceMixer) m->Pause(mVoice);
}

void AudioSource::UnPause() {
    if (AudioMixer* m = Mixer(); m && mVoice && m == mVoiceMixer) m->Resume(mVoice);
}

bool AudioSource::isPlaying() const {
    AudioMixer* m = Mixer();
    return m && mVoice && m == mVoiceMixer && m->IsPlaying(mVoice);
}

bool AudioSource::isPaused() const {
    AudioMixer* m = Mixer();
    return m && mVoice && m == mVoiceMixer && m->IsPaused(mVoice);
}

float AudioSource::time() const {
    AudioMixer* m = Mixer();
    return m && mVoice && m == mVoiceMixer ? static_cast<float>(m->Position(mVoice)) : 0.f;
}

void AudioSource::OnEnable() {
    if (mPlayOnAwake && mClip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    // The mixer may be gone before this source, so Exists is asked before the pointer is used.
    if (AudioMixer::Exists(mVoiceMixer) && mVoice) mVoiceMixer->DestroyVoice(mVoice);
    mVoice = 0;
    mVoiceMixer = nullptr;
}

}  // namespace Quorvane::Engine
