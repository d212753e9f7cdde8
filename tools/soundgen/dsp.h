#pragma once
// Small offline DSP kit for the Quorvane sound generator: random numbers, oscillators, filters,
// envelopes, additive tones, delay and reverb, and the finishing steps (trim, fades, peak level).
// Everything works in double precision on mono buffers at one sample rate; only the standard
// library is used, and every random choice comes from a seeded generator, so a run is repeatable.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace soundgen {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;
inline constexpr int kRate = 22050;                    // every clip is written at this rate
inline constexpr double kNyquistGuard = 0.45 * kRate;  // partials above this are left out

using Buffer = std::vector<double>;

inline std::size_t samplesFor(double seconds) {
    return seconds <= 0.0 ? 0 : static_cast<std::size_t>(std::llround(seconds * kRate));
}
inline double midiHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }
inline double centsRatio(double cents) { return std::pow(2.0, cents / 1200.0); }
inline double dbGain(double db) { return std::pow(10.0, db / 20.0); }
inline double smoothstep(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}
// Exponential (log-frequency) interpolation between two positive values.
inline double expLerp(double a, double b, double x) { return a * std::pow(b / a, std::clamp(x, 0.0, 1.0)); }

// xorshift64* seeded through splitmix64: fixed seeds give the same clips on every run.
class Rng {
public:
    explicit Rng(std::uint64_t seed) {
        std::uint64_t z = seed + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        state_ = (z ^ (z >> 31)) | 1ull;
    }
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 2685821657736338717ull;
    }
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
    double bipolar() { return 2.0 * uniform() - 1.0; }                                           // [-1, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

private:
    std::uint64_t state_;
};

// Smoothly wandering random value in [-1, 1]: random points `rate` times a second, joined by
// cosine interpolation. Used for slow, organic modulation (thunder rolls, jitter).
class Wander {
public:
    Wander(std::uint64_t seed, double rate) : rng_(seed), step_(rate / kRate), a_(rng_.bipolar()), b_(rng_.bipolar()) {}
    double next() {
        double x = 0.5 - 0.5 * std::cos(kPi * pos_);
        double v = a_ + (b_ - a_) * x;
        pos_ += step_;
        if (pos_ >= 1.0) {
            pos_ -= 1.0;
            a_ = b_;
            b_ = rng_.bipolar();
        }
        return v;
    }

private:
    Rng rng_;
    double step_;
    double pos_ = 0.0;
    double a_, b_;
};

// Topology-preserving state-variable filter (trapezoidal integration): stable under fast cutoff
// sweeps, which the whooshes and the wah need. Outputs low-, band- (gain 1 at its peak) and high-pass.
class Svf {
public:
    struct Out {
        double lp, bp, hp;
    };
    Out process(double x, double cutoff, double q) {
        cutoff = std::clamp(cutoff, 10.0, 0.48 * kRate);
        const double g = std::tan(kPi * cutoff / kRate);
        const double k = 1.0 / std::max(q, 0.05);
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = x - ic2_;
        const double v1 = a1 * ic1_ + a2 * v3;
        const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        return {v2, k * v1, x - k * v1 - v2};
    }
    double lowpass(double x, double cutoff, double q = 0.7071) { return process(x, cutoff, q).lp; }
    double bandpass(double x, double cutoff, double q) { return process(x, cutoff, q).bp; }
    double highpass(double x, double cutoff, double q = 0.7071) { return process(x, cutoff, q).hp; }

private:
    double ic1_ = 0.0, ic2_ = 0.0;
};

// One-pole low-pass (6 dB/octave), also used for spectral tilt.
class OnePole {
public:
    explicit OnePole(double cutoff = 1000.0) { set(cutoff); }
    void set(double cutoff) { a_ = 1.0 - std::exp(-kTwoPi * cutoff / kRate); }
    double process(double x) { return y_ += a_ * (x - y_); }

private:
    double a_ = 0.0, y_ = 0.0;
};

