#pragma once
// A sound loaded from the resource folder (WAV or OGG under "Audio/"), by path without extension.
// The running mixer decodes it into whatever it plays; a clip always knows its length, even when
// nothing can play it (headless runs read the file's headers).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quorvane::Engine {

class AudioClip {
public:
    // The format a file declares, read from its headers without decoding.
    struct Info {
        int frequency = 0;  // sample frames per second
        int channels = 0;
        long long frames = 0;  // sample frames in the whole sound
        std::string problem;   // what is wrong with a file that still plays (a header that lies)
        double length() const { return frequency > 0 ? static_cast<double>(frames) / frequency : 0.0; }
    };

    // `data` is what `decoder` (a mixer) made of the file and alone knows how to play.
    AudioClip(std::string name, double lengthSeconds, int frequency, int channels, std::shared_ptr<void> data = {},
              const void* decoder = nullptr);

    // "Audio/coins" finds Audio/coins.wav or Audio/coins.ogg. None when there is no such file, or
    // (with an error line naming the file) when it cannot be read. The same path gives the same
    // clip while anyone holds it.
    static std::shared_ptr<AudioClip> Load(const std::string& path);

    // The file endings a clip may have, in the order they are tried.
    static const std::vector<std::string>& Endings();

    // Format and length of WAV (PCM, float, A-law, mu-law, or any with a "fact" chunk) or Ogg
    // (Vorbis, Opus) bytes. None, with the reason in `error`, for anything else or a broken file.
    static std::optional<Info> ReadInfo(const std::string& bytes, std::string* error = nullptr);
    // A clip known by its headers only, for mixers that play nothing. None, with an error line
    // naming `file`, when the headers cannot be read.
    static std::shared_ptr<AudioClip> FromHeaders(const std::string& name, const std::string& bytes,
                                                  const std::filesystem::path& file);

    const std::string& name() const { return mName; }
    float length() const { return static_cast<float>(mLength); }
    double lengthAsDouble() const { return mLength; }
    int frequency() const { return mFrequency; }
    int channels() const { return mChannels; }
    long long samples() const { return static_cast<long long>(mLength * mFrequency + 0.5); }

    // What the mixer that decoded the clip plays (none for a clip known by its headers only).
    const std::shared_ptr<void>& data() const { return mData; }
    const void* decoder() const { return mDecoder; }

private:
    std::string mName;
    double mLength;
    int mFrequency, mChannels;
    std::shared_ptr<void> mData;
    const void* mDecoder;
};

}  // namespace Quorvane::Engine
