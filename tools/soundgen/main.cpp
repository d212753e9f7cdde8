// quorvane_soundgen: synthesises the Quorvane sound set (16-bit PCM mono WAV, 22050 Hz).
//
//   quorvane_soundgen OUTDIR             write every clip into OUTDIR and print the table
//   quorvane_soundgen --list OUTDIR      read the clips back from OUTDIR and print the table
//   quorvane_soundgen --only NAME OUTDIR write one clip
//
// The table gives each clip's length in seconds, peak and RMS level in dBFS, and for a loop the
// seam figure: the jump from the last sample to the first, compared with the sample-to-sample
// steps inside the clip.
//
// The loop is music, long enough that its size counts (the browser downloads it): it is kept as
// Ogg Vorbis, encoded by sox from the rendered samples. Ogg keeps the exact sample count, so the
// seam stays where it was rendered.
#include <spawn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "clips.h"

namespace soundgen {

std::vector<ClipDef> allClips() {
    return {
        {"throw1", "throw whoosh: quick, bright flick (0.26 s sweep)", false, [] { return renderThrow(1); }},
        {"throw2", "throw whoosh: medium swing, mid pitch", false, [] { return renderThrow(2); }},
        {"throw3", "throw whoosh: long, low, fluttering like a spinning fruit", false, [] { return renderThrow(3); }},
        {"throw4", "throw whoosh: airy, late swell", false, [] { return renderThrow(4); }},
        {"coins", "points: two bright metallic pings (C7, E7) with little clinks", false, renderCoins},
        {"magic", "fruit turns crazy: glittering pentatonic arpeggio, chorus, sparkles", false, renderMagic},
        {"thunder", "apple rain: crack with crackles, then a rolling rumble", false, renderThunder},
        {"explosion", "explosive banana: soft cartoon pop-boom with little debris pops", false, renderExplosion},
        {"yeah", "4-5 stars: small sung crowd \"yeah!\" over a rising chime", false, renderYeah},
        {"fail", "round failed: gentle descending muted-horn \"wah, wah, waaah\"", false, renderFail},
        {"success", "round complete: happy C major arpeggio into a soft chord", false, renderSuccess},
        {"perfect", "new rank: brass fanfare with timpani, shimmer and bells", false, renderPerfect},
        {"soundloop", "background loop: calm pads, bass and plucked melody, D major pentatonic, 64 BPM", true,
         renderSoundLoop},
    };
}

}  // namespace soundgen

