// Musical cues of the round: the cheer "yeah", the gentle "fail", the "success" arpeggio and the
// "perfect" fanfare.
#include "clips.h"

namespace soundgen {

namespace {

// ---- Formant voice for the cheer ----
// A glottal-like source (band-limited saw with spectral tilt plus a little breath) through four
// parallel formant band-passes that glide /j/ -> /e/ -> /ae/ -> open end: a sung "yeah". Pitch
// rises with excitement then falls, with a delayed vibrato and a slight jitter.
struct Formants {
    double f1, f2, f3, f4;
};

Formants formantsAt(double u) {
    struct Key {
        double u;
        Formants f;
    };
    static constexpr Key keys[] = {
        {0.00, {300, 2250, 2950, 3600}},                                   // /j/
        {0.10, {330, 2150, 2900, 3550}}, {0.28, {600, 1850, 2600, 3500}},  // /e/
        {0.55, {760, 1620, 2500, 3450}},                                   // /ae/
        {1.00, {680, 1380, 2450, 3400}},                                   // relaxed end
    };
    for (std::size_t k = 0; k + 1 < std::size(keys); ++k) {
        if (u <= keys[k + 1].u) {
            const double x = smoothstep((u - keys[k].u) / (keys[k + 1].u - keys[k].u));
            auto mix = [x](double a, double b) { return a + (b - a) * x; };
            const Formants& a = keys[k].f;
            const Formants& b = keys[k + 1].f;
            return {mix(a.f1, b.f1), mix(a.f2, b.f2), mix(a.f3, b.f3), mix(a.f4, b.f4)};
        }
    }
    return keys[std::size(keys) - 1].f;
}

Buffer yeahVoice(double pitch, double formantScale, double seconds, std::uint64_t seed) {
    Rng rng(seed);
    Wander jitter(seed + 11, 18.0);
    const std::size_t n = samplesFor(seconds);
    Buffer out(n, 0.0);
    Saw src(rng.uniform());
    OnePole tilt(700.0);
    Svf f1, f2, f3, f4;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double u = t / seconds;
        // pitch contour: up a major third or so by 30 %, then down below the start
        const double contour =
            u < 0.3 ? expLerp(1.0, 1.22, smoothstep(u / 0.3)) : expLerp(1.22, 0.9, smoothstep((u - 0.3) / 0.7));
        const double vib = 1.0 + 0.018 * smoothstep((t - 0.18) / 0.12) * std::sin(kTwoPi * 5.6 * t);
        const double f0 = pitch * contour * vib * (1.0 + 0.004 * jitter.next());
        const double s = src.next(f0);
        const double glottal = tilt.process(s) * 2.2 + 0.12 * s;
        const double breath = rng.bipolar() * (0.05 + 0.12 * (1.0 - smoothstep(u / 0.12)));
        const double x = glottal + breath;
        const Formants F = formantsAt(u);
        const double y = 1.00 * f1.bandpass(x, F.f1 * formantScale, F.f1 / 90.0) +
                         0.70 * f2.bandpass(x, F.f2 * formantScale, F.f2 / 120.0) +
                         0.35 * f3.bandpass(x, F.f3 * formantScale, F.f3 / 170.0) +
                         0.15 * f4.bandpass(x, F.f4 * formantScale, F.f4 / 250.0);
        const double env = std::sin(0.5 * kPi * std::min(1.0, t / 0.04)) * (1.0 - smoothstep((u - 0.6) / 0.4));
        out[i] = env * y;
    }
    return out;
}

// ---- Brass for the fanfare ----
// Three detuned saws through a low-pass whose cutoff follows the loudness (brighter when
// louder, as real brass), with a small pitch scoop at the start and a delayed vibrato.
Buffer brassNote(double midi, double seconds, double velocity, std::uint64_t seed) {
    Rng rng(seed);
    const double release = seconds > 0.5 ? 0.35 : 0.12;
    const std::size_t n = samplesFor(seconds + release);
    Buffer out(n, 0.0);
    Saw a(rng.uniform()), b(rng.uniform()), c(rng.uniform());
    Svf lp;
    const double f = midiHz(midi);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double att = 1.0 - std::exp(-t / 0.018);
        const double body = (0.75 + 0.25 * std::exp(-t / 0.12)) * (1.0 - 0.3 * smoothstep(t / std::max(seconds, 0.2)));
        const double rel = t < seconds ? 1.0 : std::exp(-(t - seconds) / (release / 4.0));
        const double env = att * body * rel;
        const double scoop = centsRatio(-30.0 * std::exp(-t / 0.025));
        const double vib = centsRatio(10.0 * smoothstep((t - 0.25) / 0.2) * std::sin(kTwoPi * 5.3 * t));
        const double fr = f * scoop * vib;
        const double osc = a.next(fr * centsRatio(-8.0)) + b.next(fr) + c.next(fr * centsRatio(7.0));
        const double cutoff = std::min(5200.0, f * (1.2 + 5.0 * env * velocity));
        out[i] = env * lp.lowpass(osc, cutoff, 0.9) / 3.0;
    }
    return out;
}

