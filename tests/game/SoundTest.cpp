// The game's sound, headless through OpenAL's loopback device: one frame's samples per frame of
// the real play scene.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/RunPinbounce.h"
#include "../support/TempDir.h"
#include "PlaySceneFixture.h"
#include "balls/BallBehaviour.h"
#include "board/Pin.h"
#include "board/Pins.h"
#include "board/Rope.h"
#include "effects/SoundCues.h"
#include "flow/RemoteManager.h"
#include "flow/Settings.h"
#include "offers/AdManager.h"
#include "offers/GiftBoxBehavior.h"
#include "offers/GiftManager.h"
#include "offers/PopUpManager.h"
#include "pb/audio/Audio.h"
#include "pb/physics/Collider.h"
#include "pb/physics/Physics.h"

namespace {

using gametest::kFrame;

// Fixture for the sound tests. Game time moves only when a test runs frames, so each helper can
// tie a sound to the frame that produced it.
class Sounding : public gametest::PlayScene {
protected:
    pb::EngineConfig engineConfig() const override {
        // All other engine settings keep their defaults; only the audio output is replaced.
        pb::EngineConfig config;
        config.audio.output = pb::AudioOutput::Loopback;
        return config;
    }
    void SetUp() override {
        PlayScene::SetUp();
        // With another backend the tests that expect silence could pass without measuring
        // anything, so setup fails here instead.
        ASSERT_EQ(audio().backendName(), "loopback");
    }
    pb::Audio& audio() { return engine->audio(); }
    // One frame; the loudest sample it rendered.
    float framePeak() {
        // The frame has to run first, because lastSamples() then holds what that frame rendered.
        engine->frame(kFrame);
        float peak = 0;
        // Samples swing both ways around zero, so the absolute value counts. A frame without
        // samples gives 0, the same as silence.
        for (float s : audio().lastSamples()) peak = std::max(peak, std::abs(s));
        return peak;
    }
    // Frames until the stage's earned total first rises, at most `seconds` of game time: the
    // number of that frame, or -1. `peaks` gets every frame's loudest sample.
    int framesUntilEarning(double seconds, std::vector<float>& peaks) {
        // The deadline is in game time, which the frames run by framePeak() move forward, so the
        // speed of the machine does not matter.
        const double end = engine->time().time() + seconds;
        while (engine->time().time() < end) {
            const int64_t before = money()->totalMoney;
            peaks.push_back(framePeak());
            // The result is an index into `peaks`, and this holds only if the caller passed it in
            // empty. If the third frame earns, the size is 3 and the result is 2.
            if (money()->totalMoney > before) return static_cast<int>(peaks.size()) - 1;
        }
        return -1;
    }
    // The ball of the starting level and the collider of the starting rope.
    BallBehaviour* aBall() const {
        // Entries are references that may no longer lead to an object, so the first live one is
        // taken. The result is null when the group has none.
        for (const pb::Ref<pb::GameObject>& ball : thrower()->group(1))
            if (pb::GameObject* go = ball.get()) return go->getComponent<BallBehaviour>();
        return nullptr;
    }
    pb::GameObject* ropeCollider() const {
        // Each live entry must carry a Rope, since the component is used without a check; only its
        // collider may be absent.
        for (const pb::Ref<pb::GameObject>& rope : thrower()->ropes)
            if (pb::GameObject* go = rope.get())
                if (pb::Transform* col = go->getComponent<Rope>()->ropeCollider.get())
                    return col->gameObject();
        return nullptr;
    }
};

// Ties the first sound to the first earning: every frame before it must be exactly zero, not just
// quiet, which works because the music is off by default.
TEST_F(Sounding, TheFirstRopeHitSoundsInItsFrameAndAllBeforeIsSilent) {
    std::vector<float> peaks;
    const int hit = framesUntilEarning(20, peaks);
    // This must stop the test on failure, as -1 would be used as an index below.
    ASSERT_GE(hit, 0) << "no ball earned in 20 s";
    for (int i = 0; i < hit; ++i) ASSERT_EQ(peaks[static_cast<size_t>(i)], 0.0f) << "frame " << i;
    // The first sound within a frame of the hit.
    float after = peaks[static_cast<size_t>(hit)];
    if (after == 0) after = framePeak();
    EXPECT_GT(after, 0.01f);
}

TEST_F(Sounding, WithTheSoundOffTheGameIsSilent) {
    // Switched off before the test runs its first frame, so no hit can start a sound earlier.
    Settings::setSoundOn(false);
    std::vector<float> peaks;
    // The earning must still happen, otherwise the silence would prove nothing.
    ASSERT_GE(framesUntilEarning(20, peaks), 0);
    // Thirty more frames give a sound that lags behind the hit time to show up.
    for (int i = 0; i < 30; ++i) peaks.push_back(framePeak());
    EXPECT_EQ(*std::max_element(peaks.begin(), peaks.end()), 0.0f);
}

// Calls the ball's collision handler directly, which gives a far denser burst than play would and
// makes the number of hits exact.
TEST_F(Sounding, AHundredHitsInASecondStayWithinTheVoicesAndNeverClip) {
    BallBehaviour* ball = aBall();
    pb::GameObject* rope = ropeCollider();
    ASSERT_TRUE(ball && rope);
    pb::Collision strike;
    // A collision made by hand: the rope's collider and a single contact at the ball's own
    // position with the normal pointing up.
    strike.collider = rope->getComponent<pb::Collider>();
    strike.contacts.push_back({ball->transform()->position(), {0, 1, 0}});
    float peak = 0;
    int most = 0, hits = 0;
    // Frames 0, 3, 6 and so on up to 57 strike, which is 20 frames of five hits, or 100 in all.
    for (int frame = 0; frame < 60; ++frame) {
        // Five hits every third frame, by balls of every level.
        for (int i = 0; frame % 3 == 0 && i < 5; ++i, ++hits) {
            // Levels cycle from 1 to 10: hit 0 gives level 1, hit 9 gives level 10 and hit 10
            // starts again at 1.
            ball->level = 1 + hits % 10;
            ball->OnCollisionEnter(strike);
        }
        // Voices are counted right after the strikes and before the frame is rendered, while the
        // new ones have not had time to run out.
        most = std::max(most, audio().playingVoices());
        peak = std::max(peak, framePeak());
    }
    EXPECT_EQ(hits, 100);
    RecordProperty("most_voices", most);
    RecordProperty("peak_milli", static_cast<int>(peak * 1000));
    // More than two voices at once shows that hits really overlap, so that staying under the limit
    // below means something.
    EXPECT_GT(most, 2);
    EXPECT_LE(most, audio().voiceLimit());
    // The lower bound keeps the clipping check from being met by a mix that is nearly silent.
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 1.0f);
}

