#include "services/SoundManager.h"

#include "platform/base/Log.h"
#include "platform/scene/Registry.h"
#include "services/Storage.h"

namespace Quorvane {

using Engine::AudioSource;

QV_REGISTER_COMPONENT(SoundManager);

// Sound records reach the manager from the start, so a sound played before anything else has
// touched the manager still brings it up, as the facade does. Each new manager installs them
// again, in case something replaced them meanwhile.
void SoundManager::InstallSoundHooks() {
    Sound::PlayHandler = [](const Sound& sound, float volume) { Play(sound, volume); };
    Sound::StopHandler = [](const std::string& key) { Stop(key); };
}

namespace {
const bool kSoundHooks = (SoundManager::InstallSoundHooks(), true);
}  // namespace

void SoundManager::Awake() { InstallSoundHooks(); }

void SoundManager::Play(const Sound& sfx, float volume) {
    if (auto* m = Instance()) m->_play(sfx, volume);
}
void SoundManager::Stop(const std::string& index) {
    if (auto* m = Instance()) m->_stop(index);
}
void SoundManager::StopAll() {
    if (auto* m = Instance()) m->_stopAll();
}
void SoundManager::PauseAll() {
    if (auto* m = Instance()) m->_pauseAll();
}
void SoundManager::ResumeAll() {
    if (auto* m = Instance()) m->_resumeAll();
}
void SoundManager::Mute(bool mute) {
    if (auto* m = Instance()) m->_mute(mute);
}
bool SoundManager::IsMuted() {
    auto* m = Instance();
    return m && m->mIsMuted;
}

void SoundManager::_play(const Sound& sfx, float /*volume*/) {
    // A record asked for by a name the sounds data lacks has no data: nothing to play.
    if (!sfx.Key() || !sfx.HasData()) {
        Engine::Log::Warning("Sound \"" + sfx.AskedKey() + "\" is not in the sounds data; not played");
        return;
    }
    const std::string& key = *sfx.Key();
    auto it = Players.find(key);
    if (it == Players.end() || !it->second) {
        AudioSource* player = gameObject().AddComponent<AudioSource>();
        player->playOnAwake(false);
        player->clip(sfx.Clip());
        player->loop(sfx.Loop());
        player->volume(_getRealVolume(sfx));
        it = Players.insert_or_assign(key, Engine::Ref<AudioSource>(player)).first;
    }
    it->second->Play();
}

void SoundManager::_stop(const std::string& key) {
    auto it = Players.find(key);
    if (it == Players.end()) return;
    if (AudioSource* player = it->second.get()) {
        player->Stop();
        Engine::Destroy(player);
    }
    Players.erase(it);
}

void SoundManager::_stopAll() {
    for (auto& [key, ref] : Players) {
        if (AudioSource* player = ref.get()) {
            player->Stop();
            Engine::Destroy(player);
        }
    }
    Players.clear();
}

void SoundManager::_pauseAll() {
    for (auto& [key, ref] : Players)
        if (ref) ref->Pause();
}

void SoundManager::_resumeAll() {
    for (auto& [key, ref] : Players)
        if (ref) ref->UnPause();
}

void SoundManager::_mute(bool mute) {
    if (mute == mIsMuted) return;
    mIsMuted = mute;
    _setVolume();
    Storage& store = Storage::Instance();
    store.Mute(mute);
    store.Save();
}

void SoundManager::_setVolume() {
    for (auto& [key, ref] : Players)
        if (ref) ref->volume(_getRealVolume(Sound::Get(key)));
}

float SoundManager::_getRealVolume(const Sound& sfx) const { return mIsMuted ? 0.f : sfx.Volume(); }

}  // namespace Quorvane
