/*
 * Computes the game's effects and its music loop as float samples and hands them to the audio
 * runtime under fixed names. `soundBank` looks each name up and, where it is missing, calls
 * `synthesise`, which lays tones and bursts of noise over one another in a `Track` and takes the
 * samples out scaled to a chosen peak. A `Track` serves one sound and `done` is its last call,
 * since that moves the buffer out. No state outlives a call and the noise starts from a fixed
 * seed, so a sound comes out the same each time. `ropeHitPitch` stands apart: it makes no samples,
 * just a pitch factor.
 */
#include "looks/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace looks {

namespace {

constexpr float kTau = 6.28318530718f;

enum class Wave { Sine, Square, Triangle };

// A tone from `hz` to `toHz` (an exponential sweep), with a linear attack and an exponential
// decay to about -60 dB at its end.
struct Tone {
    // `hz` has to be above 0, as the sweep divides by it; a `toHz` of 0 means that the pitch
    // holds. The sounds below name these fields in their initialisers, which C++ requires to
    // follow the order of declaration, so reordering fields breaks them.
    float hz = 440, toHz = 0;
    float seconds = 0.2f;
    float gain = 1;
    Wave wave = Wave::Sine;
    float attack = 0.004f;
    // 6.9 leaves exp(-6.9), about 0.001, at the end; 1 leaves 0.37, for a tone that stays loud
    // until its closing fade.
    float decay = 6.9f;                     // e-folds over the tone
    float vibratoHz = 0, vibratoDepth = 0;  // depth as a rate factor
    float harmonic2 = 0;                    // a second harmonic, for a plucked string
};

// `phase` is in radians and must not be negative, or the triangle's `fmod` would leave its range.
// Values outside the enum give silence.
float waveAt(Wave wave, float phase) {
    switch (wave) {
        case Wave::Sine:
            return std::sin(phase);
        case Wave::Square: {
            // A softened square: the sum of its first three odd harmonics.
            return (std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5) * 0.8f;
        }
        case Wave::Triangle: {
            const float t = std::fmod(phase / kTau, 1.0f);
            // Runs from 1 at the start of a turn through 0 at a quarter to -1 at the half, and
            // back. It starts at its top, so the tone's attack is what prevents a click.
            return 4 * std::abs(t - 0.5f) - 1;
        }
    }
    return 0;
}

// A mono buffer that sounds are mixed into. What is added sums with what is there, so layers may
// overlap freely and exceed 1 until `done` scales them.
class Track {
public:
    // The extra sample makes up for the fraction lost in the cast and keeps the buffer from being
    // empty. The zero fill matters, as everything is added on top.
    explicit Track(float seconds) : s_(static_cast<size_t>(seconds * kSoundRate) + 1, 0.0f) {}

    // Mixes one tone in, starting `at` seconds from the beginning. Times must not be negative, as
    // they are cast to unsigned counts. What would run past the end of the track is cut off there,
    // without its closing fade.
    void add(const Tone& t, float at) {
        const auto start = static_cast<size_t>(at * kSoundRate);
        const auto n = static_cast<size_t>(t.seconds * kSoundRate);
        const float to = t.toHz > 0 ? t.toHz : t.hz;
        // The sweep and the decay as factors a sample, the phase kept within one turn.
        const double sweep = std::pow(static_cast<double>(to) / t.hz, 1.0 / std::max<size_t>(n, 1));
        // The `max` avoids a division by zero for a tone shorter than one sample. These factors
        // are doubles because they are multiplied in tens of thousands of times, and rounding
        // errors would add up.
        const double fall = std::exp(-static_cast<double>(t.decay) / std::max<size_t>(n, 1));
        double hz = t.hz, decay = 1, phase = 0;
        // Pitch and level are carried on by one multiplication a sample. The sweep is thus even to
        // the ear: from 220 to 880 Hz the halfway point is 440, not 550.
        for (size_t i = 0; i < n && start + i < s_.size(); ++i, hz *= sweep, decay *= fall) {
            const float x = static_cast<float>(i) / static_cast<float>(n);
            const float time = static_cast<float>(i) / kSoundRate;
            double rate = hz;
            // The vibrato bends a copy of the pitch; applied to `hz` itself, it would pile up from
            // sample to sample in the sweep.
            if (t.vibratoHz > 0) rate *= 1 + t.vibratoDepth * std::sin(kTau * t.vibratoHz * time);
            phase += kTau * rate / kSoundRate;
            // One subtraction is enough as long as the pitch is below the sample rate, when a step
            // is less than a turn. A small phase also keeps its precision in the cast to float.
            if (phase >= kTau) phase -= kTau;
            const auto p = static_cast<float>(phase);
            float v = waveAt(t.wave, p);
            // Dividing by the sum of both strengths keeps the mix within the range of a single
            // wave: for 0.35, at most 1.35 / 1.35.
            if (t.harmonic2 > 0) v = (v + t.harmonic2 * std::sin(2 * p)) / (1 + t.harmonic2);
            s_[start + i] += v * t.gain * shape(time, x, t.attack) * static_cast<float>(decay);
        }
    }

