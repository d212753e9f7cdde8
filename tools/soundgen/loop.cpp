// The calm background loop "soundloop": 30 s (8 bars of 4/4 at 64 BPM) in D major pentatonic,
// soft pads, a round bass, a gentle plucked melody with a harp-like off-beat arpeggio, a few
// chimes, an echo and a reverb.
//
// Seamless by construction: every note is rendered at its start time and everything that would
// ring past the loop end is wrapped around (modulo the loop length) onto the start, so the sum
// is exactly periodic. The echo and reverb then run over three periods of that periodic signal
// and the last period is kept: their state at its start is the state they reach at its end, so
// the end of the file joins its start like any two neighbouring samples.
#include "clips.h"

namespace soundgen {

namespace {

constexpr double kBpm = 64.0;
constexpr double kBeat = 60.0 / kBpm;
constexpr int kBeats = 32;
constexpr double kLoopSeconds = kBeats * kBeat;  // 30 s

class Wrapped {
public:
    Wrapped() : buf_(samplesFor(kLoopSeconds), 0.0) {}
    void add(const Buffer& note, double beats, double gain) {
        const std::size_t n = buf_.size();
        const std::size_t start = samplesFor(std::fmod(beats * kBeat + kLoopSeconds, kLoopSeconds)) % n;
        for (std::size_t i = 0; i < note.size(); ++i) buf_[(start + i) % n] += gain * note[i];
    }
    Buffer& data() { return buf_; }

private:
    Buffer buf_;
};

// Runs an effect over `reps` copies of one period and returns the last period (steady state).
template <class Effect>
Buffer steadyState(const Buffer& period, int reps, Effect effect) {
    const std::size_t n = period.size();
    Buffer in(n * reps);
    for (int r = 0; r < reps; ++r) std::copy(period.begin(), period.end(), in.begin() + r * n);
    Buffer out = effect(in);
    return Buffer(out.begin() + (reps - 1) * n, out.begin() + reps * n);
}

// Pad voice: two detuned saws and a sine, slow attack, long release, a low-pass that breathes.
Buffer padNote(double midi, double holdSeconds, std::uint64_t seed) {
    Rng rng(seed);
    const double attack = 2.2, release = 4.5;
    const std::size_t n = samplesFor(holdSeconds + release);
    Buffer out(n, 0.0);
    Saw a(rng.uniform()), b(rng.uniform());
    Sine s(rng.uniform());
    Svf lp;
    const double f = midiHz(midi);
    const double lfoPhase = rng.uniform();
    const double lfoRate = rng.range(0.09, 0.16);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double att = std::pow(std::sin(0.5 * kPi * std::min(1.0, t / attack)), 2.0);
        const double rel = t < holdSeconds ? 1.0 : std::exp(-(t - holdSeconds) / (release / 5.0));
        const double env = att * rel;
        const double lfo = 0.5 + 0.5 * std::sin(kTwoPi * (lfoRate * t + lfoPhase));
        const double cutoff = 450.0 + 550.0 * env * lfo + 0.8 * f;
        const double osc = 0.5 * a.next(f * centsRatio(-6.0)) + 0.5 * b.next(f * centsRatio(6.0)) + 0.6 * s.next(f);
        out[i] = env * lp.lowpass(osc, cutoff, 0.6);
    }
    const std::size_t nf = std::min(n, samplesFor(0.05));
    for (std::size_t i = 0; i < nf; ++i) out[n - 1 - i] *= static_cast<double>(i) / nf;
    return out;
}

Buffer bassNote(double midi) {
    std::vector<Partial> ps = {{1.0, 1.0, 1.4}, {2.0, 0.40, 0.7}, {3.0, 0.16, 0.35}, {4.0, 0.06, 0.2}};
    return additiveTone(midiHz(midi), ps, 0.015, 5.0);
}

Buffer chime(double midi) {
    std::vector<Partial> ps = {
        {1.0, 1.0, 1.4, 0.7}, {1.0, 0.6, 1.2, -0.6, 0.3}, {2.76, 0.22, 0.35}, {5.40, 0.06, 0.12}};
    return additiveTone(midiHz(midi), ps, 0.003, 8.0);
}

}  // namespace

