// The sound through OpenAL's loopback device, rendered one frame's samples per frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "pb/audio/Audio.h"
#include "pb/core/Engine.h"
#include "pb/services/Services.h"
#include "platform/core/HeapCounter.h"

namespace {

constexpr int kRate = 44100;

// A tone of `seconds` at full scale.
std::vector<float> tone(float hz, double seconds) {
    std::vector<float> s(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = std::sin(2.0f * 3.14159265f * hz * static_cast<float>(i) / kRate);
    return s;
}

// A struck tone that dies away over `seconds`, as the game's hits do.
std::vector<float> pluck(float hz, double seconds) {
    std::vector<float> s = tone(hz, seconds);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= std::exp(-6.0f * static_cast<float>(i) / static_cast<float>(s.size()));
    return s;
}

float peakOf(std::span<const float> samples) {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    return peak;
}

pb::EngineConfig loopbackConfig() {
    pb::EngineConfig config;
    config.audio.output = pb::AudioOutput::Loopback;
    config.audio.sampleRate = kRate;
    config.audio.voices = 16;
    return config;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<pb::Engine>(loopbackConfig());
        ASSERT_EQ(audio().backendName(), "loopback");
        beep = audio().addSound("beep", tone(440, 0.5), kRate);
        ASSERT_TRUE(beep.valid());
    }
    pb::Audio& audio() { return engine->audio(); }
    // One frame, and the loudest sample it rendered.
    float framePeak() {
        engine->frame(pbtest::kFrame);
        return peakOf(audio().lastSamples());
    }

    std::unique_ptr<pb::Engine> engine;
    pb::SoundId beep;
};

TEST_F(AudioTest, EachFrameRendersItsOwnSamplesAndASoundStartsInTheFrameItWasPlayed) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(framePeak(), 0.0f) << "frame " << i;
    size_t rendered = 0;
    for (int i = 0; i < 60; ++i) {
        engine->frame(pbtest::kFrame);
        rendered += audio().lastSamples().size();
    }
    EXPECT_EQ(rendered, static_cast<size_t>(kRate));  // a second of frames, a second of samples

    ASSERT_TRUE(audio().play(beep, 0.5f, 1.0f));
    EXPECT_GT(framePeak(), 0.1f);
    EXPECT_EQ(audio().playingVoices(), 1);
    EXPECT_EQ(audio().timesPlayed(beep), 1);
    EXPECT_TRUE(audio().findSound("beep").valid());
    EXPECT_FALSE(audio().findSound("nothing").valid());
}

// A hundred sounds in a second, five every third frame, at one gain.
struct Burst {
    const char* name;
    float gain;
};

class AudioBurst : public AudioTest, public ::testing::WithParamInterface<Burst> {};