Buffer bell(double freq, double decay) {
    std::vector<Partial> ps = {
        {1.0, 1.0, decay}, {2.0, 0.35, decay * 0.5}, {2.76, 0.25, decay * 0.3}, {5.4, 0.08, decay * 0.15}};
    return additiveTone(freq, ps, 0.002, 3.0);
}

}  // namespace

// "yeah": a small crowd of five sung "yeah"s at different pitches and vocal sizes, slightly
// staggered, with a soft rising chime underneath and a hall reverb.
Buffer renderYeah() {
    Buffer b(samplesFor(1.2), 0.0);
    struct V {
        double pitch, scale, at, seconds, gain;
    };
    const V voices[] = {
        {196.0, 1.00, 0.000, 0.70, 1.0},  // G3
        {247.0, 1.06, 0.018, 0.66, 0.9},  // B3
        {294.0, 1.14, 0.032, 0.72, 0.8},  // D4
        {392.0, 1.20, 0.010, 0.64, 0.6},  // G4
        {147.0, 0.95, 0.026, 0.68, 0.7},  // D3
    };
    std::uint64_t seed = 900;
    for (const V& v : voices) mixAt(b, yeahVoice(v.pitch, v.scale, v.seconds, ++seed), v.at, v.gain);
    scale(b, 1.0 / peakOf(b));
    // chime G5 B5 D6 G6, quietly rising under the voices
    const double chime[] = {79, 83, 86, 91};
    for (int i = 0; i < 4; ++i) mixAt(b, bell(midiHz(chime[i]), 0.25), 0.02 + 0.06 * i, 0.13);
    ReverbSettings rs;
    rs.room = 0.75;
    rs.damping = 0.45;
    rs.wet = 0.35;
    rs.lowCut = 300.0;
    b = withReverb(b, rs, 0.8);
    finishOneShot(b, kSfxPeakDb, 0.003, 0.3, 1.5);
    return b;
}

// "fail": a soft muted-horn "wah, wah, waaah" falling F4 -> D4 -> Bb3; each note's vowel opens
// from "oo" to "ah" and closes again (two gliding formants, like a plunger mute); the last note
// sags in pitch and its vowel wobbles slowly.
Buffer renderFail() {
    struct N {
        double at, midi, seconds;
    };
    const N notes[] = {{0.00, 65, 0.30}, {0.34, 62, 0.30}, {0.68, 58, 1.00}};
    Buffer b(samplesFor(2.0), 0.0);
    Rng rng(1001);
    for (int k = 0; k < 3; ++k) {
        const N& nt = notes[k];
        const bool last = k == 2;
        const double release = 0.08;
        const std::size_t n = samplesFor(nt.seconds + release);
        Buffer v(n, 0.0);
        Saw s1(rng.uniform()), s2(rng.uniform());
        Square sq(rng.uniform());
        Svf wah, wah2, bodyLp;
        OnePole soft(2200.0);
        const double f = midiHz(nt.midi);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double u = std::min(1.0, t / nt.seconds);
            const double scoop = centsRatio(-40.0 * std::exp(-t / 0.03));
            const double sag = last ? centsRatio(-70.0 * smoothstep((u - 0.25) / 0.75)) : 1.0;
            const double vib = last ? centsRatio(14.0 * smoothstep((t - 0.3) / 0.2) * std::sin(kTwoPi * 4.6 * t)) : 1.0;
            const double fr = f * scoop * sag * vib;
            const double osc =
                0.5 * s1.next(fr * centsRatio(-5.0)) + 0.5 * s2.next(fr * centsRatio(5.0)) + 0.35 * sq.next(fr);
            // the "wah": the filter opens quickly and closes over the note
            double open = smoothstep(t / 0.07) * (last ? 1.0 - 0.6 * smoothstep(u) : 1.0 - 0.75 * smoothstep(u / 0.9));
            if (last) open *= 0.75 + 0.25 * std::cos(kTwoPi * 3.2 * std::max(0.0, t - 0.25));
            // plunger-mute vowel: the two lowest formants glide from "oo" to "ah" as it opens
            const double f1 = wah.bandpass(osc, 350.0 + 420.0 * open, 4.0);
            const double f2 = wah2.bandpass(osc, 850.0 + 450.0 * open, 5.0);
            const double body = bodyLp.lowpass(osc, 500.0 + 1200.0 * open, 0.7);
            const double att = 1.0 - std::exp(-t / 0.015);
            const double rel = t < nt.seconds ? 1.0 : std::exp(-(t - nt.seconds) / (release / 4.0));
            const double fadeLast = last ? 1.0 - 0.5 * smoothstep((u - 0.5) / 0.5) : 1.0;
            v[i] = att * rel * fadeLast * soft.process(1.0 * f1 + 0.6 * f2 + 0.35 * body);
        }
        mixAt(b, v, nt.at, 1.0);
    }
    lowpassInPlace(b, 3500.0);
    ReverbSettings rs;
    rs.room = 0.6;
    rs.damping = 0.5;
    rs.wet = 0.22;
    b = withReverb(b, rs, 0.7);
    finishOneShot(b, kSfxPeakDb, 0.004, 0.4, 2.2);
    return b;
}

