// The game's events heard: each cue plays its sound from the bank (src/looks/Sounds) when the
// sound setting is on. Coins and rope hits thin out when many come at once, so that a full
// board does not roar: at most a few in any 100 ms, each softer the more came lately. The
// music loop follows the music setting. Without a SoundCues in the scene a cue does nothing.
#pragma once

#include <array>

#include "looks/Sounds.h"
#include "pb/core/Component.h"

class SoundCues : public pb::Behaviour<SoundCues> {
public:
    static inline pb::Ref<SoundCues> instance;

    // At most this many coins (and, apart, rope hits) start in any 100 ms.
    static constexpr int kBurstLimit = 4;

    // The cue of one event; `level` is the ball's level for a rope hit.
    static void Play(looks::Sound sound, int level = 1);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    // The starts of the last kBurstLimit sounds of a thinned kind, in game time.
    struct Burst {
        std::array<double, kBurstLimit> starts{};
        int next = 0;
        int count = 0;
    };
    void play(looks::Sound sound, int level);
    // The gain of a thinned sound now (0: skipped), counting it.
    float thinned(Burst& burst, float gain);

    looks::SoundBank bank_;
    Burst coins_, hits_;
    bool musicPlaying_ = false;
};