TEST_P(AudioBurst, AHundredSoundsStayWithinTheVoicesAndTheMixNeverClips) {
    const pb::SoundId hit = audio().addSound("hit", pluck(660, 0.4), kRate);
    float peak = 0;
    int most = 0;
    for (int frame = 0; frame < 60; ++frame) {
        for (int i = 0; i < (frame % 3 == 0 ? 5 : 0); ++i)
            audio().play(hit, GetParam().gain, 1.0f + 0.1f * static_cast<float>(i));
        most = std::max(most, audio().playingVoices());
        peak = std::max(peak, framePeak());
    }
    RecordProperty("most_voices", most);
    RecordProperty("peak_milli", static_cast<int>(peak * 1000));
    EXPECT_LE(most, audio().voiceLimit());
    EXPECT_GT(most, 1);
    EXPECT_GT(peak, 0.3f);
    EXPECT_LE(peak, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Gains, AudioBurst,
                         ::testing::Values(Burst{"FullGain", 1.0f}, Burst{"Quiet", 0.06f}),
                         [](const ::testing::TestParamInfo<Burst>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(AudioTest, APausedEngineIsSilentAndResumingGoesOn) {
    ASSERT_TRUE(audio().play(beep, 0.8f, 1.0f));
    ASSERT_GT(framePeak(), 0.1f);
    engine->setPaused(true);
    framePeak();  // the frame in which the pause came
    for (int i = 0; i < 10; ++i) EXPECT_EQ(framePeak(), 0.0f) << "paused frame " << i;
    EXPECT_TRUE(audio().suspended());
    engine->setPaused(false);
    EXPECT_GT(framePeak(), 0.1f);
    EXPECT_FALSE(audio().suspended());
}

TEST_F(AudioTest, ASoundPlayedWhileSuspendedWaitsForTheResume) {
    engine->setPaused(true);
    EXPECT_TRUE(audio().play(beep, 0.8f, 1.0f));
    EXPECT_EQ(audio().playingVoices(), 1);  // it holds its voice
    for (int i = 0; i < 5; ++i) EXPECT_EQ(framePeak(), 0.0f) << "paused frame " << i;
    engine->setPaused(false);
    EXPECT_GT(framePeak(), 0.1f);
}

TEST_F(AudioTest, APauseSuspendsTheSoundAtOnceWithoutWaitingForAFrame) {
    ASSERT_TRUE(audio().play(beep, 0.8f, 1.0f));
    engine->setPaused(true);  // a hidden page runs no frame after this
    EXPECT_TRUE(audio().suspended());
    engine->setPaused(false);
    EXPECT_FALSE(audio().suspended());
}

// Shows an advertisement until the test ends it, as the window's screen does until the player
// sits through it or closes it.
class HeldAdvertisement : public pb::AdPresenter {
public:
    void present(Kind, std::function<void(bool)> done) override { done_ = std::move(done); }
    void tick(double) override {}
    void end() {
        if (done_) std::exchange(done_, {})(true);
    }

private:
    std::function<void(bool)> done_;
};

TEST_F(AudioTest, AFullScreenAdvertisementSilencesTheGameWhileItShows) {
    HeldAdvertisement screen;
    engine->services().localAds()->setPresenter(&screen);
    audio().setLoop(beep, 0.3f);
    ASSERT_GT(framePeak(), 0.05f);
    engine->services().ads->showRewardedVideo();
    framePeak();  // the frame it came in
    ASSERT_TRUE(engine->services().ads->showingFullScreen());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(framePeak(), 0.0f) << "frame " << i << " of the ad";
    screen.end();
    framePeak();  // the frame it ends in
    EXPECT_FALSE(engine->services().ads->showingFullScreen());
    EXPECT_GT(framePeak(), 0.05f);
    engine->services().localAds()->setPresenter(nullptr);
}

TEST_F(AudioTest, TheLoopVoicePlaysBesideThePoolAndStops) {
    audio().setLoop(beep, 0.3f);
    EXPECT_GT(framePeak(), 0.05f);
    EXPECT_TRUE(audio().loopPlaying());
    EXPECT_EQ(audio().playingVoices(), 0);
    audio().setLoop({}, 0);
    EXPECT_FALSE(audio().loopPlaying());
    engine->frame(pbtest::kFrame);
    EXPECT_EQ(framePeak(), 0.0f);
}

TEST(AudioBackend, WithoutOutputTheGameIsSilent) {
    pb::Engine engine;
    EXPECT_EQ(engine.audio().backendName(), "none");
    EXPECT_TRUE(engine.audio().silent());
    EXPECT_FALSE(engine.audio().addSound("beep", tone(440, 0.1), kRate).valid());
    engine.frame(pbtest::kFrame);
    EXPECT_TRUE(engine.audio().lastSamples().empty());
}

// The buffers are made once: playing sounds on every voice, stealing voices and mixing the
// frames takes nothing from the heap.
TEST_F(AudioTest, PlayingAndMixingTakeNothingFromTheHeap) {
    const pb::SoundId hit = audio().addSound("hit", pluck(880, 0.3), kRate);
    for (int i = 0; i < 10; ++i) audio().advance(pbtest::kFrame);  // settled
    const size_t before = pb::heap::inUse();
    pb::heap::resetPeak();
    int started = 0;
    for (int f = 0; f < 120; ++f) {
        for (int k = 0; k < 3; ++k)
            started += audio().play(k % 2 ? hit : beep, 0.3f, 1.0f + 0.1f * static_cast<float>(k));
        audio().advance(pbtest::kFrame);
    }
    EXPECT_EQ(pb::heap::peak(), before);
    EXPECT_EQ(pb::heap::inUse(), before);
    EXPECT_GT(started, audio().voiceLimit());  // voices were taken over, not only filled
}

}  // namespace
