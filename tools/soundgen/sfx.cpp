// Noise-based and metallic effects: the throw whooshes, coins, magic shimmer, thunder, explosion.
#include "clips.h"

namespace soundgen {

namespace {

// ---- Throw whooshes ----
// White noise through two band-passes that sweep up to a peak and fall back (the fruit passing
// the ear), with an amplitude swell that peaks a little after the cutoff. A spinning fruit gets a
// soft flutter. Each variant differs in length, pitch range, sharpness and flutter.
struct WhooshParams {
    double seconds;
    double fStart, fPeak, fEnd;  // band centre along the sweep (Hz)
    double q;                    // focus of the main band
    double peakAt;               // where in the clip the swell peaks (0..1)
    double flutterHz, flutterDepth;
    double airMix;  // amount of the upper airy band
    std::uint64_t seed;
};

Buffer whoosh(const WhooshParams& p) {
    Rng rng(p.seed);
    const std::size_t n = samplesFor(p.seconds);
    Buffer out(n, 0.0);
    Svf band1, band2, air, body;
    Wander wobble(p.seed * 7 + 1, 9.0);  // keeps the sweep from sounding machine-made
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double u = t / p.seconds;
        double fc, env;
        if (u < p.peakAt) {
            const double a = u / p.peakAt;
            fc = expLerp(p.fStart, p.fPeak, smoothstep(a));
            env = std::pow(std::sin(0.5 * kPi * a), 2.0);
        } else {
            const double a = (u - p.peakAt) / (1.0 - p.peakAt);
            fc = expLerp(p.fPeak, p.fEnd, smoothstep(a));
            env = std::pow(1.0 - a, 1.8);
        }
        fc *= 1.0 + 0.06 * wobble.next();
        if (p.flutterDepth > 0.0) env *= 1.0 - p.flutterDepth * (0.5 - 0.5 * std::cos(kTwoPi * p.flutterHz * t));
        const double w = rng.bipolar();
        const double main = band2.bandpass(band1.bandpass(w, fc, p.q), fc, p.q * 0.8);
        const double high = air.bandpass(w, fc * 2.4, 0.9);
        const double low = body.lowpass(w, fc * 0.5, 0.6);
        out[i] = env * (main + p.airMix * high + 0.25 * low);
    }
    ReverbSettings rs;
    rs.room = 0.35;
    rs.damping = 0.6;
    rs.size = 0.6;
    rs.wet = 0.5;
    rs.predelay = 0.005;
    rs.lowCut = 400.0;
    Buffer b = withReverb(out, rs, 0.25);
    finishOneShot(b, kSfxPeakDb - 1.0, 0.004, 0.06, p.seconds + 0.2);  // throws repeat often: a touch lower
    return b;
}

}  // namespace

Buffer renderThrow(int variant) {
    switch (variant) {
        case 1:  // quick, bright flick
            return whoosh({0.26, 700.0, 3200.0, 1500.0, 1.3, 0.45, 0.0, 0.0, 0.35, 101});
        case 2:  // medium swing
            return whoosh({0.38, 450.0, 2200.0, 800.0, 1.6, 0.50, 0.0, 0.0, 0.25, 202});
        case 3:  // long, low, spinning fruit
            return whoosh({0.55, 320.0, 1500.0, 520.0, 2.0, 0.42, 13.0, 0.45, 0.2, 303});
        default:  // airy, slightly late swell
            return whoosh({0.34, 560.0, 2600.0, 1100.0, 1.1, 0.58, 0.0, 0.0, 0.45, 404});
    }
}

