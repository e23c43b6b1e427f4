/*
 * Chooses the sound backend: OpenAL unless the configuration asks for none, and the silent one
 * when OpenAL does not open.
 */
#include "pb/audio/Audio.h"

#include "platform/audio/NullAudio.h"
#include "platform/audio/OpenAlAudio.h"

namespace pb {

std::unique_ptr<Audio> createAudio(const AudioConfig& config) {
    if (config.output != AudioOutput::None)
        if (auto audio = OpenAlAudio::open(config)) return audio;
    return std::make_unique<NullAudio>(config.voices, config.sampleRate);
}

}  // namespace pb