TEST_F(Sounding, APausedGameIsSilentAndSoundsAgainWhenResumed) {
    Settings::setMusicOn(true);  // the music plays all the time
    // Three frames let the music get going before its level is measured.
    for (int i = 0; i < 3; ++i) framePeak();
    ASSERT_GT(framePeak(), 0.01f);
    engine->setPaused(true);
    // The result is dropped because this frame may still carry sound; silence is demanded only
    // from the next one on.
    framePeak();  // the frame the pause came in
    for (int i = 0; i < 20; ++i) ASSERT_EQ(framePeak(), 0.0f) << "paused frame " << i;
    engine->setPaused(false);
    // The very first frame after resuming must be heard again, with no frames of grace.
    EXPECT_GT(framePeak(), 0.01f);
}

TEST_F(Sounding, TheMusicFollowsItsSetting) {
    for (int i = 0; i < 10; ++i) ASSERT_EQ(framePeak(), 0.0f);  // off by default
    Settings::setMusicOn(true);
    // One frame runs after each change of the setting before the loop is queried, so the change
    // may take up to a frame to reach the audio.
    framePeak();
    EXPECT_TRUE(audio().loopPlaying());
    Settings::setMusicOn(false);
    framePeak();
    EXPECT_FALSE(audio().loopPlaying());
}