namespace {

using soundgen::Buffer;
using soundgen::kRate;

std::vector<std::int16_t> toPcm(const Buffer& b) {
    std::vector<std::int16_t> pcm(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double v = std::clamp(b[i], -1.0, 1.0) * 32767.0;
        pcm[i] = static_cast<std::int16_t>(std::lround(v));
    }
    return pcm;
}

void put32(std::ofstream& o, std::uint32_t v) {
    const unsigned char c[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    o.write(reinterpret_cast<const char*>(c), 4);
}
void put16(std::ofstream& o, std::uint16_t v) {
    const unsigned char c[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    o.write(reinterpret_cast<const char*>(c), 2);
}

bool writeWav(const std::filesystem::path& file, const std::vector<std::int16_t>& pcm) {
    std::ofstream o(file, std::ios::binary | std::ios::trunc);
    if (!o) return false;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
    o.write("RIFF", 4);
    put32(o, 36 + dataBytes);
    o.write("WAVE", 4);
    o.write("fmt ", 4);
    put32(o, 16);
    put16(o, 1);  // PCM
    put16(o, 1);  // mono
    put32(o, kRate);
    put32(o, kRate * 2);
    put16(o, 2);
    put16(o, 16);
    o.write("data", 4);
    put32(o, dataBytes);
    for (std::int16_t s : pcm) put16(o, static_cast<std::uint16_t>(s));
    return static_cast<bool>(o);
}

std::uint32_t get32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

struct Wav {
    int rate = 0;
    std::vector<std::int16_t> pcm;
};

// Reads a 16-bit PCM mono WAV (the only kind this tool writes).
std::optional<Wav> readWav(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    Wav w;
    bool fmtOk = false;
    for (std::size_t pos = 12; pos + 8 <= bytes.size();) {
        const std::uint32_t len = get32(&bytes[pos + 4]);
        const unsigned char* body = &bytes[pos + 8];
        if (pos + 8 + len > bytes.size()) return std::nullopt;
        if (std::memcmp(&bytes[pos], "fmt ", 4) == 0 && len >= 16) {
            fmtOk = get16(body) == 1 && get16(body + 2) == 1 && get16(body + 14) == 16;
            w.rate = static_cast<int>(get32(body + 4));
        } else if (std::memcmp(&bytes[pos], "data", 4) == 0 && fmtOk) {
            w.pcm.resize(len / 2);
            for (std::size_t i = 0; i < w.pcm.size(); ++i) w.pcm[i] = static_cast<std::int16_t>(get16(body + 2 * i));
            return w;
        }
        pos += 8 + len + (len & 1);
    }
    return std::nullopt;
}

extern "C" char** environ;

// Runs sox with these arguments (no shell); true when it succeeded.
bool runSox(std::vector<std::string> args) {
    args.insert(args.begin(), "sox");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::filesystem::path clipFile(const std::string& outDir, const soundgen::ClipDef& c) {
    return std::filesystem::path(outDir) / (c.name + (c.loop ? ".ogg" : ".wav"));
}

// A clip as written: WAV as it is, Ogg through a temporary WAV that sox decodes to.
std::optional<Wav> readClip(const std::filesystem::path& file) {
    if (file.extension() != ".ogg") return readWav(file);
    const auto temp = std::filesystem::temp_directory_path() / ("soundgen-" + file.stem().string() + ".wav");
    if (!runSox({file.string(), "-b", "16", temp.string()})) return std::nullopt;
    auto w = readWav(temp);
    std::filesystem::remove(temp);
    return w;
}

bool writeClip(const std::filesystem::path& file, const std::vector<std::int16_t>& pcm) {
    if (file.extension() != ".ogg") return writeWav(file, pcm);
    const auto temp = std::filesystem::temp_directory_path() / ("soundgen-" + file.stem().string() + ".wav");
    const bool ok = writeWav(temp, pcm) && runSox({temp.string(), "-C", "4", file.string()});
    std::filesystem::remove(temp);
    return ok;
}

struct Stats {
    double seconds, peakDb, rmsDb;
    // loop seam: |x[0] - x[N-1]|, and the 50th / 99th percentile and maximum of |x[i+1] - x[i]|
    // inside the clip, all in 16-bit steps; and the jump in slope at the seam.
    int seamJump, stepMedian, stepP99, stepMax, seamSlopeJump, slopeJumpP99;
};

Stats analyse(const Wav& w) {
    Stats s{};
    const auto& x = w.pcm;
    const std::size_t n = x.size();
    s.seconds = static_cast<double>(n) / w.rate;
    double peak = 0.0, sum = 0.0;
    for (std::int16_t v : x) {
        peak = std::max(peak, std::abs(static_cast<double>(v)));
        sum += static_cast<double>(v) * v;
    }
    s.peakDb = soundgen::toDb(peak / 32768.0);
    s.rmsDb = n ? soundgen::toDb(std::sqrt(sum / n) / 32768.0) : -144.0;
    if (n >= 3) {
        std::vector<int> steps, curv;
        for (std::size_t i = 0; i + 1 < n; ++i) steps.push_back(std::abs(x[i + 1] - x[i]));
        for (std::size_t i = 1; i + 1 < n; ++i) curv.push_back(std::abs(x[i + 1] - 2 * x[i] + x[i - 1]));
        auto pct = [](std::vector<int> v, double q) {
            std::sort(v.begin(), v.end());
            return v[static_cast<std::size_t>(q * (v.size() - 1))];
        };
        s.seamJump = std::abs(x[0] - x[n - 1]);
        s.stepMedian = pct(steps, 0.5);
        s.stepP99 = pct(steps, 0.99);
        s.stepMax = *std::max_element(steps.begin(), steps.end());
        // slope change across the seam: x[0] - 2 x[N-1] + x[N-2] and x[1] - 2 x[0] + x[N-1]
        s.seamSlopeJump = std::max(std::abs(x[0] - 2 * x[n - 1] + x[n - 2]), std::abs(x[1] - 2 * x[0] + x[n - 1]));
        s.slopeJumpP99 = pct(curv, 0.99);
    }
    return s;
}

void printHeader() { std::printf("%-10s %8s %9s %9s  %s\n", "clip", "seconds", "peak dBFS", "rms dBFS", "loop seam"); }

void printRow(const std::string& name, const Stats& s, bool loop) {
    std::printf("%-10s %8.3f %9.2f %9.2f", name.c_str(), s.seconds, s.peakDb, s.rmsDb);
    if (loop)
        std::printf("  |last->first| = %d (inside: median %d, p99 %d, max %d steps); slope jump %d (p99 %d)",
                    s.seamJump, s.stepMedian, s.stepP99, s.stepMax, s.seamSlopeJump, s.slopeJumpP99);
    std::printf("\n");
}

int usage() {
    std::fprintf(stderr,
                 "usage: quorvane_soundgen OUTDIR\n"
                 "       quorvane_soundgen --list OUTDIR\n"
                 "       quorvane_soundgen --only NAME OUTDIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool list = false;
    std::string only;
    std::string outDir;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--list")
            list = true;
        else if (args[i] == "--only" && i + 1 < args.size())
            only = args[++i];
        else if (args[i] == "-h" || args[i] == "--help")
            return usage();
        else if (outDir.empty())
            outDir = args[i];
        else
            return usage();
    }
    if (outDir.empty()) return usage();

    const auto clips = soundgen::allClips();
    if (list) {
        printHeader();
        int missing = 0;
        for (const auto& c : clips) {
            const auto file = clipFile(outDir, c);
            const auto w = readClip(file);
            if (!w) {
                std::printf("%-10s missing or unreadable: %s\n", c.name.c_str(), file.string().c_str());
                ++missing;
                continue;
            }
            printRow(c.name, analyse(*w), c.loop);
        }
        return missing ? 1 : 0;
    }

    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    printHeader();
    bool any = false;
    for (const auto& c : clips) {
        if (!only.empty() && c.name != only) continue;
        any = true;
        const Wav w{kRate, toPcm(c.render())};
        const auto file = clipFile(outDir, c);
        if (!writeClip(file, w.pcm)) {
            std::fprintf(stderr, "quorvane_soundgen: cannot write %s\n", file.string().c_str());
            return 1;
        }
        printRow(c.name, analyse(w), c.loop);
    }
    if (!any) {
        std::fprintf(stderr, "quorvane_soundgen: no clip named %s\n", only.c_str());
        return 1;
    }
    return 0;
}