    // Noise through a one-pole low-pass (`tone` 0 dark to 1 bright), decaying over `seconds`.
    void noise(float at, float seconds, float gain, float tone, float decay = 6.9f) {
        const auto start = static_cast<size_t>(at * kSoundRate);
        const auto n = static_cast<size_t>(seconds * kSoundRate);
        const double fall = std::exp(-static_cast<double>(decay) / std::max<size_t>(n, 1));
        double level = 1;
        float low = 0;
        for (size_t i = 0; i < n && start + i < s_.size(); ++i, level *= fall) {
            // A linear congruential generator that relies on unsigned wrap-around. The seed is a
            // member, so a second burst in the same track carries on the sequence instead of
            // repeating it.
            seed_ = seed_ * 1664525u + 1013904223u;
            // Drops the low 8 bits, the least random ones of such a generator. The 24 left fit a
            // float exactly and, divided by 2^23 less 1, give -1 up to just under 1.
            const float white = static_cast<float>(seed_ >> 8) / 8388608.0f - 1.0f;
            // Moves the output a fraction `tone` of the way to the new value. At 1 the noise
            // passes unchanged; at 0 the output would stay at 0, so `tone` has to be above it.
            low += tone * (white - low);
            const float x = static_cast<float>(i) / static_cast<float>(n);
            s_[start + i] += low * gain * shape(static_cast<float>(i) / kSoundRate, x, 0.001f) *
                             static_cast<float>(level);
        }
    }

    // Scaled so that its loudest sample is `peak`.
    std::vector<float> done(float peak) {
        // Gains in a track therefore set only the balance between its layers; the loudness comes
        // from `peak`. A silent track skips the scaling, which would divide by zero.
        float most = 0;
        for (float v : s_) most = std::max(most, std::abs(v));
        if (most > 0)
            for (float& v : s_) v *= peak / most;
        // The explicit move is needed, as a member is not moved by a plain return. It leaves the
        // track spent.
        return std::move(s_);
    }

private:
    // The envelope but its exponential fall: the attack's rise, and the pull to zero over the
    // last tenth so that the tone ends silent.
    static float shape(float time, float x, float attack) {
        // With an attack of 0.004 the level is 0.5 after 0.002 seconds; at x = 0.95 the tail is (1
        // - 0.95) * 10 = 0.5. Without the tail, a tone with little decay would stop with a click.
        const float rise = attack > 0 ? std::min(1.0f, time / attack) : 1.0f;
        const float tail = x > 0.9f ? (1 - x) * 10 : 1.0f;
        return rise * tail;
    }

