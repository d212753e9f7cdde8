#pragma once
// Plays the game's named sounds, one audio player per sound on the manager's own object, which
// survives scene loads so a looping sound carries on across scenes. Muting keeps everything
// running at volume 0 and is stored with the player's progress.
#include <map>
#include <string>

#include "core/Singleton.h"
#include "data/Sound.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Object.h"

namespace Quorvane {

class SoundManager : public Singleton<SoundManager> {
public:
    // Plays the sound on its player, made on first use; playing it again restarts it. The volume
    // argument is not applied: a sound always plays at its record's volume (or 0 while muted).
    static void Play(const Sound& sfx, float volume);
    // Stops and removes the sound's player; a later Play makes a fresh one.
    static void Stop(const std::string& index);
    static void StopAll();
    static void PauseAll();
    static void ResumeAll();
    // Sets every player's volume and stores and saves the flag, only when the state changes.
    static void Mute(bool mute);
    static bool IsMuted();

    // Points Sound::Play and Sound::Stop at the facades above.
    static void InstallSoundHooks();
    void Awake() override;

    // Sound key -> its player, for every sound played and not stopped since.
    std::map<std::string, Engine::Ref<Engine::AudioSource>> Players;

private:
    void _play(const Sound& sfx, float volume);
    void _stop(const std::string& key);
    void _stopAll();
    void _pauseAll();
    void _resumeAll();
    void _mute(bool mute);
    void _setVolume();
    float _getRealVolume(const Sound& sfx) const;

    bool mIsMuted = false;
};

}  // namespace Quorvane