// The game's events, each through the game as a player would meet it, and the sound it plays.
enum class Act {
    BuyABall,
    // Serves two rows of the table: the refusal and the reward of the video that the press leads
    // to.
    PressTheShopWithoutMoney,
    FillTheStageBar,
    OpenAPopUp,
    // Serves two rows as well, the rise of the spinner and the burst that ends it.
    MergeThree,
    SetARopeOnPins,
    StretchARopeTooFar,
    WaitForTheBalloon,
    TapTheBalloon,
    HitAGiftBox,
    BreakAGiftBox,
    DropABallIntoTheBasket
};

// One row of the table: an act and one sound expected from it. Acts with several sounds appear in
// several rows, each run in a fresh scene.
struct Event {
    const char* name;
    Act act;
    looks::Sound sound;
};

class SoundOfAnEvent : public Sounding, public ::testing::WithParamInterface<Event> {
protected:
    // Counts by way of the sound bank, which turns the game's sound into the id the audio keeps
    // its counts under.
    int played(looks::Sound sound) { return audio().timesPlayed(looks::soundBank(audio())[sound]); }
    // The delivered rope's two handles dragged onto two free pins, nearer than `reach` or
    // farther than `beyond` apart.
    void setTheDeliveredRope(float reach, float beyond) {
        engine->runFor(1.5);  // the owed rope has risen to its waiting point
        Rope* rope = nullptr;
        // The list can hold other ropes too, so the index picks out the delivered one.
        for (auto& r : thrower()->ropes)
            if (pb::GameObject* go = r.get())
                if (auto* candidate = go->getComponent<Rope>(); candidate->index == 1)
                    rope = candidate;
        ASSERT_TRUE(rope) << "the first owed rope is delivered";
        // Either limit can be switched off by its value. With 4 and 1e9 only pins between 1.5 and
        // 4 apart qualify; with 0 and 4.5 the first condition can never hold, so only pins more
        // than 4.5 apart do.
        const auto [a, b] =
            freePinPair([&](float d) { return (d > 1.5f && d <= reach) || d > beyond; });
        ASSERT_GE(a, 0) << "no two free pins";
        drag(rope->handles[0].get()->position(), pinPosition(a));
        drag(rope->handles[1].get()->position(), pinPosition(b));
    }
    // The first gift box on the board, once it has come (with a deadline).
    GiftBoxBehavior* aGiftBox() {
        const double end = engine->time().time() + RemoteManager::current().giftBoxAppear + 5;
        while (engine->time().time() < end) {
            // Only root objects are searched, and before a frame is run, so a box that is already
            // there is returned at once.
            for (pb::GameObject* root : engine->roots(engine->activeScene()))
                if (root->activeInHierarchy())
                    if (auto* box = root->getComponent<GiftBoxBehavior>()) return box;
            engine->frame(kFrame);
        }
        // ASSERT macros return without a value and cannot be used in a function that returns a
        // pointer. The failure is recorded here, and callers skip their act on null.
        ADD_FAILURE() << "no gift box came";
        return nullptr;
    }
    // The lookup needs this exact spelling, and untilTheBalloon() relies on it being null until
    // the balloon is there.
    pb::GameObject* balloon() const { return engine->find("Ballon"); }
    // With the new reward line, which releases the balloon (and no pop-up in its way).
    void untilTheBalloon() {
        RemoteManager::instance.get()->useNewRewards = true;
        RemoteManager::instance.get()->offerFrequency = 1e6f;
        // A broken gift box's pop-up would hold the balloon's timer.
        if (GiftManager* gifts = ReferansHolder::instance.get()->giftManager.get())
            gifts->gameObject()->setActive(false);
        // Up to a minute of game time; the loop stops at the first frame in which the balloon is
        // found.
        const double end = engine->time().time() + 60;
        while (!balloon() && engine->time().time() < end) engine->frame(kFrame);
        ASSERT_TRUE(balloon());
    }
};

