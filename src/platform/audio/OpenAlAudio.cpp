/*
 * Plays sounds through a fixed pool of OpenAL sources and one more source for a loop, fitting each
 * new sound into the headroom the others leave. Opening makes the device, context and sources;
 * adding a sound makes its buffer and a table of the peaks still to come, which playing reads to
 * find the gain it may use. Suspending pauses the sources and marks them, and the mark keeps them
 * counted as busy until they resume. A loopback device renders only when the object is advanced.
 */
#include "platform/audio/OpenAlAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#endif

#include "pb/core/Log.h"
#include "platform/audio/WavWriter.h"

namespace pb {

namespace {

// The loudest the whole mix may get: the headroom the voices share, a little under full scale
// so that the resampler's rounding never reaches it.
constexpr float kMixCeiling = 0.98f;
// A sound squeezed below this gain by the headroom is not worth a voice.
constexpr float kLeastGain = 0.02f;

// Reading the error also clears it. A bare alGetError() therefore goes before the calls to be
// checked, so that an older error is not blamed on them.
bool alFailed() {
    return alGetError() != AL_NO_ERROR;
}

}  // namespace

std::unique_ptr<OpenAlAudio> OpenAlAudio::open(const AudioConfig& config) {
    std::unique_ptr<OpenAlAudio> audio(new OpenAlAudio());
    // A failed start needs no cleanup of its own: dropping the object here runs the destructor,
    // which releases the context and device made so far.
    if (!audio->start(config)) return nullptr;
    return audio;
}

bool OpenAlAudio::start(const AudioConfig& config) {
    sampleRate_ = config.sampleRate > 0 ? config.sampleRate : 44100;
    loopback_ = config.output == AudioOutput::Loopback;
    std::vector<ALCint> attributes;
    if (loopback_) {
#ifdef ALC_SOFT_loopback
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            log::warn("audio: OpenAL has no loopback device; the game is silent");
            return false;
        }
        // Extension functions have to be looked up by name at run time. If either is missing, the
        // device stays null and the common check below reports it.
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        render_ = reinterpret_cast<void (*)(ALCdevice*, ALCvoid*, ALCsizei)>(
            alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device_ = openLoopback && render_ ? openLoopback(nullptr) : nullptr;
        // The mix is mono with one float per frame, so advance() can size its buffer by the number
        // of frames alone.
        attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT, ALC_FORMAT_TYPE_SOFT,
                      ALC_FLOAT_SOFT,           ALC_FREQUENCY, sampleRate_};
#endif
    } else {
        device_ = alcOpenDevice(nullptr);
        attributes = {ALC_FREQUENCY, sampleRate_};
    }
    if (!device_) {
        log::warn("audio: no OpenAL device; the game is silent");
        return false;
    }
#ifdef ALC_OUTPUT_LIMITER_SOFT
    // Off: the voices' headroom already keeps the mix within full scale, and OpenAL's limiter
    // costs more a frame than mixing all sixteen voices.
    if (alcIsExtensionPresent(device_, "ALC_SOFT_output_limiter"))
        attributes.insert(attributes.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
#endif
    // The list is made of key and value pairs closed by a zero, so further attributes must be
    // added above this line.
    attributes.push_back(0);
    context_ = alcCreateContext(device_, attributes.data());
    if (!context_ || !alcMakeContextCurrent(context_)) {
        log::warn("audio: OpenAL made no context; the game is silent");
        return false;
    }
    alGetError();

    // The voices: the pool and the loop voice, made now so that a sound played makes nothing.
    const int count = std::clamp(config.voices, 1, 64);
    // One source more than the pool: 16 voices make 17 sources. The last becomes the loop voice,
    // which play() never hands to another sound.
    std::vector<ALuint> sources(static_cast<size_t>(count) + 1);
    alGenSources(static_cast<ALsizei>(sources.size()), sources.data());
    if (alFailed()) {
        log::warn("audio: OpenAL gave no voices; the game is silent");
        return false;
    }
    // Linear resampling never overshoots the samples it joins, so the headroom holds.
    int linear = -1;
#ifdef AL_SOURCE_RESAMPLER_SOFT
    if (alIsExtensionPresent("AL_SOFT_source_resampler")) {
        auto nameOf = reinterpret_cast<const ALchar* (*)(ALenum, ALsizei)>(
            alGetProcAddress("alGetStringiSOFT"));
        const ALint n = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
        // The position of a resampler in this list depends on the OpenAL library in use, so the
        // linear one is found by its name.
        for (ALint i = 0; nameOf && i < n; ++i)
            if (const ALchar* name = nameOf(AL_RESAMPLER_NAME_SOFT, i);
                name && std::strcmp(name, "Linear") == 0)
                linear = i;
    }
#endif
    // The sources sit at the listener with no rolloff, so distance does not alter the gain worked
    // out for a sound.
    for (ALuint source : sources) {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0, 0, 0);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0);
#ifdef AL_SOURCE_RESAMPLER_SOFT
        if (linear >= 0) alSourcei(source, AL_SOURCE_RESAMPLER_SOFT, linear);
#endif
    }
    (void)linear;
    alGetError();
    for (int i = 0; i < count; ++i) voices_.push_back(Voice{sources[static_cast<size_t>(i)]});
    loop_.source = sources.back();
    alSourcei(loop_.source, AL_LOOPING, AL_TRUE);

    if (loopback_) {
        // Room for half a second spares the usual short steps an allocation. A longer step, up to
        // the full second allowed, makes the buffer grow.
        rendered_.reserve(static_cast<size_t>(sampleRate_) / 2);
        if (!config.wavPath.empty()) {
            wav_ = std::make_unique<WavWriter>(config.wavPath, sampleRate_);
            // A recording that cannot be opened is given up, and the sound starts without it.
            if (!wav_->open()) wav_.reset();
        }
    }
    return true;
}

