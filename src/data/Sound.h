#pragma once
// One sound of the game: its clip, type (the group random choices are made in), loop flag and
// volume. Play and Stop go to the sound manager through the two handlers below, which the sound
// manager installs when it comes up; until then they log a warning and do nothing.
#include <functional>
#include <memory>
#include <string>

#include "data/Record.h"
#include "platform/audio/AudioClip.h"

namespace Quorvane {

class Sound : public Record<Sound> {
public:
    static constexpr const char* kJson = "sounds";
    std::string Json() const override { return kJson; }

    std::string Type() const;  // "type"; empty when missing
    bool Loop() const;         // "loop", false when missing
    float Volume() const;      // "volume", default 1
    // The clip named by "clip" (a full resource path such as "Audio/coins"), loaded on the first
    // read and kept by this record; a failed load is tried again at the next read.
    std::shared_ptr<Engine::AudioClip> Clip() const;
    float Duration() const;  // the clip's length in seconds, 0 without a clip

    using Record<Sound>::RandKey;
    // For sounds the argument is a sound type: a random key among the sounds of that type, or the
    // empty text (with a warning) when there is none.
    std::string RandKey(const std::string& type) override;

    void Play(float volume) const;  // to the sound manager, with this record
    void Stop() const;              // to the sound manager, with this record's key

    // Installed by the sound manager.
    static inline std::function<void(const Sound& sound, float volume)> PlayHandler;
    static inline std::function<void(const std::string& key)> StopHandler;

private:
    mutable std::shared_ptr<Engine::AudioClip> _clip;
};

}  // namespace Quorvane
