#pragma once
// The mixer of headless runs and tests, and of windows without a sound device: it plays nothing
// but keeps every voice's position in the engine's unscaled frame time, so sounds run on while the
// game's time scale is 0, stop at their clip's end, and loops wrap, just as they would be heard.
#include "platform/audio/AudioMixer.h"

namespace Quorvane::Engine {

class AudioMixerNull : public AudioMixer {
public:
    bool audible() const override { return false; }
    // Moves the clock on; the engine does this each frame by the frame's unscaled time.
    void Advance(double seconds);
    void BeginFrame() override;

protected:
    double Now() const override { return mClock; }
    std::shared_ptr<AudioClip> Decode(const std::string& name, const std::string& bytes,
                                      const std::filesystem::path& file) override;
    void BackendStart(Voice&) override {}
    void BackendStop(Voice&) override {}
    void BackendPause(Voice&) override {}
    void BackendResume(Voice&) override {}
    void BackendVolume(Voice&) override {}

private:
    double mClock = 0;
};

}  // namespace Quorvane::Engine
