// A burst of particles (sparks when a ball hits a pin, confetti on a level's end). Data only:
// the renderer draws the burst from these settings and the time since it was played.
#pragma once

#include "pb/core/Component.h"
#include "pb/math/Vector.h"

namespace pb {

class ParticleSystem : public Behaviour<ParticleSystem> {
public:
    ParticleSystem() = default;
    // A copy has the settings and plays on its own.
    ParticleSystem(const ParticleSystem& o)
        : Behaviour(o),
          burstCount_(o.burstCount_),
          duration_(o.duration_),
          color_(o.color_),
          startSpeed_(o.startSpeed_),
          startSize_(o.startSize_),
          playOnEnable_(o.playOnEnable_) {}

    // Particles emitted at once when the system plays.
    int burstCount() const { return burstCount_; }
    void setBurstCount(int n) { burstCount_ = n < 0 ? 0 : n; }
    // Seconds from the burst until its last particle is gone.
    float duration() const { return duration_; }
    void setDuration(float s) { duration_ = s < 0 ? 0 : s; }
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    // World units per second, and world units across.
    float startSpeed() const { return startSpeed_; }
    void setStartSpeed(float v) { startSpeed_ = v; }
    float startSize() const { return startSize_; }
    void setStartSize(float s) { startSize_ = s; }
    // Plays whenever the component becomes active and enabled.
    bool playOnEnable() const { return playOnEnable_; }
    void setPlayOnEnable(bool on) { playOnEnable_ = on; }

    // Starts the burst again from its beginning.
    void Play();
    // Ends the burst at once; its particles are gone.
    void Stop() { playing_ = false; }
    // Played and its duration has not yet passed (game time).
    bool isPlaying() const;
    // Game seconds since the burst was played (0 when it is not playing).
    float elapsed() const;
    // How many times it was played, so that each burst can look different.
    int playCount() const { return playCount_; }

    void OnEnable() override {
        if (playOnEnable_) Play();
    }

private:
    int burstCount_ = 20;
    float duration_ = 1;
    Color color_ = Color::white();
    float startSpeed_ = 5;
    float startSize_ = 0.1f;
    bool playOnEnable_ = true;

    bool playing_ = false;
    double playedAt_ = 0;
    int playCount_ = 0;
};

}  // namespace pb
