/*
 * Reads a sound's settings, loads its clip when first needed, picks sounds by type and passes Play
 * and Stop on to the installed handlers. Sound::Random with a type reaches the RandKey here
 * through the virtual call in the base. Duration goes through Clip, so asking for it may load the
 * file.
 */
#include "data/Sound.h"

#include <set>
#include <vector>

#include "core/EngineLife.h"
#include "data/Randomiser.h"
#include "platform/base/Log.h"
#include "platform/base/Resources.h"

namespace Quorvane {

namespace {
// A clip file that is not there, reported once per run: records are fetched anew at every play.
// (A file that is there but cannot be decoded is reported by the loader.)
void ReportMissingClip(const std::string& key, const std::string& path) {
    static std::set<std::string> reported;
    static std::uint64_t life = 0;
    // A new engine starts with an empty list, so clips still missing are reported again.
    if (life != EngineLife::Current()) {
        life = EngineLife::Current();
        reported.clear();
    }
    // The path is noted only when the file is not found. Two sounds sharing a missing clip give
    // one warning, under the key of the first.
    if (Engine::Resources::Find(path, Engine::AudioClip::Endings()) || !reported.insert(path).second) return;
    Engine::Log::Warning("Sound " + key + ": audio clip \"" + path + "\" is missing; it plays silent");
}
}  // namespace

std::string Sound::Type() const { return ReadText("type"); }
bool Sound::Loop() const { return ReadBool("loop"); }
float Sound::Volume() const { return ReadFloat("volume", 1.f); }

std::shared_ptr<Engine::AudioClip> Sound::Clip() const {
    // Only a loaded clip ends the search here; after a failure _clip stays null and the next call
    // loads again.
    if (_clip) return _clip;
    const auto& clip = Member("clip");
    if (clip != nullptr) {
        _clip = Engine::AudioClip::Load(clip.Text());
        if (!_clip) ReportMissingClip(Key().value_or(AskedKey()), clip.Text());
    }
    return _clip;
}

float Sound::Duration() const {
    auto clip = Clip();
    return clip ? clip->length() : 0.f;
}

std::string Sound::RandKey(const std::string& type) {
    std::vector<std::string> keys;
    for (const auto& [key, record] : Records().Collection()) {
        if (!record) continue;
        // A sound without a type matches nothing, not even an empty type asked for.
        const auto& t = (*record)["type"];
        if (t != nullptr && t.Text() == type) keys.push_back(key);
    }
    if (keys.empty()) {
        Engine::Log::Warning("No Sound of type " + type);
        return {};
    }
    // With incl false the draw stays below the size: three keys give index 0, 1 or 2.
    return keys[static_cast<std::size_t>(Randomiser::GenerateRandomNumber(static_cast<int>(keys.size()), false))];
}

void Sound::Play(float volume) const {
    // Calling an empty std::function would throw, hence the test.
    if (PlayHandler)
        PlayHandler(*this, volume);
    else
        Engine::Log::Warning("Sound \"" + Key().value_or("") + "\" not played: no sound manager is running");
}

void Sound::Stop() const {
    if (StopHandler)
        StopHandler(Key().value_or(""));
    else
        Engine::Log::Warning("Sound \"" + Key().value_or("") + "\" not stopped: no sound manager is running");
}

}  // namespace Quorvane