Buffer renderSoundLoop() {
    Rng rng(2024);
    Wrapped pads, bass, plucks, chimes;

    // 2 bars per chord: D(add9) | Bm7 | Gmaj7 | Asus4 -> back to D
    struct Chord {
        double voices[4];
        double root;
        double arp[4];
    };
    const Chord chords[4] = {
        {{50, 57, 64, 66}, 50, {57, 62, 66, 64}},  // D add9
        {{54, 57, 59, 62}, 47, {59, 62, 66, 69}},  // Bm7
        {{55, 59, 62, 66}, 43, {59, 62, 67, 66}},  // Gmaj7
        {{57, 62, 64, 69}, 45, {57, 62, 64, 69}},  // Asus4
    };
    std::uint64_t seed = 3000;
    for (int c = 0; c < 4; ++c) {
        const double at = c * 8.0 - 0.3;  // pads breathe in just before the bar
        for (double v : chords[c].voices) pads.add(padNote(v, 8.0 * kBeat, ++seed), at, 1.0);
        for (int bar = 0; bar < 2; ++bar) {
            const double b0 = c * 8.0 + bar * 4.0;
            bass.add(bassNote(chords[c].root), b0, 1.0);
            bass.add(bassNote(chords[c].root + (bar == 0 ? 7.0 : 12.0)), b0 + 2.5, 0.45);
            static constexpr int kOrder[2][4] = {{0, 1, 2, 1}, {0, 2, 3, 1}};
            for (int k = 0; k < 4; ++k) {
                const double jitter = rng.range(-0.012, 0.012);
                const double vel = rng.range(0.35, 0.5);
                plucks.add(pluckTone(midiHz(chords[c].arp[kOrder[bar][k]]), vel, 0.55, 8), b0 + k + 0.5 + jitter,
                           0.35 * vel);
            }
        }
    }

    struct Note {
        double beat, midi, vel;
    };
    const Note melody[] = {
        {0, 78, .8},   {1, 81, .6},    {2, 76, .7},   {3, 74, .6},    // D
        {4, 76, .7},   {5.5, 78, .5},  {6, 69, .6},                   //
        {8, 74, .75},  {9, 78, .6},    {10, 83, .7},  {11, 81, .55},  // Bm
        {12, 78, .7},  {13.5, 76, .5}, {14, 74, .6},                  //
        {16, 71, .7},  {17, 74, .6},   {18, 76, .7},  {19, 78, .6},   // G
        {20, 81, .75}, {21.5, 78, .5}, {22, 76, .6},  {23, 74, .5},   //
        {24, 76, .7},  {25, 69, .55},  {26, 71, .6},  {27, 74, .6},   // Asus
        {28, 76, .7},  {29.5, 74, .5}, {30, 69, .55}, {31, 71, .42},  //
    };
    for (const Note& n : melody) {
        const double jitter = rng.range(-0.01, 0.01);
        plucks.add(pluckTone(midiHz(n.midi), n.vel, 0.9, 10), n.beat + jitter, 0.75 * n.vel);
    }
    const Note bells[] = {{2, 90, 1}, {10, 86, 1}, {18, 93, 0.8}, {26, 88, 1}, {14.5, 95, 0.5}, {30.5, 86, 0.6}};
    for (const Note& n : bells) chimes.add(chime(n.midi), n.beat, n.vel);

    // echo on the plucks and chimes (a dotted eighth), then everything into one reverb
    Buffer sparkle(pads.data().size(), 0.0);
    for (std::size_t i = 0; i < sparkle.size(); ++i) sparkle[i] = plucks.data()[i] + 0.10 * chimes.data()[i];
    sparkle =
        steadyState(sparkle, 3, [](const Buffer& in) { return withEcho(in, 0.75 * kBeat, 0.32, 0.28, 2600.0, 0.0); });

    Buffer mix(sparkle.size(), 0.0);
    for (std::size_t i = 0; i < mix.size(); ++i) mix[i] = 0.10 * pads.data()[i] + 0.22 * bass.data()[i] + sparkle[i];

    ReverbSettings rs;
    rs.room = 0.82;
    rs.damping = 0.45;
    rs.size = 1.1;
    rs.wet = 0.32;
    rs.predelay = 0.02;
    rs.lowCut = 220.0;
    rs.highCut = 6000.0;
    mix = steadyState(mix, 2, [&rs](const Buffer& in) { return withReverb(in, rs, 0.0); });
    // DC blocker and low cut, also run in steady state so the filter state wraps too
    mix = steadyState(mix, 2, [](const Buffer& in) {
        Buffer out = in;
        highpassInPlace(out, 35.0);
        return out;
    });
    normalizePeak(mix, kLoopPeakDb);
    return mix;
}

}  // namespace soundgen
