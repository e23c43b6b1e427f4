/*
 * Turns game events into sounds through one registered instance that owns the sound bank. The
 * static Play() forwards to that instance, which checks the bank and the sound setting, picks a
 * gain and, for coins and rope hits, passes it through thinned(). Update() separately keeps the
 * music loop in step with its own setting.
 */
#include "effects/SoundCues.h"

#include "flow/Settings.h"
#include "pb/core/Engine.h"

namespace {

constexpr double kBurstWindow = 0.1;  // seconds
constexpr float kMusicGain = 0.18f;

float baseGain(looks::Sound sound) {
    switch (sound) {
        case looks::Sound::RopeHit:
            return 0.45f;
        case looks::Sound::Coin:
            return 0.3f;
        case looks::Sound::GiftHit:
            return 0.5f;
        case looks::Sound::RopeSnap:
            return 0.6f;
        default:
            return 0.8f;
    }
}

}  // namespace

void SoundCues::Awake() {
    if (!instance.get()) instance = this;
    bank_ = looks::soundBank(pb::engine().audio());
}

void SoundCues::OnDestroy() {
    // Only the registered instance stops the music; a duplicate going away must not silence it.
    if (instance.get() == this) {
        pb::engine().audio().setLoop({}, 0);
        instance = {};
    }
}

void SoundCues::Update() {
    const bool music = Settings::musicOn();
    // The loop is touched only when the setting changes. musicPlaying_ begins false, so the first
    // update starts the music if it is on.
    if (music == musicPlaying_) return;
    musicPlaying_ = music;
    pb::engine().audio().setLoop(music ? bank_[looks::Sound::Music] : pb::SoundId{}, kMusicGain);
}

void SoundCues::Play(looks::Sound sound, int level) {
    if (SoundCues* cues = instance.get()) cues->play(sound, level);
}

// Uses the burst as a ring: once it is full, next points at the oldest start, which the new one
// overwrites. Skipped sounds are not recorded, so they do not prolong the silence.
float SoundCues::thinned(Burst& burst, float gain) {
    const double now = pb::engine().time().time();
    // The oldest of the last kBurstLimit starts still inside the window: the window is full.
    if (burst.count == kBurstLimit && now - burst.starts[burst.next] < kBurstWindow) return 0;
    // Softer the more started lately (within four windows).
    int recent = 0;
    for (int i = 0; i < burst.count; ++i)
        if (now - burst.starts[i] < 4 * kBurstWindow) ++recent;
    burst.starts[burst.next] = now;
    burst.next = (burst.next + 1) % kBurstLimit;
    if (burst.count < kBurstLimit) ++burst.count;
    // A coin at 0.3 with two starts in the last 0.4 s plays at 0.3 / 2 = 0.15.
    return gain / (1.0f + 0.5f * static_cast<float>(recent));
}

void SoundCues::play(looks::Sound sound, int level) {
    // The bank first: a silent run (headless) has no sounds, and skips reading the setting on
    // every hit.
    const pb::SoundId id = bank_[sound];
    if (!id.valid() || !Settings::soundOn()) return;
    float gain = baseGain(sound);
    float pitch = 1.0f;
    // Coins and rope hits have separate bursts, so a rush of one does not mute the other.
    if (sound == looks::Sound::Coin) gain = thinned(coins_, gain);
    if (sound == looks::Sound::RopeHit) {
        gain = thinned(hits_, gain);
        pitch = looks::ropeHitPitch(level);
    }
    if (gain <= 0) return;
    pb::engine().audio().play(id, gain, pitch);
}