OpenAlAudio::~OpenAlAudio() {
    if (context_) {
        // Sources go before buffers, because OpenAL refuses to delete a buffer that is still
        // attached to a source. The context is released before it is destroyed, and the device is
        // closed last.
        for (Voice& v : voices_) {
            alSourceStop(v.source);
            alDeleteSources(1, &v.source);
        }
        if (loop_.source) {
            alSourceStop(loop_.source);
            alDeleteSources(1, &loop_.source);
        }
        for (Sound& s : sounds_) alDeleteBuffers(1, &s.buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
    }
    if (device_) alcCloseDevice(device_);
}

SoundId OpenAlAudio::addSound(std::string_view name, std::span<const float> samples,
                              int sampleRate) {
    if (samples.empty() || sampleRate <= 0) {
        log::warn("audio: the sound " + log::quote(name) + " has no samples");
        return {};
    }
    std::vector<int16_t> pcm(samples.size());
    Sound sound;
    // Rounded up, so a short last block gets its own entry: one sample more than a full block
    // makes two.
    const size_t blocks = (samples.size() + kBlock - 1) / kBlock;
    sound.peakFrom.assign(blocks, 0.0f);
    for (size_t i = 0; i < samples.size(); ++i) {
        const float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        // The scale is the same on both sides, so -1 becomes -32767, and 0.5 becomes 16384 after
        // rounding.
        pcm[i] = static_cast<int16_t>(std::lround(s * 32767.0f));
        float& peak = sound.peakFrom[i / kBlock];
        // Measured on the rounded sample, which is what OpenAL receives, and not on the input.
        peak = std::max(peak, std::abs(static_cast<float>(pcm[i]) / 32767.0f));
    }
    // Going backwards makes each entry the loudest peak from its block to the end: 0.2, 0.9, 0.4
    // become 0.9, 0.9, 0.4. A single block skips the loop.
    for (size_t b = blocks - 1; b-- > 0;)
        sound.peakFrom[b] = std::max(sound.peakFrom[b], sound.peakFrom[b + 1]);
    alGetError();
    alGenBuffers(1, &sound.buffer);
    alBufferData(sound.buffer, AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), sampleRate);
    if (alFailed()) {
        log::warn("audio: OpenAL refused the sound " + log::quote(name));
        return {};
    }
    // The id is the position in the list, from which nothing is removed while the object lives, so
    // ids stay valid. A name added again leads to the newer sound, while the older id still plays
    // the older one.
    const int index = static_cast<int>(sounds_.size());
    sounds_.push_back(std::move(sound));
    names_[std::string(name)] = index;
    return SoundId{index};
}