// Band-limited sawtooth (polyBLEP), the raw material of pads, brass and voices.
class Saw {
public:
    explicit Saw(double phase = 0.0) : phase_(phase - std::floor(phase)) {}
    double next(double freq) {
        const double dt = std::clamp(freq / kRate, 1e-7, 0.5);
        double v = 2.0 * phase_ - 1.0 - blep(phase_, dt);
        phase_ += dt;
        if (phase_ >= 1.0) phase_ -= 1.0;
        return v;
    }
    double phase() const { return phase_; }

    static double blep(double t, double dt) {
        if (t < dt) {
            t /= dt;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - dt) {
            t = (t - 1.0) / dt;
            return t * t + t + t + 1.0;
        }
        return 0.0;
    }

private:
    double phase_;
};

// Band-limited square (two polyBLEP edges).
class Square {
public:
    explicit Square(double phase = 0.0) : phase_(phase - std::floor(phase)) {}
    double next(double freq) {
        const double dt = std::clamp(freq / kRate, 1e-7, 0.5);
        double v = phase_ < 0.5 ? 1.0 : -1.0;
        v += Saw::blep(phase_, dt);
        double shifted = phase_ + 0.5;
        if (shifted >= 1.0) shifted -= 1.0;
        v -= Saw::blep(shifted, dt);
        phase_ += dt;
        if (phase_ >= 1.0) phase_ -= 1.0;
        return v;
    }

private:
    double phase_;
};

// Sine oscillator with a running phase (for pitch sweeps).
class Sine {
public:
    explicit Sine(double phase = 0.0) : phase_(phase) {}
    double next(double freq) {
        double v = std::sin(kTwoPi * phase_);
        phase_ += freq / kRate;
        phase_ -= std::floor(phase_);
        return v;
    }

private:
    double phase_;
};

// Adds src into dst starting at sample `offset`, growing dst when needed.
inline void mixInto(Buffer& dst, const Buffer& src, std::size_t offset, double gain = 1.0) {
    if (dst.size() < offset + src.size()) dst.resize(offset + src.size(), 0.0);
    for (std::size_t i = 0; i < src.size(); ++i) dst[offset + i] += gain * src[i];
}
inline void mixAt(Buffer& dst, const Buffer& src, double seconds, double gain = 1.0) {
    mixInto(dst, src, samplesFor(seconds), gain);
}

// One partial of an additive tone: frequency ratio to the fundamental, amplitude, exponential
// decay time constant in seconds, a fixed detune in Hz (for beating) and a start phase in cycles.
struct Partial {
    double ratio;
    double amp;
    double decay;
    double detuneHz = 0.0;
    double phase = 0.0;
};

// Renders a struck/plucked additive tone: a short raised-cosine attack, then every partial decays
// on its own time constant (the high ones faster, as in real bells and strings). Partials that
// would pass the Nyquist guard are left out, so nothing aliases. The tone ends when it has decayed
// by about 70 dB or after maxSeconds, with a 10 ms fade so it never stops abruptly.
inline Buffer additiveTone(double freq, const std::vector<Partial>& partials, double attack = 0.003,
                           double maxSeconds = 4.0) {
    double longest = 0.0;
    for (const Partial& p : partials) longest = std::max(longest, p.decay);
    const double seconds = std::min(maxSeconds, attack + longest * 8.0);
    const std::size_t n = samplesFor(seconds);
    Buffer out(n, 0.0);
    for (const Partial& p : partials) {
        const double f = freq * p.ratio + p.detuneHz;
        if (f <= 0.0 || f >= kNyquistGuard || p.amp == 0.0) continue;
        // Rotating phasor with a per-sample decay factor: one complex multiply per sample.
        const double w = kTwoPi * f / kRate;
        const double cw = std::cos(w), sw = std::sin(w);
        const double decayPerSample = std::exp(-1.0 / (p.decay * kRate));
        double re = std::cos(kTwoPi * p.phase), im = std::sin(kTwoPi * p.phase);
        double level = p.amp;
        for (std::size_t i = 0; i < n; ++i) {
            out[i] += level * im;
            const double nre = re * cw - im * sw;
            im = re * sw + im * cw;
            re = nre;
            level *= decayPerSample;
        }
    }
    const std::size_t na = std::min(n, samplesFor(attack));
    for (std::size_t i = 0; i < na; ++i) out[i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / na);
    const std::size_t nf = std::min(n, samplesFor(0.010));
    for (std::size_t i = 0; i < nf; ++i) out[n - 1 - i] *= static_cast<double>(i) / nf;
    return out;
}