TEST_P(SoundOfAnEvent, PlaysItsSound) {
    const looks::Sound sound = GetParam().sound;
    // Starting from zero, any count seen at the end must come from the act.
    ASSERT_EQ(played(sound), 0);
    switch (GetParam().act) {
        case Act::BuyABall:
            click("Canvas/NewBallButton");
            break;
        case Act::PressTheShopWithoutMoney:
            // With no money at all the purchase fails whatever the ball costs.
            money()->money = 0;
            click("Canvas/NewBallButton");
            break;
        case Act::FillTheStageBar:
            money()->GetMoney(8000);
            break;
        case Act::OpenAPopUp:
            PopUpManager::instance.get()->ShowPopUp(AdManager::RewardType::doubleIncome);
            break;
        case Act::MergeThree:
            // Assigned directly, because GetMoney() would fill the stage bar too, as the
            // FillTheStageBar act does, and could complete the level.
            money()->money = 100000;
            click("Canvas/NewBallButton");
            click("Canvas/NewBallButton");
            click("Canvas/MergeBallButton");
            break;
        case Act::SetARopeOnPins:
            setTheDeliveredRope(4.0f, 1e9f);
            break;
        case Act::StretchARopeTooFar:
            setTheDeliveredRope(0, 4.5f);
            break;
        case Act::WaitForTheBalloon:
            untilTheBalloon();
            break;
        case Act::HitAGiftBox:
            if (GiftBoxBehavior* box = aGiftBox()) {
                // The box must survive the single hit, or the burst would be tested in place of
                // the hit.
                ASSERT_GT(box->collisonCount, 1);
                box->CollisionBall();
            }
            break;
        case Act::BreakAGiftBox:
            // The guard ends the loop after 100 hits even if the count never reaches zero.
            if (GiftBoxBehavior* box = aGiftBox())
                for (int guard = 0; guard < 100 && box->collisonCount > 0; ++guard)
                    box->CollisionBall();
            break;
        case Act::DropABallIntoTheBasket: {
            pb::GameObject* basket = engine->find("Basket");
            ASSERT_TRUE(basket && aBall());
            // The trigger handler is called directly, so the test need not wait for a ball to fall
            // into the basket.
            aBall()->OnTriggerEnter(*basket->getComponent<pb::Collider>());
            break;
        }
        case Act::TapTheBalloon: {
            untilTheBalloon();
            engine->runFor(3);
            // The position is read once, after three seconds of rising, and used for both press
            // and release. The frame between them lets the game see the pointer down before it
            // goes up.
            const pb::Vec2 at = screenOf(balloon()->transform()->position());
            engine->input().pointerDown(at);
            engine->frame(kFrame);
            engine->input().pointerUp(at);
            break;
        }
    }
    // Some sounds come well after their act, such as the merge burst, so frames run until the
    // sound has played or three seconds are over.
    const double end = engine->time().time() + 3;
    while (played(sound) == 0 && engine->time().time() < end) engine->frame(kFrame);
    EXPECT_GE(played(sound), 1);
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Events, SoundOfAnEvent,
    ::testing::Values(
        Event{"ABallBought", Act::BuyABall, looks::Sound::Purchase},
        Event{"AShopPressWithoutTheMoneyIsRefused", Act::PressTheShopWithoutMoney,
              looks::Sound::Refused},
        Event{"TheVideoItOffersIsRewarded", Act::PressTheShopWithoutMoney, looks::Sound::Reward},
        Event{"TheLevelCompleted", Act::FillTheStageBar, looks::Sound::LevelComplete},
        Event{"APopUpOpened", Act::OpenAPopUp, looks::Sound::PopUp},
        Event{"TheMergeSpinnerRises", Act::MergeThree, looks::Sound::MergeRise},
        Event{"TheMergeBursts", Act::MergeThree, looks::Sound::MergeBurst},
        Event{"ARopeSetOnPins", Act::SetARopeOnPins, looks::Sound::RopeSnap},
        Event{"ARopeStretchedTooFar", Act::StretchARopeTooFar, looks::Sound::RopeTooLong},
        Event{"TheBalloonRises", Act::WaitForTheBalloon, looks::Sound::BalloonAppear},
        Event{"TheBalloonTapped", Act::TapTheBalloon, looks::Sound::BalloonTap},
        Event{"AGiftBoxHit", Act::HitAGiftBox, looks::Sound::GiftHit},
        Event{"AGiftBoxBroken", Act::BreakAGiftBox, looks::Sound::GiftBurst},
        Event{"ABallInTheBasket", Act::DropABallIntoTheBasket, looks::Sound::Basket}),
    [](const ::testing::TestParamInfo<Event>& info) { return std::string(info.param.name); });

