// Sound through OpenAL: on the platform's output device, or on a loopback device that renders
// the mix into memory when asked (ALC_SOFT_loopback), one frame's samples per frame.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pb/audio/Audio.h"

namespace pb {

class WavWriter;

class OpenAlAudio final : public Audio {
public:
    // Null, with one log line, when the device, its context or its voices cannot be had.
    static std::unique_ptr<OpenAlAudio> open(const AudioConfig& config);
    ~OpenAlAudio() override;

    std::string_view backendName() const override { return loopback_ ? "loopback" : "device"; }
    bool silent() const override { return false; }
    SoundId addSound(std::string_view name, std::span<const float> samples,
                     int sampleRate) override;
    SoundId findSound(std::string_view name) const override;
    bool play(SoundId sound, float gain, float pitch) override;
    void setLoop(SoundId sound, float gain) override;
    bool loopPlaying() const override;
    void setSuspended(bool suspended) override;
    bool suspended() const override { return suspended_; }
    int timesPlayed(SoundId sound) const override;
    int voiceLimit() const override { return static_cast<int>(voices_.size()); }
    int playingVoices() const override;
    void advance(double realDeltaSeconds) override;
    std::span<const float> lastSamples() const override { return rendered_; }
    int sampleRate() const override { return sampleRate_; }

private:
    // Blocks of a sound over which its loudness is kept, for the headroom.
    static constexpr int kBlock = 256;
    struct Sound {
        ALuint buffer = 0;
        // peakFrom[b]: the largest |sample| from block b to the end.
        std::vector<float> peakFrom;
        int played = 0;
    };
    struct Voice {
        ALuint source = 0;
        int sound = -1;
        float gain = 0;
        bool pausedBySuspend = false;
    };

    OpenAlAudio() = default;
    bool start(const AudioConfig& config);
    bool isPlaying(ALuint source) const;
    // Playing, paused by a suspension, or waiting for the sound to resume.
    bool busy(const Voice& voice) const;
    // The loudest sample the voice can still add to the mix (0 when it is idle).
    float remainingPeak(const Voice& voice) const;
    void startVoice(Voice& voice, int sound, float gain, float pitch);

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    bool loopback_ = false;
    int sampleRate_ = 44100;
    bool suspended_ = false;
    std::vector<Sound> sounds_;
    std::map<std::string, int, std::less<>> names_;
    std::vector<Voice> voices_;
    Voice loop_;
    // Loopback: the render entry point, the last frame's samples and the fraction carried.
    void (*render_)(ALCdevice*, ALCvoid*, ALCsizei) = nullptr;
    std::vector<float> rendered_;
    double owed_ = 0;
    std::unique_ptr<WavWriter> wav_;
};

}  // namespace pb