SoundId OpenAlAudio::findSound(std::string_view name) const {
    auto it = names_.find(name);
    return it == names_.end() ? SoundId{} : SoundId{it->second};
}

bool OpenAlAudio::isPlaying(ALuint source) const {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // A paused source still holds its place in the sound, so it counts as playing.
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool OpenAlAudio::busy(const Voice& voice) const {
    // The mark matters for a voice started during suspension: its source has not been played yet,
    // so its state alone would make it look free.
    return voice.sound >= 0 && (voice.pausedBySuspend || isPlaying(voice.source));
}

float OpenAlAudio::remainingPeak(const Voice& voice) const {
    if (!busy(voice)) return 0.0f;
    const Sound& sound = sounds_[static_cast<size_t>(voice.sound)];
    ALint offset = 0;
    alGetSourcei(voice.source, AL_SAMPLE_OFFSET, &offset);
    // The offset counts samples of the buffer whatever the pitch, so it leads straight to the
    // block. The upper bound keeps an offset at the very end inside the table.
    const size_t block =
        std::min(static_cast<size_t>(std::max(offset, 0)) / kBlock, sound.peakFrom.size() - 1);
    return sound.peakFrom[block] * voice.gain;
}

void OpenAlAudio::startVoice(Voice& voice, int sound, float gain, float pitch) {
    // OpenAL does not accept a new buffer on a source that is playing or paused, so the stop comes
    // first.
    alSourceStop(voice.source);
    alSourcei(voice.source, AL_BUFFER,
              static_cast<ALint>(sounds_[static_cast<size_t>(sound)].buffer));
    alSourcef(voice.source, AL_GAIN, gain);
    alSourcef(voice.source, AL_PITCH, std::clamp(pitch, 0.25f, 4.0f));
    // While suspended it waits, silent, and starts when the sound resumes.
    if (!suspended_) alSourcePlay(voice.source);
    voice.sound = sound;
    voice.gain = gain;
    voice.pausedBySuspend = suspended_;
    ++sounds_[static_cast<size_t>(sound)].played;
}

int OpenAlAudio::timesPlayed(SoundId id) const {
    return id.valid() && id.index < static_cast<int>(sounds_.size())
               ? sounds_[static_cast<size_t>(id.index)].played
               : 0;
}

bool OpenAlAudio::play(SoundId id, float gain, float pitch) {
    if (!id.valid() || id.index >= static_cast<int>(sounds_.size())) return false;
    // Written as a negation so that a gain that is not a number is refused as well.
    if (!(gain > 0) || !std::isfinite(pitch)) return false;
    gain = std::min(gain, 1.0f);
    // Entry 0 is the loudest peak of the whole sound. Refusing a silent sound also keeps zero out
    // of the division below.
    const float peak = sounds_[static_cast<size_t>(id.index)].peakFrom[0];
    if (peak <= 0) return false;

    // What the voices already playing can still add, and the quietest of them.
    float used = remainingPeak(loop_);
    Voice* idle = nullptr;
    Voice* quietest = nullptr;
    float quietestPeak = 0;
    for (Voice& v : voices_) {
        const float p = remainingPeak(v);
        if (!busy(v)) {
            if (!idle) idle = &v;
            continue;
        }
        used += p;
        if (!quietest || p < quietestPeak) {
            quietest = &v;
            quietestPeak = p;
        }
    }
    const float wanted = gain * peak;
    // Take the quietest voice when there is none free, or when the headroom would squeeze the
    // new sound below half of what it asks, and only when it is quieter than the new sound.
    const bool squeezed = kMixCeiling - used < wanted * 0.5f;
    if ((!idle || squeezed) && quietest && quietestPeak < wanted) {
        alSourceStop(quietest->source);
        // The stopped voice gives its share back before the new gain is worked out.
        used -= quietestPeak;
        if (!idle) idle = quietest;
    }
    if (!idle) return false;
    // With a free voice, 0.6 in use, gain 1 and peak 0.5, the room left is 0.38, so the sound
    // plays at 0.38 / 0.5 = 0.76.
    const float allowed = std::min(gain, std::max(kMixCeiling - used, 0.0f) / peak);
    if (allowed < kLeastGain) return false;
    startVoice(*idle, id.index, allowed, pitch);
    return true;
}

void OpenAlAudio::setLoop(SoundId id, float gain) {
    // An id that names no sound is the way to stop the loop. Forgetting the sound lets a later
    // call with the same id start it afresh.
    if (!id.valid() || id.index >= static_cast<int>(sounds_.size())) {
        alSourceStop(loop_.source);
        loop_.sound = -1;
        return;
    }
    gain = std::clamp(gain, 0.0f, 0.5f);
    const Sound& sound = sounds_[static_cast<size_t>(id.index)];
    // The loop that is already set only changes its gain, so repeated calls do not restart it from
    // the beginning.
    if (loop_.sound == id.index) {
        loop_.gain = gain;
        alSourcef(loop_.source, AL_GAIN, gain);
        return;
    }
    alSourceStop(loop_.source);
    alSourcei(loop_.source, AL_BUFFER, static_cast<ALint>(sound.buffer));
    alSourcef(loop_.source, AL_GAIN, gain);
    loop_.sound = id.index;
    loop_.gain = gain;
    if (suspended_)
        loop_.pausedBySuspend = true;
    else
        alSourcePlay(loop_.source);
}

bool OpenAlAudio::loopPlaying() const {
    return loop_.sound >= 0 && (isPlaying(loop_.source) || loop_.pausedBySuspend);
}

void OpenAlAudio::setSuspended(bool suspended) {
    if (suspended == suspended_) return;
    suspended_ = suspended;
    auto each = [&](Voice& v) {
        if (v.sound < 0) return;
        if (suspended) {
            ALint state = AL_STOPPED;
            alGetSourcei(v.source, AL_SOURCE_STATE, &state);
            // Only a source that is playing gets the mark. Playing a stopped source starts it
            // over, so a finished sound would otherwise be heard again on resuming.
            if (state == AL_PLAYING) {
                alSourcePause(v.source);
                v.pausedBySuspend = true;
            }
        } else if (v.pausedBySuspend) {
            // This also starts, for the first time, the voices that were given a sound during the
            // suspension.
            alSourcePlay(v.source);
            v.pausedBySuspend = false;
        }
    };
    for (Voice& v : voices_) each(v);
    each(loop_);
}

int OpenAlAudio::playingVoices() const {
    int n = 0;
    for (const Voice& v : voices_)
        if (busy(v)) ++n;
    return n;
}

void OpenAlAudio::advance(double realDeltaSeconds) {
    if (!loopback_ || !render_) return;
    // The fraction of a frame is carried to the next call, so the length stays true over time. At
    // 44100 Hz a step of 1/64 second owes 689.0625 frames: 689 are rendered, and the sixteenth
    // such step renders 690. A step longer than a second counts as one second.
    owed_ += std::clamp(realDeltaSeconds, 0.0, 1.0) * sampleRate_;
    const auto frames = static_cast<size_t>(owed_);
    owed_ -= static_cast<double>(frames);
    rendered_.resize(frames);
    if (frames == 0) return;
    render_(device_, rendered_.data(), static_cast<ALCsizei>(frames));
    if (wav_) wav_->write(rendered_);
}

}  // namespace pb