// A plucked-string / kalimba-like voice: harmonic partials whose brightness follows `velocity`
// and whose higher partials die away faster.
inline Buffer pluckTone(double freq, double velocity, double sustain, int harmonics = 10, double inharm = 0.0004) {
    std::vector<Partial> ps;
    for (int h = 1; h <= harmonics; ++h) {
        const double n = h;
        const double stretch = n * std::sqrt(1.0 + inharm * n * n);  // slight string stiffness
        const double amp =
            std::pow(n, -1.35) * std::pow(std::clamp(velocity, 0.05, 1.0), 0.25 * (n - 1.0)) * (h == 2 ? 0.8 : 1.0);
        const double decay = sustain / (1.0 + 0.55 * (n - 1.0));
        ps.push_back({stretch, amp, decay, 0.0, 0.0});
    }
    return additiveTone(freq, ps, 0.004, sustain * 8.0);
}

// Freeverb-style mono reverb: eight damped feedback combs in parallel, four allpasses in series.
class Reverb {
public:
    // room 0..1 (tail length), damping 0..1 (high-frequency loss), size scales the delay lengths.
    Reverb(double room, double damping, double size = 1.0) {
        static constexpr std::array<int, 8> kComb = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        static constexpr std::array<int, 4> kAllpass = {556, 441, 341, 225};
        const double scale = size * kRate / 44100.0;
        for (std::size_t i = 0; i < kComb.size(); ++i) {
            combs_[i].buf.assign(std::max<std::size_t>(8, static_cast<std::size_t>(kComb[i] * scale)), 0.0);
            combs_[i].feedback = 0.70 + 0.28 * std::clamp(room, 0.0, 1.0);
            combs_[i].damp = 0.4 * std::clamp(damping, 0.0, 1.0);
        }
        for (std::size_t i = 0; i < kAllpass.size(); ++i)
            allpasses_[i].buf.assign(std::max<std::size_t>(4, static_cast<std::size_t>(kAllpass[i] * scale)), 0.0);
    }
    double process(double x) {
        const double in = x * 0.05;
        double acc = 0.0;
        for (Comb& c : combs_) acc += c.process(in);
        for (Allpass& a : allpasses_) acc = a.process(acc);
        return acc;
    }

private:
    struct Comb {
        Buffer buf;
        std::size_t idx = 0;
        double store = 0.0, feedback = 0.8, damp = 0.2;
        double process(double x) {
            const double y = buf[idx];
            store = y * (1.0 - damp) + store * damp;
            buf[idx] = x + store * feedback;
            if (++idx >= buf.size()) idx = 0;
            return y;
        }
    };
    struct Allpass {
        Buffer buf;
        std::size_t idx = 0;
        double process(double x) {
            const double b = buf[idx];
            buf[idx] = x + b * 0.5;
            if (++idx >= buf.size()) idx = 0;
            return b - x;
        }
    };
    std::array<Comb, 8> combs_;
    std::array<Allpass, 4> allpasses_;
};

struct ReverbSettings {
    double room = 0.7;
    double damping = 0.5;
    double size = 1.0;
    double wet = 0.25;
    double predelay = 0.012;  // seconds
    double lowCut = 250.0;    // Hz, keeps the tail from getting muddy
    double highCut = 7000.0;  // Hz
};

