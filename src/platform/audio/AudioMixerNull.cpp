#include "platform/audio/AudioMixerNull.h"

#include "platform/audio/AudioClip.h"

namespace Quorvane::Engine {

void AudioMixerNull::Advance(double seconds) {
    if (seconds > 0) mClock += seconds;
}

void AudioMixerNull::BeginFrame() {
    // The frame's unscaled step is 0 while the app is in the background.
    if (EngineCore::HasCurrent()) Advance(EngineCore::Current().unscaledDeltaTime());
    AudioMixer::BeginFrame();
}

std::shared_ptr<AudioClip> AudioMixerNull::Decode(const std::string& name, const std::string& bytes,
                                                  const std::filesystem::path& file) {
    // Nothing is played, so the headers are all that is needed: the length, without a device.
    return AudioClip::FromHeaders(name, bytes, file);
}

}  // namespace Quorvane::Engine