    std::vector<float> s_;
    uint32_t seed_ = 12345;
};

// Equal-tempered note `semitones` from A4.
float note(float semitones) {
    // Twelve semitones double the pitch: 12 gives 880 Hz, and 3 gives about 523 Hz.
    return 440.0f * std::pow(2.0f, semitones / 12.0f);
}

// Semitones above A4, so subtracting 12 moves a note down an octave.
constexpr float kC5 = 3, kE5 = 7, kG5 = 10, kA5 = 12, kC6 = 15, kD6 = 17, kE6 = 19, kG6 = 22;

std::vector<float> music() {
    // Eight bars at 96 beats a minute: a soft pentatonic melody over a two-note bass, made to
    // loop without a seam (every note ends inside the loop).
    const float beat = 60.0f / 96.0f;
    const float bars = 8;
    // 8 bars of 4 beats at 0.625 seconds make 20 seconds.
    Track t(bars * 4 * beat);
    const float melody[] = {kC5, kE5, kG5, kE5, kA5, kG5, kE5,      kD6 - 12,
                            kC5, kE5, kG5, kA5, kG5, kE5, kD6 - 12, kC5};
    // A note starts every 2 beats and lasts 1.8, so the last one runs from 18.75 to 19.875
    // seconds. One much longer would be cut at the loop's end and click.
    for (int i = 0; i < 16; ++i)
        t.add({.hz = note(melody[i]),
               .seconds = beat * 1.8f,
               .gain = 0.35f,
               .wave = Wave::Triangle,
               .attack = 0.02f,
               .decay = 3.0f},
              static_cast<float>(i) * 2 * beat);
    const float bass[] = {kC5 - 24, kA5 - 36, kG5 - 36, kC5 - 24};
    // The four bass notes are gone through twice, one a bar. The last starts at 17.5 seconds and
    // lasts 2.25, so it too ends before 20.
    for (int bar = 0; bar < 8; ++bar)
        t.add({.hz = note(bass[bar % 4]),
               .seconds = beat * 3.6f,
               .gain = 0.4f,
               .attack = 0.05f,
               .decay = 2.0f},
              static_cast<float>(bar) * 4 * beat);
    return t.done(0.8f);
}

}  // namespace