// ---- Coins ----
// Two bright metallic pings (a small rise of a major third) with little clinks around them: each
// ping is a beating pair at the fundamental plus inharmonic upper modes that die away fast, and a
// short noise tick marks the strike.
namespace {

void coinPing(Buffer& b, double at, double freq, double gain, double decay, Rng& rng) {
    std::vector<Partial> ps = {
        {1.0, 1.0, decay, 1.6, 0.0},         {1.0, 0.55, decay * 0.9, -1.9, 0.25},
        {2.0, 0.12, decay * 0.45, 0.0, 0.1}, {2.76, 0.45, decay * 0.35, 3.0, 0.6},
        {4.07, 0.18, decay * 0.2, 0.0, 0.3}, {5.40, 0.22, decay * 0.16, 0.0, 0.8},
    };
    mixAt(b, additiveTone(freq, ps, 0.0015, 2.0), at, gain);
    // strike tick: 4 ms of high-passed noise
    Buffer tick(samplesFor(0.006), 0.0);
    Svf hp;
    for (std::size_t i = 0; i < tick.size(); ++i) {
        const double e = std::exp(-static_cast<double>(i) / (0.0012 * kRate));
        tick[i] = e * hp.highpass(rng.bipolar(), 4500.0);
    }
    mixAt(b, tick, at, gain * 0.35);
}

}  // namespace

Buffer renderCoins() {
    Rng rng(505);
    Buffer b(samplesFor(0.9), 0.0);
    coinPing(b, 0.000, 3300.0, 0.28, 0.05, rng);                 // first small clink
    coinPing(b, 0.018, midiHz(96.0), 1.0, 0.22, rng);            // C7
    coinPing(b, 0.105, midiHz(100.0), 0.95, 0.30, rng);          // E7
    coinPing(b, 0.160, 3950.0, 0.22, 0.04, rng);                 // clink
    coinPing(b, 0.205, midiHz(103.0) * 1.003, 0.30, 0.18, rng);  // soft G7 sparkle
    ReverbSettings rs;
    rs.room = 0.55;
    rs.damping = 0.35;
    rs.size = 0.7;
    rs.wet = 0.35;
    rs.lowCut = 800.0;
    rs.highCut = 9000.0;
    b = withReverb(b, rs, 0.5);
    finishOneShot(b, kSfxPeakDb, 0.001, 0.3, 1.1);
    return b;
}

// ---- Magic shimmer ----
// A fast rising D major pentatonic arpeggio of chorused bell tones over a soft chord swell, with
// random glitter pings and an airy noise sweep, through an echo and a long bright reverb.
Buffer renderMagic() {
    Rng rng(606);
    Buffer b(samplesFor(2.0), 0.0);
    const double notes[] = {81, 83, 86, 88, 90, 93, 95, 98};  // A5 .. D7
    for (int i = 0; i < 8; ++i) {
        const double f = midiHz(notes[i]);
        const double t = 0.02 + 0.055 * i;
        const double g = 0.55 + 0.05 * i;
        for (double cents : {-7.0, 0.0, 7.0}) {  // chorus: three slightly detuned copies
            std::vector<Partial> ps = {{1.0, 1.0, 0.55}, {2.0, 0.30, 0.25}, {3.0, 0.12, 0.14}, {4.2, 0.08, 0.08}};
            mixAt(b, additiveTone(f * centsRatio(cents), ps, 0.004, 3.0), t + 0.004 * (cents > 0),
                  g * (cents == 0.0 ? 0.5 : 0.3));
        }
    }
    // chord swell D4 F#4 A4 D5 underneath
    {
        const double chord[] = {62, 66, 69, 74};
        const std::size_t n = samplesFor(1.5);
        Buffer pad(n, 0.0);
        for (double m : chord) {
            Sine a(rng.uniform()), c(rng.uniform());
            const double f = midiHz(m);
            for (std::size_t i = 0; i < n; ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double env = std::sin(0.5 * kPi * std::min(1.0, t / 0.25)) * std::exp(-t / 0.5);
                pad[i] += env * (a.next(f * centsRatio(-4.0)) + c.next(f * centsRatio(4.0)) * 0.8);
            }
        }
        fadeOut(pad, 0.4);
        mixAt(b, pad, 0.02, 0.06);
    }
    // glitter: short high pings, denser at the start
    for (int i = 0; i < 42; ++i) {
        const double t = 0.03 + 1.2 * std::pow(rng.uniform(), 1.6);
        const double f = rng.range(3200.0, 7800.0);
        std::vector<Partial> ps = {{1.0, 1.0, rng.range(0.03, 0.09)}};
        mixAt(b, additiveTone(f, ps, 0.002, 1.0), t, rng.range(0.05, 0.16) * (1.0 - t / 1.4));
    }
    // airy sweep
    {
        const std::size_t n = samplesFor(1.4);
        Buffer air(n, 0.0);
        Svf bp;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double env = smoothstep(t / 0.3) * std::exp(-std::max(0.0, t - 0.3) / 0.35);
            air[i] = env * bp.bandpass(rng.bipolar(), expLerp(2500.0, 7500.0, t / 1.0), 2.0);
        }
        fadeOut(air, 0.3);
        mixAt(b, air, 0.0, 0.10);
    }
    b = withEcho(b, 0.135, 0.35, 0.3, 4000.0, 0.6);
    ReverbSettings rs;
    rs.room = 0.78;
    rs.damping = 0.3;
    rs.wet = 0.45;
    rs.lowCut = 500.0;
    rs.highCut = 9000.0;
    b = withReverb(b, rs, 1.0);
    finishOneShot(b, kSfxPeakDb, 0.002, 0.6, 2.4);
    return b;
}

