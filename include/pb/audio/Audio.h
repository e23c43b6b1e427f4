// Sound: buffers made once at start from PCM, a fixed pool of voices that play them, one loop
// voice (the music), suspended while the game is paused. The backend is chosen when the
// engine is made: a device, a loopback device that renders each frame's samples on demand
// (headless, tests), or nothing (no device, or OpenAL failed: silent).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace pb {

struct SoundId {
    int index = -1;
    bool valid() const { return index >= 0; }
};

enum class AudioOutput { None, Loopback, Device };

struct AudioConfig {
    AudioOutput output = AudioOutput::None;
    int sampleRate = 44100;
    int voices = 16;
    // Loopback: the mix is also written to this WAV file (mono, 16-bit) when not empty.
    std::string wavPath;
};

class Audio {
public:
    virtual ~Audio() = default;

    // "none", "loopback" or "device".
    virtual std::string_view backendName() const = 0;
    // True when nothing is heard (the null backend): the game need not make its sounds.
    virtual bool silent() const = 0;

    // A sound from mono PCM in [-1, 1] (louder samples are clamped), made once at start.
    // Invalid on the null backend or when the backend refuses it (one log line).
    virtual SoundId addSound(std::string_view name, std::span<const float> samples,
                             int sampleRate) = 0;
    virtual SoundId findSound(std::string_view name) const = 0;

    // Starts the sound on a free voice at `gain` (0 to 1) and `pitch` (a rate factor). With
    // every voice busy it takes the quietest one when that is quieter than the new sound, else
    // the sound is dropped. The mix never exceeds full scale: a sound gets at most the headroom
    // that the voices already playing leave. False when nothing was started.
    virtual bool play(SoundId sound, float gain = 1.0f, float pitch = 1.0f) = 0;
    // The loop voice (the music), outside the pool; an invalid sound stops it.
    virtual void setLoop(SoundId sound, float gain) = 0;
    virtual bool loopPlaying() const = 0;

    // While suspended every voice stands still and a sound played waits, silent; resuming goes
    // on where the voices stood and starts what waited.
    virtual void setSuspended(bool suspended) = 0;
    virtual bool suspended() const = 0;

    // How many times the sound has started on a voice (dropped plays not counted).
    virtual int timesPlayed(SoundId sound) const = 0;

    virtual int voiceLimit() const = 0;
    // Voices of the pool playing now (the loop voice not counted).
    virtual int playingVoices() const = 0;

    // The engine calls it at the end of every frame with the frame's real duration: the
    // loopback renders that many samples (carrying the fractions over).
    virtual void advance(double realDeltaSeconds) = 0;
    // The mono samples the last advance rendered (loopback; empty otherwise).
    virtual std::span<const float> lastSamples() const = 0;
    virtual int sampleRate() const = 0;
};

// The backend the configuration asks for; the null one, with one log line, when it cannot be had.
std::unique_ptr<Audio> createAudio(const AudioConfig& config);

}  // namespace pb