// Builds the samples anew on each call. A case sizes its track to hold its latest tone to the end,
// so lengthening or delaying a tone may call for a longer track. `Count` and values outside the
// enum give an empty vector.
std::vector<float> synthesise(Sound sound) {
    switch (sound) {
        case Sound::RopeHit: {
            Track t(0.22f);
            t.add({.hz = 392,
                   .toHz = 380,
                   .seconds = 0.22f,
                   .attack = 0.002f,
                   .decay = 7,
                   .harmonic2 = 0.35f},
                  0);
            // 12 milliseconds of noise over the start of the tone, for the click of the impact.
            t.noise(0, 0.012f, 0.25f, 0.6f);
            return t.done(0.9f);
        }
        case Sound::Coin: {
            Track t(0.2f);
            t.add({.hz = note(kE6 - 2),
                   .seconds = 0.06f,
                   .gain = 0.7f,
                   .wave = Wave::Square,
                   .decay = 1},
                  0);
            // Starts 5 milliseconds before the first note ends, so there is no gap between them,
            // and ends at 0.195 seconds, within the track's 0.2.
            t.add({.hz = note(kE6 + 3),
                   .seconds = 0.14f,
                   .gain = 0.7f,
                   .wave = Wave::Square,
                   .decay = 5},
                  0.055f);
            return t.done(0.7f);
        }
        case Sound::Basket: {
            Track t(0.42f);
            const float steps[] = {kC6, kE6, kG6};
            // The notes start 0.09 apart and last 0.2, so they overlap; the last one ends at 0.38
            // of 0.42 seconds.
            for (int i = 0; i < 3; ++i)
                t.add({.hz = note(steps[i]),
                       .seconds = 0.2f,
                       .gain = 0.7f,
                       .wave = Wave::Square,
                       .decay = 4},
                      0.09f * static_cast<float>(i));
            return t.done(0.85f);
        }
        case Sound::Purchase: {
            Track t(0.35f);
            t.add({.hz = 500, .toHz = 1000, .seconds = 0.12f, .gain = 0.6f, .decay = 1}, 0);
            t.add(
                {.hz = note(kE6), .seconds = 0.22f, .gain = 0.7f, .wave = Wave::Square, .decay = 5},
                0.11f);
            return t.done(0.85f);
        }
        case Sound::Refused: {
            Track t(0.3f);
            t.add({.hz = 190, .toHz = 160, .seconds = 0.11f, .wave = Wave::Square, .decay = 1.5f},
                  0);
            // Starts 0.03 seconds after the first buzz has ended, which leaves a short gap, and
            // carries on downwards from the 160 Hz where that one stopped.
            t.add({.hz = 160, .toHz = 130, .seconds = 0.14f, .wave = Wave::Square, .decay = 2},
                  0.14f);
            return t.done(0.7f);
        }
        case Sound::MergeRise: {
            Track t(0.9f);
            // The attack takes two thirds of the sound, so it swells instead of striking. Both
            // tones rise two octaves over the same time, which keeps the second about a fifth
            // above this one, at 3 to 2.
            t.add({.hz = 220,
                   .toHz = 880,
                   .seconds = 0.9f,
                   .gain = 0.8f,
                   .attack = 0.6f,
                   .decay = 0.5f,
                   .vibratoHz = 9,
                   .vibratoDepth = 0.02f},
                  0);
            t.add({.hz = 330,
                   .toHz = 1320,
                   .seconds = 0.9f,
                   .gain = 0.3f,
                   .wave = Wave::Triangle,
                   .attack = 0.6f,
                   .decay = 0.5f},
                  0);
            return t.done(0.75f);
        }
        case Sound::MergeBurst: {
            Track t(0.6f);
            // The burst of noise opens the sound, and the two notes follow 0.02 and 0.05 seconds
            // later to ring on after it has faded.
            t.noise(0, 0.4f, 1.0f, 0.35f, 8);
            t.add({.hz = note(kC6), .seconds = 0.5f, .gain = 0.5f, .decay = 5}, 0.02f);
            t.add({.hz = note(kG6), .seconds = 0.45f, .gain = 0.35f, .decay = 5}, 0.05f);
            return t.done(0.9f);
        }
        case Sound::RopeSnap: {
            Track t(0.08f);
            t.noise(0, 0.02f, 0.6f, 0.8f);
            t.add({.hz = 1400, .toHz = 700, .seconds = 0.07f, .gain = 0.8f, .decay = 5}, 0);
            return t.done(0.75f);
        }
        case Sound::RopeTooLong: {
            Track t(0.25f);
            t.add({.hz = 420, .toHz = 240, .seconds = 0.25f, .wave = Wave::Square, .decay = 2.5f},
                  0);
            return t.done(0.65f);
        }
        case Sound::PopUp: {
            Track t(0.16f);
            t.add({.hz = 520, .toHz = 1040, .seconds = 0.16f, .attack = 0.01f, .decay = 3}, 0);
            return t.done(0.6f);
        }
        case Sound::Reward: {
            Track t(0.8f);
            const float steps[] = {kC5, kE5, kG5, kC6};
            for (int i = 0; i < 4; ++i)
                t.add({.hz = note(steps[i]),
                       .seconds = 0.4f,
                       .gain = 0.6f,
                       .decay = 4,
                       .harmonic2 = 0.2f},
                      0.08f * static_cast<float>(i));
            return t.done(0.85f);
        }
        case Sound::GiftHit: {
            Track t(0.1f);
            t.add({.hz = 240, .toHz = 180, .seconds = 0.1f, .decay = 7}, 0);
            t.noise(0, 0.015f, 0.5f, 0.5f);
            return t.done(0.75f);
        }
        case Sound::GiftBurst: {
            Track t(0.6f);
            t.noise(0, 0.3f, 1.0f, 0.5f, 7);
            t.add({.hz = note(kE6), .seconds = 0.3f, .gain = 0.4f, .decay = 5}, 0.08f);
            t.add({.hz = note(kG6), .seconds = 0.3f, .gain = 0.4f, .decay = 5}, 0.16f);
            // The last of three rising notes, 0.08 seconds apart; it ends at 0.54 of 0.6 seconds.
            t.add({.hz = note(kC6 + 12), .seconds = 0.3f, .gain = 0.4f, .decay = 5}, 0.24f);
            return t.done(0.85f);
        }
        case Sound::BalloonAppear: {
            Track t(0.4f);
            t.add({.hz = 700,
                   .toHz = 1100,
                   .seconds = 0.4f,
                   .attack = 0.08f,
                   .decay = 2.5f,
                   .vibratoHz = 7,
                   .vibratoDepth = 0.03f},
                  0);
            return t.done(0.5f);
        }
        case Sound::BalloonTap: {
            Track t(0.12f);
            t.noise(0, 0.04f, 1.0f, 0.9f, 5);
            t.add({.hz = 1500, .toHz = 300, .seconds = 0.1f, .gain = 0.6f, .decay = 5}, 0);
            return t.done(0.85f);
        }
        case Sound::LevelComplete: {
            Track t(1.5f);
            const float steps[] = {kC5, kE5, kG5, kC6};
            for (int i = 0; i < 4; ++i)
                t.add({.hz = note(steps[i]),
                       .seconds = 0.3f,
                       .gain = 0.5f,
                       .wave = Wave::Square,
                       .decay = 3},
                      0.13f * static_cast<float>(i));
            // The closing chord starts at 0.52 = 4 * 0.13, the next step in the rhythm of the four
            // notes before it, and ends at 1.47 of 1.5 seconds.
            for (float s : {kC6, kE6, kG6})
                t.add({.hz = note(s),
                       .seconds = 0.95f,
                       .gain = 0.35f,
                       .attack = 0.01f,
                       .decay = 3.5f,
                       .vibratoHz = 5,
                       .vibratoDepth = 0.004f},
                      0.52f);
            return t.done(0.9f);
        }
        case Sound::Music:
            return music();
        // Not a sound but the number of them; named here so that the switch covers the whole enum.
        case Sound::Count:
            break;
    }
    return {};
}

