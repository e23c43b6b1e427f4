// The silent backend: no device, or OpenAL failed. Makes no sounds and plays nothing.
#pragma once

#include "pb/audio/Audio.h"

namespace pb {

// Accepts the calls of the audio interface and does nothing with them: added and looked-up sounds
// get a default id, playing reports false, and the counts are zero. It keeps just the suspended
// flag and the voice limit and sample rate given at construction, so callers read back what was
// set. Neither number is checked, so a limit of 0 is reported as 0.
class NullAudio final : public Audio {
public:
    explicit NullAudio(int voices = 16, int sampleRate = 44100)
        : voices_(voices), sampleRate_(sampleRate) {}
    std::string_view backendName() const override { return "none"; }
    bool silent() const override { return true; }
    SoundId addSound(std::string_view, std::span<const float>, int) override { return {}; }
    SoundId findSound(std::string_view) const override { return {}; }
    bool play(SoundId, float, float) override { return false; }
    void setLoop(SoundId, float) override {}
    bool loopPlaying() const override { return false; }
    void setSuspended(bool suspended) override { suspended_ = suspended; }
    bool suspended() const override { return suspended_; }
    int timesPlayed(SoundId) const override { return 0; }
    int voiceLimit() const override { return voices_; }
    int playingVoices() const override { return 0; }
    void advance(double) override {}
    std::span<const float> lastSamples() const override { return {}; }
    int sampleRate() const override { return sampleRate_; }

private:
    int voices_, sampleRate_;
    bool suspended_ = false;
};

}  // namespace pb