TEST_F(Sounding, ManyCoinsAtOnceThinOutToAFewAndComeBackAfterAMoment) {
    const pb::SoundId coin = looks::soundBank(audio())[looks::Sound::Coin];
    // All fifty payments come without a frame between them, so they fall on the same moment of
    // game time.
    for (int i = 0; i < 50; ++i) money()->GetMoney(1);
    framePeak();
    const int first = audio().timesPlayed(coin);
    EXPECT_GE(first, 1);
    EXPECT_LE(first, SoundCues::kBurstLimit);
    engine->runFor(0.2);
    money()->GetMoney(1);
    // No frame runs after the last payment, so the count must rise in the call itself. Equality
    // also requires that no other coin sounded during the 0.2 s.
    EXPECT_EQ(audio().timesPlayed(coin), first + 1);
}

// The executable headless with --audio-out: the mix of every frame, 60 frames of 1/60 s a
// second, into a mono 16-bit WAV file, with the balls' hits in it.
TEST(HeadlessSound, AudioOutWritesTheMixOfEveryFrame) {
    pbtest::TempDir dir;
    const std::string data = dir / "data";
    // Marks the tutorial as done in a run of its own. The setting reaches the second run through
    // the data directory, so both must be given the same one.
    ASSERT_EQ(pbtest::runPinbounce({"prefs", "set", "Tutorial", "int", "1", "--data-dir", data},
                                   dir / "unused")
                  .exitCode,
              0);
    const std::string wav = dir / "mix.wav";
    pbtest::Outcome run = pbtest::runPinbounce(
        {"--headless", "--seconds", "20", "--data-dir", data, "--audio-out", wav}, dir / "unused");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ifstream in(wav, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    // A 44-byte header, then 20 s of 44100 samples of two bytes each: 1764044 bytes. A single
    // dropped or doubled frame would change the size by 1470.
    ASSERT_EQ(bytes.size(), 44u + 20u * 44100u * 2u);
    EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
    EXPECT_EQ(std::string(bytes.data() + 8, 8), "WAVEfmt ");
    int loudest = 0;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
        // The low byte comes first. Going through uint8_t prevents sign extension of a negative
        // char, which would overwrite the high byte: FF FF becomes 0xFFFF and then -1.
        const auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                 static_cast<uint8_t>(bytes[i + 1]) << 8);
        // Widened to int first, so that -32768 has a positive counterpart.
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    EXPECT_GT(loudest, 1000) << "the balls' hits are in the mix";
}

