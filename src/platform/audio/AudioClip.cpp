/*
 * Works out the rate, channel count and length of WAV and Ogg sounds from the structure of their
 * bytes, without decoding samples, and makes clips from the result. ReadInfo picks a parser, and
 * FromHeaders turns what it returns into a clip or a log line. Load leaves the work to the current
 * mixer if there is one. Otherwise it goes through a cache and a set of failed files that the
 * whole process shares under one mutex.
 */
#include "platform/audio/AudioClip.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform/audio/AudioMixer.h"
#include "platform/base/Log.h"
#include "platform/base/Resources.h"

namespace Quorvane::Engine {
namespace {

// Reads little-endian whatever the host's byte order: bytes 0x80 0xBB give 0xBB80, 48000. The
// casts to uint8_t keep a byte above 0x7F from being sign-extended into the high bits. These
// readers check no bounds, so callers must first know that the bytes are there.
uint16_t U16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16; }
uint64_t U64(const std::string& b, size_t at) { return U32(b, at) | static_cast<uint64_t>(U32(b, at + 4)) << 32; }

std::optional<AudioClip::Info> Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return std::nullopt;
}

// Walks the chunks that follow the 12-byte RIFF header and stops once both format and data are
// known, so a "fact" chunk counts only if it comes before that point.
std::optional<AudioClip::Info> ReadWav(const std::string& b, std::string* error) {
    if (b.size() < 12 || b.compare(8, 4, "WAVE") != 0) return Fail(error, "not a WAVE file");
    bool haveFmt = false, haveData = false, haveFact = false;
    uint16_t format = 0, channels = 0, blockAlign = 0;
    uint32_t rate = 0, factFrames = 0;
    uint64_t dataBytes = 0;
    std::string problem;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        std::string id = b.substr(at, 4);
        uint64_t size = U32(b, at + 4);
        size_t body = at + 8;
        // Cannot wrap below zero, because the loop condition guarantees that the 8-byte chunk
        // header fits.
        uint64_t available = b.size() - body;
        if (id == "fmt ") {
            if (size < 16 || available < 16) return Fail(error, "the format chunk is too short");
            format = U16(b, body);
            channels = U16(b, body + 2);
            rate = U32(b, body + 4);
            blockAlign = U16(b, body + 12);
            // The extensible form names the real encoding in the first two bytes of its sub-format.
            if (format == 0xFFFE && size >= 40 && available >= 26) format = U16(b, body + 24);
            haveFmt = true;
        } else if (id == "fact" && size >= 4 && available >= 4) {
            factFrames = U32(b, body);
            haveFact = true;
        } else if (id == "data") {
            // A file cut short (or written while streaming, with no size) holds what is there.
            dataBytes = std::min(size, available);
            haveData = true;
            if (size > available && size != 0 && size != 0xFFFFFFFFu)
                problem = "its header says " + std::to_string(size) + " bytes of sound, the file holds " +
                          std::to_string(available) + "; what is there plays";
        }
        if (haveFmt && haveData) break;
        // Chunks are padded to an even size, so one of 5 bytes takes up 6. The 64-bit sum cannot
        // overflow, and the clamp keeps the position inside the buffer when a size is too large.
        at = body + static_cast<size_t>(std::min<uint64_t>(size + (size & 1), available));
        if (size + (size & 1) > available) break;
    }
    if (!haveFmt) return Fail(error, "no format chunk");
    if (!haveData) return Fail(error, "no data chunk");
    // Besides refusing a useless header, this keeps the division by blockAlign below from dividing
    // by zero.
    if (channels == 0 || rate == 0 || blockAlign == 0)
        return Fail(error, "the format chunk gives no channels, rate or block size");
    AudioClip::Info info;
    info.frequency = static_cast<int>(rate);
    info.channels = channels;
    info.problem = problem;
    switch (format) {
        case 1:  // PCM
        case 3:  // IEEE float
        case 6:  // A-law
        case 7:  // mu-law
            // In these encodings a block is one sample frame: 176400 bytes of 16-bit stereo, 4
            // bytes a block, are 44100 frames.
            info.frames = static_cast<long long>(dataBytes / blockAlign);
            break;
        default:
            // Compressed encodings (ADPCM and the like) say their length in a "fact" chunk.
            if (!haveFact) return Fail(error, "encoding " + std::to_string(format) + " without a length");
            info.frames = factFrames;
    }
    return info;
}

