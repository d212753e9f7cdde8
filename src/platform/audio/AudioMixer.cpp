/*
 * Keeps the voices, their playing time and their pause states, and drives a backend through its
 * hooks. Heard time is calculated: `played` sums the finished stretches, and the running one is
 * Now() minus `segmentStart`. Play, Halt and ApplyPause change that bookkeeping together with the
 * matching hook call, so a new operation should go through them. The code here also picks the
 * backend at startup and tracks which mixers exist.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixerNull.h"
#include "platform/audio/AudioMixerSdl.h"
#include "platform/base/Log.h"
#include "platform/base/Resources.h"

namespace Quorvane::Engine {
namespace {
// In order of construction. The constructor adds and the destructor removes, so when the newest
// mixer goes, the one made before it is current again.
std::vector<AudioMixer*>& Live() {
    static std::vector<AudioMixer*> live;
    return live;
}
}  // namespace

// A window gets real sound when a device opens; headless runs, and machines without a sound
// card, keep time with the null mixer.
QV_REGISTER_SYSTEM(60, [](const EngineOptions& options) -> std::unique_ptr<EngineSystem> {
    if (!options.headless)
        if (auto sdl = AudioMixerSdl::Open()) return sdl;
    return std::make_unique<AudioMixerNull>();
});

AudioMixer::AudioMixer() { Live().push_back(this); }

AudioMixer::~AudioMixer() { std::erase(Live(), this); }

AudioMixer* AudioMixer::Current() { return Live().empty() ? nullptr : Live().back(); }

// Compares addresses without dereferencing `mixer`, so a pointer to a destroyed mixer may be
// passed.
bool AudioMixer::Exists(const AudioMixer* mixer) {
    return mixer && std::find(Live().begin(), Live().end(), mixer) != Live().end();
}

// The cache belongs to this mixer because decoded data does. It is used without a lock, so calls
// must not overlap.
std::shared_ptr<AudioClip> AudioMixer::LoadClip(const std::string& path) {
    auto file = Resources::Find(path, AudioClip::Endings());
    if (!file) return nullptr;
    const std::string key = file->string();
    if (auto it = mClips.find(key); it != mClips.end())
        if (auto clip = it->second.lock()) return clip;
    // A broken file is reported once; callers that retry on every play get none quietly.
    if (mUnreadable.count(key)) return nullptr;
    auto bytes = Resources::ReadFile(*file);
    std::shared_ptr<AudioClip> clip;
    if (!bytes)
        Log::Error("Audio clip " + key + " could not be read");
    else
        clip = Decode(path, *bytes, *file);
    if (clip)
        mClips[key] = clip;
    else
        mUnreadable.insert(key);
    return clip;
}

// Ids start at 1, which leaves 0 for none, and count up, so an old id does not come to mean a
// newer voice.
AudioMixer::VoiceId AudioMixer::CreateVoice() {
    Voice v;
    v.id = ++mNextVoice;
    mVoices.push_back(std::move(v));
    return mNextVoice;
}

void AudioMixer::DestroyVoice(VoiceId id) {
    auto it = std::find_if(mVoices.begin(), mVoices.end(), [id](const Voice& v) { return v.id == id; });
    if (it == mVoices.end()) return;
    // Stop first, then release: the backend still needs the voice's channel to silence it.
    Halt(*it);
    BackendRelease(*it);
    mVoices.erase(it);
}

// The pointer goes into mVoices and is good only until a voice is created or destroyed.
AudioMixer::Voice* AudioMixer::Find(VoiceId id) {
    for (auto& v : mVoices)
        if (v.id == id) return &v;
    return nullptr;
}
const AudioMixer::Voice* AudioMixer::Find(VoiceId id) const {
    for (auto& v : mVoices)
        if (v.id == id) return &v;
    return nullptr;
}

// With 2 s already played and a stretch begun at clock 10, clock 11.5 gives 3.5 s. A loop's time
// is not wrapped here.
double AudioMixer::Elapsed(const Voice& v) const {
    if (!v.started) return 0;
    return v.played + (v.paused() ? 0.0 : std::max(0.0, Now() - v.segmentStart));
}

bool AudioMixer::BackendEnded(const Voice& v) const { return v.clip && Elapsed(v) >= v.clip->lengthAsDouble(); }

// The order matters: a backend may read v.clip without a check, and a started voice is sure to
// have one.
bool AudioMixer::Ended(const Voice& v) const { return v.started && !v.loop && !v.paused() && BackendEnded(v); }

// Clip, loop and volume stay, so the voice goes on holding its clip until the next Play or its
// destruction.
void AudioMixer::Halt(Voice& v) {
    if (v.started) BackendStop(v);
    v.started = false;
    v.userPaused = v.systemPaused = false;
    v.played = 0;
}

void AudioMixer::Play(VoiceId id, std::shared_ptr<AudioClip> clip, bool loop, float volume) {
    Voice* v = Find(id);
    if (!v) return;
    Halt(*v);  // one voice never overlaps itself: a replay starts over
    v->clip = std::move(clip);
    v->loop = loop;
    v->volume = std::clamp(volume, 0.f, 1.f);
    if (!v->clip) return;
    v->started = true;
    v->segmentStart = Now();
    BackendStart(*v);
    // Started while the app is in the background: it waits, paused, for the foreground.
    if (mBackground) {
        // Set directly, as no time has been heard yet; ApplyPause restarts the stretch in the
        // foreground, so the wait is not counted.
        v->systemPaused = true;
        BackendPause(*v);
    }
}

void AudioMixer::Stop(VoiceId id) {
    if (Voice* v = Find(id)) Halt(*v);
}

// Call after changing a flag, with paused() as it was before. Only a change of the combined state
// reaches the backend: a voice paused by both game and background resumes when the second flag
// clears.
void AudioMixer::ApplyPause(Voice& v, bool wasPaused) {
    if (wasPaused == v.paused()) return;
    if (v.paused()) {
        v.played += std::max(0.0, Now() - v.segmentStart);
        BackendPause(v);
    } else {
        v.segmentStart = Now();
        BackendResume(v);
    }
}

void AudioMixer::Pause(VoiceId id) {
    Voice* v = Find(id);
    // A finished voice must not be paused, or Ended would turn false and BeginFrame would no
    // longer stop it.
    if (!v || !v->started || Ended(*v)) return;
    bool was = v->paused();
    v->userPaused = true;
    ApplyPause(*v, was);
}

void AudioMixer::Resume(VoiceId id) {
    Voice* v = Find(id);
    if (!v || !v->started) return;
    bool was = v->paused();
    // In the background systemPaused still holds the voice, so it sounds only on return.
    v->userPaused = false;
    ApplyPause(*v, was);
}

void AudioMixer::SetVolume(VoiceId id, float volume) {
    Voice* v = Find(id);
    if (!v) return;
    v->volume = std::clamp(volume, 0.f, 1.f);
    if (v->started) BackendVolume(*v);
}

bool AudioMixer::IsPlaying(VoiceId id) const {
    const Voice* v = Find(id);
    return v && v->started && !v->paused() && !Ended(*v);
}

bool AudioMixer::IsPaused(VoiceId id) const {
    const Voice* v = Find(id);
    return v && v->started && v->paused();
}

double AudioMixer::Position(VoiceId id) const {
    const Voice* v = Find(id);
    if (!v || !v->started || !v->clip || Ended(*v)) return 0;
    double length = v->clip->lengthAsDouble();
    double t = Elapsed(*v);
    // A zero length would make fmod return NaN.
    if (length <= 0) return 0;
    // A 4 s loop heard for 9.5 s is at 1.5 s. A one-shot is capped, as the device may finish
    // slightly after the clock.
    return v->loop ? std::fmod(t, length) : std::min(t, length);
}

int AudioMixer::SoundingVoices() const {
    int n = 0;
    for (auto& v : mVoices)
        if (v.started && !v.paused() && !Ended(v)) ++n;
    return n;
}

int AudioMixer::VoiceCount() const { return static_cast<int>(mVoices.size()); }

void AudioMixer::BeginFrame() {
    for (auto& v : mVoices)
        if (Ended(v)) Halt(v);
}

void AudioMixer::Paused(bool paused) {
    if (paused == mBackground) return;
    mBackground = paused;
    for (auto& v : mVoices) {
        if (!v.started) continue;
        bool was = v.paused();
        if (paused) {
            // Only sounds that are heard now; those the game paused itself stay paused afterwards.
            if (!v.userPaused && !Ended(v)) v.systemPaused = true;
        } else {
            // Cleared on each started voice; one the game paused stays paused through userPaused,
            // so ApplyPause sees no change.
            v.systemPaused = false;
        }
        ApplyPause(v, was);
    }
}

}  // namespace Quorvane::Engine