SoundBank soundBank(pb::Audio& audio) {
    // Matched to `Sound` by position, so a new sound goes in the same place in both lists. The
    // assertion below catches a missing name, but not two that are swapped.
    static constexpr const char* kNames[] = {
        "rope_hit",    "coin",           "basket",        "purchase",       "refused", "merge_rise",
        "merge_burst", "rope_snap",      "rope_too_long", "pop_up",         "reward",  "gift_hit",
        "gift_burst",  "balloon_appear", "balloon_tap",   "level_complete", "music"};
    static_assert(std::size(kNames) == static_cast<size_t>(Sound::Count));
    SoundBank bank;
    // A silent backend gets a bank of default ids, which spares the synthesis.
    if (audio.silent()) return bank;
    for (size_t i = 0; i < bank.ids.size(); ++i) {
        // Looking the name up first makes repeated calls cheap: samples, among them 20 seconds of
        // music, are computed just for names not found.
        bank.ids[i] = audio.findSound(kNames[i]);
        if (!bank.ids[i].valid())
            bank.ids[i] = audio.addSound(kNames[i], synthesise(static_cast<Sound>(i)), kSoundRate);
    }
    return bank;
}

// A factor on the playback rate: level 1 gives 1, level 6 is 12 semitones up and gives 2, level 10
// gives 2^(21/12), about 3.36. The clamp also keeps the index inside the table.
float ropeHitPitch(int level) {
    static constexpr int kSteps[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
    const int l = std::clamp(level, 1, 10);
    return std::pow(2.0f, static_cast<float>(kSteps[l - 1]) / 12.0f);
}

}  // namespace looks