TEST(HeadlessSound, AudioOutNeedsAFileName) {
    pbtest::TempDir dir;
    pbtest::Outcome run = pbtest::runPinbounce(
        {"--headless", "--seconds", "1", "--data-dir", dir / "data", "--audio-out", ""},
        dir / "unused");
    // An empty name is refused as a usage error with its own exit code, not treated as a run
    // without the option.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--audio-out needs a file name"), std::string::npos) << run.err;
}

// Every sound of the bank: made of samples within full scale that start and end silent, so
// that no sound clicks in or out, and heard within a second (the music: a loop of seconds).
struct BankSound {
    const char* name;
    looks::Sound sound;
};

class EverySound : public ::testing::TestWithParam<BankSound> {};

TEST_P(EverySound, StaysWithinFullScaleAndStartsAndEndsSilent) {
    // The samples come straight from the synthesiser, so no engine or audio device takes part.
    const std::vector<float> pcm = looks::synthesise(GetParam().sound);
    // Also guarantees that front() and back() below have an element to read.
    ASSERT_GT(pcm.size(), 100u);
    float peak = 0;
    for (float s : pcm) {
        // Needed before the peak is taken: std::max(peak, s) keeps peak when s is NaN, so the
        // limit check would miss it.
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::abs(s));
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.3f);
    EXPECT_LT(std::abs(pcm.front()), 0.05f);
    // The end is held to a tighter limit than the start.
    EXPECT_LT(std::abs(pcm.back()), 0.01f);
    const double seconds = static_cast<double>(pcm.size()) / looks::kSoundRate;
    // Music has to be long enough to loop; every other sound must end in under two seconds.
    if (GetParam().sound == looks::Sound::Music)
        EXPECT_GT(seconds, 5.0);
    else
        EXPECT_LT(seconds, 2.0);
}

// The list is written by hand, so a sound added to the bank is tested only once it has a row here.
INSTANTIATE_TEST_SUITE_P(Bank, EverySound,
                         ::testing::Values(BankSound{"RopeHit", looks::Sound::RopeHit},
                                           BankSound{"Coin", looks::Sound::Coin},
                                           BankSound{"Basket", looks::Sound::Basket},
                                           BankSound{"Purchase", looks::Sound::Purchase},
                                           BankSound{"Refused", looks::Sound::Refused},
                                           BankSound{"MergeRise", looks::Sound::MergeRise},
                                           BankSound{"MergeBurst", looks::Sound::MergeBurst},
                                           BankSound{"RopeSnap", looks::Sound::RopeSnap},
                                           BankSound{"RopeTooLong", looks::Sound::RopeTooLong},
                                           BankSound{"PopUp", looks::Sound::PopUp},
                                           BankSound{"Reward", looks::Sound::Reward},
                                           BankSound{"GiftHit", looks::Sound::GiftHit},
                                           BankSound{"GiftBurst", looks::Sound::GiftBurst},
                                           BankSound{"BalloonAppear", looks::Sound::BalloonAppear},
                                           BankSound{"BalloonTap", looks::Sound::BalloonTap},
                                           BankSound{"LevelComplete", looks::Sound::LevelComplete},
                                           BankSound{"Music", looks::Sound::Music}),
                         [](const ::testing::TestParamInfo<BankSound>& info) {
                             return std::string(info.param.name);
                         });

// Pitch must rise strictly at each step from level 1 to 10, with level 1 at the unchanged pitch.
// Levels outside the range are clamped: 0 sounds like 1 and 99 like 10.
TEST(RopeHitPitch, RisesWithTheBallsLevel) {
    for (int level = 2; level <= 10; ++level)
        EXPECT_GT(looks::ropeHitPitch(level), looks::ropeHitPitch(level - 1)) << "level " << level;
    EXPECT_FLOAT_EQ(looks::ropeHitPitch(1), 1.0f);
    EXPECT_FLOAT_EQ(looks::ropeHitPitch(0), looks::ropeHitPitch(1));
    EXPECT_FLOAT_EQ(looks::ropeHitPitch(99), looks::ropeHitPitch(10));
}

}  // namespace