// ---- Thunder ----
// A band-limited crack with crackles, a mid-range body, then a rumble of brown noise that rolls
// in three waves of falling strength; lightly saturated so that the rumble carries harmonics that
// small phone speakers can play.
Buffer renderThunder() {
    Rng rng(707);
    const double seconds = 3.6;
    const std::size_t n = samplesFor(seconds);
    Buffer b(n, 0.0);
    const double t0 = 0.015;
    // crack
    {
        Svf hp, lp;
        Buffer c(samplesFor(0.4), 0.0);
        for (std::size_t i = 0; i < c.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double env = (1.0 - std::exp(-t / 0.0015)) * std::exp(-t / 0.05);
            c[i] = env * lp.lowpass(hp.highpass(rng.bipolar(), 600.0), 5500.0);
        }
        mixAt(b, c, t0, 0.55);
    }
    // crackles: short noise grains over the first third of a second
    for (int g = 0; g < 28; ++g) {
        const double at = t0 + 0.32 * std::pow(rng.uniform(), 1.8);
        const double len = rng.range(0.004, 0.018);
        const double fc = rng.range(900.0, 3500.0);
        Svf bp;
        Buffer grain(samplesFor(len * 6.0), 0.0);
        for (std::size_t i = 0; i < grain.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            grain[i] = std::exp(-t / len) * bp.bandpass(rng.bipolar(), fc, 1.2);
        }
        fadeOut(grain, len);
        mixAt(b, grain, at, rng.range(0.25, 0.6) * (1.0 - (at - t0) / 0.4));
    }
    // body and rumble
    {
        struct Roll {
            double at, gain, rise, decay;
        };
        const Roll rolls[] = {{0.05, 1.0, 0.12, 0.35}, {0.70, 0.85, 0.18, 0.4}, {1.45, 0.6, 0.25, 0.65}};
        Svf bodyLp, rumbleLp, rumbleLp2;
        Wander roll(7071, 6.0), slowRoll(7072, 1.7);
        double brown = 0.0;
        const std::size_t m = n - samplesFor(t0);
        Buffer r(m, 0.0);
        for (std::size_t i = 0; i < m; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double w = rng.bipolar();
            brown = 0.997 * brown + 0.06 * w;
            const double body = bodyLp.lowpass(w, 900.0 * std::exp(-t / 0.5) + 250.0, 0.8) *
                                (1.0 - std::exp(-t / 0.004)) * std::exp(-t / 0.25);
            double level = 0.0;
            for (const Roll& rl : rolls)
                if (t > rl.at)
                    level += rl.gain * smoothstep((t - rl.at) / rl.rise) *
                             std::exp(-std::max(0.0, t - rl.at - rl.rise) / rl.decay);
            const double fc = 480.0 * std::exp(-t / 1.2) + 170.0;
            double rumble = rumbleLp2.lowpass(rumbleLp.lowpass(brown, fc, 0.9), fc * 1.6, 0.7);
            const double wobble = std::max(0.15, 0.65 + 0.25 * roll.next() + 0.15 * slowRoll.next());
            rumble *= level * wobble * 4.0;
            r[i] = 0.45 * body + softClip(rumble, 2.2);
        }
        fadeOut(r, 0.8);
        mixAt(b, r, t0, 1.0);
    }
    ReverbSettings rs;
    rs.room = 0.88;
    rs.damping = 0.55;
    rs.size = 1.2;
    rs.wet = 0.35;
    rs.lowCut = 120.0;
    rs.highCut = 4000.0;
    b = withReverb(b, rs, 1.0);
    highpassInPlace(b, 45.0);
    finishOneShot(b, kSfxPeakDb, 0.001, 0.8, 3.8);
    return b;
}