// "success": a quick happy C major arpeggio C5 E5 G5 C6 of bright plucks that rings into a soft
// chord, with a little bell sparkle on top.
Buffer renderSuccess() {
    Buffer b(samplesFor(1.6), 0.0);
    const double arp[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        const double at = 0.085 * i;
        const double sustain = i == 3 ? 0.6 : 0.4;
        mixAt(b, pluckTone(midiHz(arp[i]), 0.85, sustain, 10), at, 0.8);
        mixAt(b, bell(midiHz(arp[i] + 12.0), 0.25), at + 0.003, 0.12);  // glassy octave double
    }
    // soft chord under the last note
    {
        const double chord[] = {64, 67, 72};
        const std::size_t n = samplesFor(1.1);
        Buffer pad(n, 0.0);
        for (double m : chord) {
            Sine a, c(0.3);
            const double f = midiHz(m);
            for (std::size_t i = 0; i < n; ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double env = smoothstep(t / 0.08) * std::exp(-t / 0.4);
                pad[i] += env * (a.next(f * centsRatio(-3.0)) + 0.25 * c.next(2.0 * f * centsRatio(3.0)));
            }
        }
        fadeOut(pad, 0.3);
        mixAt(b, pad, 0.255, 0.12);
    }
    mixAt(b, bell(midiHz(100.0), 0.3), 0.34, 0.10);  // E7
    mixAt(b, bell(midiHz(103.0), 0.3), 0.40, 0.08);  // G7
    b = withEcho(b, 0.11, 0.22, 0.18, 3500.0, 0.3);
    ReverbSettings rs;
    rs.room = 0.7;
    rs.damping = 0.4;
    rs.wet = 0.28;
    b = withReverb(b, rs, 0.8);
    finishOneShot(b, kSfxPeakDb, 0.002, 0.45, 1.8);
    return b;
}

// "perfect": a brass fanfare in C - a rising pick-up G4 C5 E5 into a held C major chord topped by
// G5, with a soft timpani, a cymbal-like shimmer and a cascade of bells.
Buffer renderPerfect() {
    Buffer b(samplesFor(3.0), 0.0);
    std::uint64_t seed = 1200;
    struct N {
        double at, midi, seconds, gain;
    };
    const N pickup[] = {{0.00, 67, 0.10, 2.0}, {0.12, 72, 0.10, 2.1}, {0.24, 76, 0.10, 2.2}};
    for (const N& n : pickup) {
        mixAt(b, brassNote(n.midi, n.seconds, 0.9, ++seed), n.at, n.gain);
        mixAt(b, brassNote(n.midi - 12.0, n.seconds, 0.7, ++seed), n.at, n.gain * 0.45);
    }
    const double hit = 0.36;
    const N chord[] = {{hit, 79, 1.25, 0.9},  {hit, 76, 1.25, 0.6}, {hit, 72, 1.25, 0.6},
                       {hit, 67, 1.25, 0.45}, {hit, 60, 1.25, 0.5}, {hit, 48, 1.25, 0.45}};
    for (const N& n : chord) mixAt(b, brassNote(n.midi, n.seconds, 1.0, ++seed), n.at, n.gain);
    Rng rng(1300);
    // timpani: a low sine thump that settles in pitch, plus a felt-soft noise touch
    {
        const std::size_t n = samplesFor(1.2);
        Buffer tp(n, 0.0);
        Sine s;
        Svf lp;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double f = midiHz(43.0) * (1.0 + 0.12 * std::exp(-t / 0.04));  // G2
            tp[i] = (1.0 - std::exp(-t / 0.003)) * std::exp(-t / 0.35) *
                    (s.next(f) + 0.3 * lp.lowpass(rng.bipolar(), 500.0) * std::exp(-t / 0.05));
        }
        mixAt(b, tp, hit, 0.9);
    }
    // shimmer: high-passed noise swell like a soft cymbal
    {
        const std::size_t n = samplesFor(1.8);
        Buffer sh(n, 0.0);
        Svf hp, lp;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double env = (1.0 - std::exp(-t / 0.01)) * std::exp(-t / 0.55);
            sh[i] = env * lp.lowpass(hp.highpass(rng.bipolar(), 5000.0), 9500.0);
        }
        fadeOut(sh, 0.4);
        mixAt(b, sh, hit, 0.22);
    }
    // bell cascade C6 E6 G6 C7 E7 G7
    const double bells[] = {84, 88, 91, 96, 100, 103};
    for (int i = 0; i < 6; ++i) mixAt(b, bell(midiHz(bells[i]), 0.45), hit + 0.08 + 0.07 * i, 0.22);
    ReverbSettings rs;
    rs.room = 0.8;
    rs.damping = 0.4;
    rs.wet = 0.3;
    b = withReverb(b, rs, 1.0);
    finishOneShot(b, kSfxPeakDb, 0.003, 0.6, 2.8);
    return b;
}

}  // namespace soundgen
