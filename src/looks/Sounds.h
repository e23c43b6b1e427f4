// The game's sounds, synthesised from sine, square and noise with envelopes and pitch sweeps,
// made into the runtime's sound buffers once and found again after.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "pb/audio/Audio.h"

namespace looks {

enum class Sound {
    RopeHit,  // played at a pitch that rises with the ball's level
    Coin,
    Basket,
    Purchase,
    Refused,
    MergeRise,
    MergeBurst,
    RopeSnap,
    RopeTooLong,
    PopUp,
    Reward,
    GiftHit,
    GiftBurst,
    BalloonAppear,
    BalloonTap,
    LevelComplete,
    Music,  // the quiet background loop
    Count
};

inline constexpr int kSoundRate = 44100;

struct SoundBank {
    std::array<pb::SoundId, static_cast<size_t>(Sound::Count)> ids{};
    pb::SoundId operator[](Sound s) const { return ids[static_cast<size_t>(s)]; }
};

// The sound's samples, mono at kSoundRate, peaks within [-1, 1].
std::vector<float> synthesise(Sound sound);
// The bank of `audio`: made the first time (nothing on a silent backend), found after.
SoundBank soundBank(pb::Audio& audio);
// The rope hit's pitch for a ball of `level` (1 to 10; others clamped): a pentatonic step up
// per level.
float ropeHitPitch(int level);

}  // namespace looks