std::optional<AudioClip::Info> ReadOgg(const std::string& b, std::string* error) {
    // Walk the pages of the first logical stream: its first packet names the codec and rate, the
    // granule position of its last page counts the sample frames.
    size_t at = 0;
    bool first = true;
    uint32_t serial = 0;
    uint64_t granule = 0;
    bool haveGranule = false;
    AudioClip::Info info;
    long long preskip = 0;
    while (at + 27 <= b.size() && b.compare(at, 4, "OggS") == 0) {
        size_t segments = static_cast<uint8_t>(b[at + 26]);
        if (at + 27 + segments > b.size()) break;
        size_t bodyBytes = 0;
        // The segment table holds one length byte per segment, and their sum is the page body:
        // entries 255, 255 and 10 make 520 bytes.
        for (size_t i = 0; i < segments; ++i) bodyBytes += static_cast<uint8_t>(b[at + 27 + i]);
        size_t body = at + 27 + segments;
        uint32_t pageSerial = U32(b, at + 14);
        uint64_t pageGranule = U64(b, at + 6);
        if (first) {
            // Fixes the stream to follow; pages with another serial are stepped over and do not
            // affect the length.
            serial = pageSerial;
            first = false;
            if (body + bodyBytes > b.size()) return Fail(error, "the first page is cut short");
            std::string head = b.substr(body, bodyBytes);
            // The size check covers the furthest read, the four rate bytes at 12 to 15.
            if (head.size() >= 16 && head[0] == 1 && head.compare(1, 6, "vorbis") == 0) {
                info.channels = static_cast<uint8_t>(head[11]);
                info.frequency = static_cast<int>(U32(head, 12));
            } else if (head.size() >= 19 && head.compare(0, 8, "OpusHead") == 0) {
                info.channels = static_cast<uint8_t>(head[9]);
                // Sample frames that an Opus decoder drops at the start; the granule position
                // counts them, so they are taken off at the end.
                preskip = U16(head, 10);
                info.frequency = 48000;  // Opus always decodes at 48 kHz; the header's rate is informative
            } else {
                return Fail(error, "an Ogg stream of a codec other than Vorbis or Opus");
            }
        } else if (pageSerial == serial && pageGranule != ~uint64_t{0}) {
            // Each later page overwrites this, so the last one wins. A granule of all ones marks a
            // page on which no packet ends, and is skipped.
            granule = pageGranule;
            haveGranule = true;
        }
        // May land past the end when the last page is cut short; the loop condition then ends the
        // walk, with that page's granule already counted.
        at = body + bodyBytes;
    }
    if (first) return Fail(error, "no Ogg page");
    if (info.channels == 0 || info.frequency <= 0) return Fail(error, "the stream header gives no channels or rate");
    if (!haveGranule) return Fail(error, "no audio pages");
    // An Opus stream ending at granule 48312 with a preskip of 312 has 48000 frames, one second. A
    // granule smaller than the preskip gives 0 rather than a negative length.
    info.frames = std::max(0LL, static_cast<long long>(granule) - preskip);
    return info;
}

// Guards both HeaderCache and Unreadable; hold it for as long as a reference to either is in use.
std::mutex& CacheMutex() {
    static std::mutex m;
    return m;
}
// Weak pointers, so the cache does not keep a clip alive; an expired entry is overwritten by the
// next successful load.
std::map<std::string, std::weak_ptr<AudioClip>>& HeaderCache() {
    static std::map<std::string, std::weak_ptr<AudioClip>> cache;
    return cache;
}
// Nothing is taken out again, so a file that failed once is not read again by this path while the
// process runs.
std::set<std::string>& Unreadable() {
    static std::set<std::string> files;
    return files;
}

}  // namespace

AudioClip::AudioClip(std::string name, double lengthSeconds, int frequency, int channels, std::shared_ptr<void> data,
                     const void* decoder)
    : mName(std::move(name)),
      mLength(lengthSeconds < 0 ? 0 : lengthSeconds),
      mFrequency(frequency),
      mChannels(channels),
      mData(std::move(data)),
      mDecoder(decoder) {}

const std::vector<std::string>& AudioClip::Endings() {
    static const std::vector<std::string> endings{".wav", ".ogg"};
    return endings;
}

// Goes by the first four bytes, not the file's ending, so Ogg data in a file named .wav still
// reads. On success `error` is left untouched.
std::optional<AudioClip::Info> AudioClip::ReadInfo(const std::string& bytes, std::string* error) {
    if (bytes.size() >= 4 && bytes.compare(0, 4, "RIFF") == 0) return ReadWav(bytes, error);
    if (bytes.size() >= 4 && bytes.compare(0, 4, "OggS") == 0) return ReadOgg(bytes, error);
    return Fail(error, "neither WAV nor Ogg");
}

std::shared_ptr<AudioClip> AudioClip::FromHeaders(const std::string& name, const std::string& bytes,
                                                  const std::filesystem::path& file) {
    std::string why;
    auto info = ReadInfo(bytes, &why);
    // Only a missing result is fatal; a `problem` is logged as a warning and the clip is made
    // anyway.
    if (!info) {
        Log::Error("Audio clip " + file.string() + " could not be read: " + why);
        return nullptr;
    }
    if (!info->problem.empty()) Log::Warning("Audio clip " + file.string() + ": " + info->problem);
    return std::make_shared<AudioClip>(name, info->length(), info->frequency, info->channels);
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
    // Returns before the lock is taken, since a mixer has its own cache and its clips carry data
    // that only it can play.
    if (auto* mixer = AudioMixer::Current()) return mixer->LoadClip(path);
    // No mixer (no engine running): the clip is known by its headers, so lengths still read.
    auto file = Resources::Find(path, Endings());
    if (!file) return nullptr;
    // Held through the read as well, so two threads asking for the same file get one clip instead
    // of parsing it twice.
    std::lock_guard lock(CacheMutex());
    auto& cache = HeaderCache();
    // Keyed by the file found, not the path asked for; the clip keeps the name it was first loaded
    // under.
    const std::string key = file->string();
    if (auto it = cache.find(key); it != cache.end())
        if (auto clip = it->second.lock()) return clip;
    // A broken file is reported once; callers that retry on every play get none quietly.
    if (Unreadable().count(key)) return nullptr;
    auto bytes = Resources::ReadFile(*file);
    std::shared_ptr<AudioClip> clip;
    if (!bytes)
        Log::Error("Audio clip " + key + " could not be read");
    else
        clip = FromHeaders(path, *bytes, *file);
    if (clip)
        cache[key] = clip;
    else
        Unreadable().insert(key);
    return clip;
}

}  // namespace Quorvane::Engine