// ---- Explosion ----
// A soft cartoon pop-boom: a round sine "pop" that drops quickly in pitch, a low-passed noise
// "boom" whose cutoff falls, a puff of smoke (a slower swell of warm noise), a few little debris
// pops and a faint fizz. No harsh top: the whole is low-passed and softly saturated.
Buffer renderExplosion() {
    Rng rng(808);
    const double seconds = 1.5;
    const std::size_t n = samplesFor(seconds);
    Buffer b(n, 0.0);
    {
        Sine pop, chirpOsc;
        Svf boomLp, puffBp, smokeLp, smokeHp, fizzBp;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double attack = 1.0 - std::exp(-t / 0.002);
            const double f = 85.0 + 300.0 * std::exp(-t / 0.045);
            const double popV = softClip(1.6 * pop.next(f), 2.0) * attack * std::exp(-t / 0.16);
            const double w = rng.bipolar();
            const double boom =
                boomLp.lowpass(w, 220.0 + 2200.0 * std::exp(-t / 0.07), 1.0) * attack * std::exp(-t / 0.22);
            const double puff = puffBp.bandpass(w, 1100.0, 0.8) * std::exp(-t / 0.025);
            const double smoke = smokeLp.lowpass(smokeHp.highpass(w, 250.0), 1100.0 * std::exp(-t / 0.6) + 300.0, 0.7) *
                                 smoothstep(t / 0.06) * std::exp(-t / 0.3);
            const double fizz = fizzBp.bandpass(w, 2800.0, 1.5) * smoothstep(t / 0.08) * std::exp(-t / 0.3);
            // the "pop" that opens it: a short chirp falling from 750 to 260 Hz
            const double chirpF = 260.0 + 490.0 * std::exp(-t / 0.012);
            const double chirp = chirpOsc.next(chirpF) * attack * std::exp(-t / 0.03);
            b[i] = 0.55 * chirp + 0.9 * popV + 1.1 * boom + 0.4 * puff + 0.9 * smoke + 0.06 * fizz;
        }
    }
    // debris: little pitched pops flying off
    for (int k = 0; k < 6; ++k) {
        const double at = 0.10 + 0.5 * rng.uniform();
        const double f0 = rng.range(480.0, 900.0);
        Buffer d(samplesFor(0.09), 0.0);
        Sine s;
        for (std::size_t i = 0; i < d.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            d[i] = s.next(f0 * (0.6 + 0.4 * std::exp(-t / 0.02))) * (1.0 - std::exp(-t / 0.001)) * std::exp(-t / 0.018);
        }
        fadeOut(d, 0.02);
        mixAt(b, d, at, rng.range(0.3, 0.45) * (1.0 - 0.4 * (at - 0.1) / 0.5));
    }
    // round off the peaks so the body, not the first instant, carries the loudness
    normalizePeak(b, 0.0);
    for (double& v : b) v = softClip(v, 1.8);
    lowpassInPlace(b, 5000.0);
    ReverbSettings rs;
    rs.room = 0.7;
    rs.damping = 0.5;
    rs.wet = 0.25;
    rs.lowCut = 150.0;
    rs.highCut = 4500.0;
    b = withReverb(b, rs, 0.8);
    highpassInPlace(b, 45.0);
    finishOneShot(b, kSfxPeakDb, 0.001, 0.4, 1.6);
    return b;
}

}  // namespace soundgen