// Dry signal plus reverb; the result is `tail` seconds longer than the input.
inline Buffer withReverb(const Buffer& dry, const ReverbSettings& s, double tail) {
    Reverb rv(s.room, s.damping, s.size);
    Svf lo, hi;
    const std::size_t pre = samplesFor(s.predelay);
    Buffer out(dry.size() + samplesFor(tail), 0.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double x = i < dry.size() ? dry[i] : 0.0;
        const double delayed = (i >= pre && i - pre < dry.size()) ? dry[i - pre] : 0.0;
        double w = rv.process(delayed);
        w = hi.lowpass(lo.highpass(w, s.lowCut), s.highCut);
        out[i] = x + s.wet * w;
    }
    return out;
}

// Feedback echo with a low-pass in the loop (each repeat darker); adds `tail` seconds.
inline Buffer withEcho(const Buffer& dry, double delay, double feedback, double mix, double cutoff, double tail) {
    const std::size_t d = std::max<std::size_t>(1, samplesFor(delay));
    Buffer line(d, 0.0);
    std::size_t idx = 0;
    OnePole lp(cutoff);
    Buffer out(dry.size() + samplesFor(tail), 0.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double x = i < dry.size() ? dry[i] : 0.0;
        const double y = line[idx];
        line[idx] = x + lp.process(y) * feedback;
        if (++idx >= d) idx = 0;
        out[i] = x + mix * y;
    }
    return out;
}

// ---- Finishing ----

inline double peakOf(const Buffer& b) {
    double p = 0.0;
    for (double v : b) p = std::max(p, std::abs(v));
    return p;
}
inline double toDb(double linear) { return linear > 0.0 ? 20.0 * std::log10(linear) : -144.0; }

inline void scale(Buffer& b, double g) {
    for (double& v : b) v *= g;
}
inline void normalizePeak(Buffer& b, double peakDb) {
    const double p = peakOf(b);
    if (p > 0.0) scale(b, dbGain(peakDb) / p);
}
inline void fadeIn(Buffer& b, double seconds) {
    const std::size_t n = std::min(b.size(), samplesFor(seconds));
    for (std::size_t i = 0; i < n; ++i) b[i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / n);
}
inline void fadeOut(Buffer& b, double seconds) {
    const std::size_t n = std::min(b.size(), samplesFor(seconds));
    for (std::size_t i = 0; i < n; ++i) b[b.size() - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / n);
}
// Cuts the tail once it stays below `relativeDb` under the peak (keeping a little margin).
inline void trimTail(Buffer& b, double relativeDb = -60.0) {
    const double thr = peakOf(b) * dbGain(relativeDb);
    std::size_t last = 0;
    for (std::size_t i = 0; i < b.size(); ++i)
        if (std::abs(b[i]) > thr) last = i;
    b.resize(std::min(b.size(), last + 1 + samplesFor(0.02)));
}
// Removes DC and sub-sonic energy that small speakers cannot play anyway.
inline void highpassInPlace(Buffer& b, double cutoff) {
    Svf f;
    for (double& v : b) v = f.highpass(v, cutoff);
}
inline void lowpassInPlace(Buffer& b, double cutoff) {
    Svf f;
    for (double& v : b) v = f.lowpass(v, cutoff);
}
// Gentle saturation, normalised so that small signals pass with unit gain.
inline double softClip(double x, double drive) { return std::tanh(drive * x) / drive; }

// The usual end of a one-shot effect: no DC, the silent tail cut (and the clip cut at
// maxSeconds), a short fade-in and a longer fade-out against clicks, then the peak level.
inline void finishOneShot(Buffer& b, double peakDb, double fadeInSec, double fadeOutSec, double maxSeconds) {
    highpassInPlace(b, 30.0);
    trimTail(b, -54.0);
    if (b.size() > samplesFor(maxSeconds)) b.resize(samplesFor(maxSeconds));
    fadeIn(b, fadeInSec);
    fadeOut(b, fadeOutSec);
    normalizePeak(b, peakDb);
}

}  // namespace soundgen
