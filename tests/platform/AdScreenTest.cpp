// The window's full-screen advertisement, driven headless: its countdown and close button,
// how it answers the advertisement service, the input it keeps from the game beneath and the
// picture it draws over the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "TestSupport.h"
#include "pb/core/Engine.h"
#include "pb/input/Input.h"
#include "pb/render/OffscreenRenderer.h"
#include "pb/render/Renderer.h"
#include "pb/services/Advertising.h"
#include "pb/services/Services.h"
#include "pb/ui/Button.h"
#include "pb/ui/Canvas.h"
#include "pb/ui/Image.h"
#include "pb/ui/RectTransform.h"
#include "pb/window/AdScreen.h"

namespace pb {
namespace {

using pbtest::CaptureLog;
using pbtest::kFrame;
using Kind = AdPresenter::Kind;

// The screen has no clock of its own here: a test moves it by ticks, by engine frames once it is
// the service's presenter, or by pointer and key events, and reads the outcome from the answers
// its callback pushed. One entry in the vector means one answer, so comparing whole vectors also
// catches an advertisement that answers twice.
class AdScreenTest : public ::testing::Test {
protected:
    // Shows an advertisement whose answers land in `answers`.
    void present(Kind kind, std::vector<bool>& into) {
        // The callback keeps a reference to the vector, so the vector has to outlive the
        // advertisement that was asked for with it.
        screen.present(kind, [&into](bool watched) { into.push_back(watched); });
    }
    void ticks(double seconds) {
        // Runs whole frames until the sum reaches the asked time, so it may overshoot by part of a
        // frame. The 1e-9 keeps rounding in the sum from adding one frame too many; ticks(0) runs
        // none.
        for (double t = 0; t + 1e-9 < seconds; t += kFrame) screen.tick(kFrame);
    }
    // Press and release follow each other without a tick, so a tap that closes the advertisement
    // has to answer from the release itself.
    void tap(Vec2 at, int finger = 0) {
        screen.pointerDown(engine.input(), at, finger);
        screen.pointerUp(engine.input(), at, finger);
    }
    Vec2 middle() const { return {540, 960}; }

    Engine engine;
    // Declared after the engine it is built on, and therefore destroyed before it.
    AdScreen screen{engine};
    std::vector<bool> answers;
};

// The times add up around a five-second countdown: after 2 s about 3 are left, at 4.9 s it still
// shows, at 5.1 s it is over. The ten seconds after that would bring out a second answer.
TEST_F(AdScreenTest, SittingThroughTheRewardedCountdownFinishesOnce) {
    present(Kind::Rewarded, answers);
    ASSERT_TRUE(screen.showing());
    EXPECT_TRUE(screen.closeAvailable());  // the player may change their mind at once
    ticks(2);
    EXPECT_NEAR(screen.secondsLeft(), 3, 0.05);
    ticks(2.9);
    EXPECT_TRUE(screen.showing());
    EXPECT_TRUE(answers.empty());
    ticks(0.2);
    EXPECT_FALSE(screen.showing());
    EXPECT_EQ(answers, std::vector{true});
    ticks(10);
    EXPECT_EQ(answers, std::vector{true});
}

// Two ways in which time passes without counting in full: thirty seconds of ticks while held take
// nothing off, and one tick of 60 s takes off just kLongestStep. Without that cap the single tick
// would end the advertisement and answer it as watched.
TEST_F(AdScreenTest, CountdownWaitsWhileHeldAndNeverJumps) {
    present(Kind::Rewarded, answers);
    screen.setHeld(true);  // the window went to the background
    ticks(30);
    EXPECT_DOUBLE_EQ(screen.secondsLeft(), AdScreen::kRewardedSeconds);
    screen.setHeld(false);
    screen.tick(60);  // a stalled frame counts as a short one
    EXPECT_NEAR(screen.secondsLeft(), AdScreen::kRewardedSeconds - AdScreen::kLongestStep, 1e-9);
    EXPECT_TRUE(answers.empty());
}

// Each case taps where the close button is or will be, so the interstitial tapped at 0.5 s shows
// that the spot is dead until the button appears, while at 1.5 s the same tap closes it.
TEST_F(AdScreenTest, CloseButtonEndsUnwatchedOnceWhenItIsThere) {
    struct Case {
        const char* name;
        Kind kind;
        double tapAfter;
        std::optional<bool> answerAtTap;  // nullopt: the tap closes nothing
    };
    const Case cases[] = {
        {"rewarded at once", Kind::Rewarded, 0, false},
        {"rewarded midway", Kind::Rewarded, 3, false},
        {"interstitial before its close button", Kind::Interstitial, 0.5, std::nullopt},
        {"interstitial with its close button", Kind::Interstitial, 1.5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one round only. The ten seconds of ticks at the end of the round see the
        // advertisement finished before this vector goes away.
        std::vector<bool> got;
        present(c.kind, got);
        ticks(c.tapAfter);
        tap(screen.closeButtonCentre());
        screen.tick(kFrame);
        // Asks whether there is an answer, not what it is: an optional holding false takes this
        // branch, and only nullopt takes the other.
        if (c.answerAtTap) {
            EXPECT_EQ(got, std::vector{*c.answerAtTap});
            EXPECT_FALSE(screen.showing());
        } else {
            EXPECT_TRUE(got.empty());
            EXPECT_TRUE(screen.showing());
        }
        ticks(10);  // nothing more later; an interstitial left alone closes by itself
        // After a tap that closed, the one false must still stand alone. After a tap that did
        // nothing, the interstitial has run out by itself and counts as watched, hence the true
        // for nullopt.
        EXPECT_EQ(got, std::vector{c.answerAtTap.value_or(true)});
    }
}

// The presses that must fail come first on one and the same advertisement, so each of them also
// has to leave the screen ready for the last one. The reach is measured from the button's centre:
// 1.5 times it misses, 0.9 times it hits.
TEST_F(AdScreenTest, OnlyAPressThatStartsAndEndsOnTheCloseButtonCloses) {
    present(Kind::Rewarded, answers);
    const Vec2 close = screen.closeButtonCentre();
    tap(middle());
    tap(close + Vec2{screen.closeButtonReach() * 1.5f, 0});
    // Down on the button, slid away, lifted elsewhere.
    screen.pointerDown(engine.input(), close, 0);
    screen.pointerMove(engine.input(), middle(), 0);
    screen.pointerUp(engine.input(), middle(), 0);
    // Down elsewhere, lifted on the button.
    screen.pointerDown(engine.input(), middle(), 1);
    screen.pointerUp(engine.input(), close, 1);
    // Gives an answer put off to the next tick the chance to show up before the vector is checked
    // for being empty.
    screen.tick(kFrame);
    EXPECT_TRUE(answers.empty());
    // A finger landing near the edge of the button still hits it.
    tap(close + Vec2{-screen.closeButtonReach() * 0.9f, 0});
    EXPECT_EQ(answers, std::vector{false});
}

// No tick follows the key, so the answer has to come from within keyDown.
TEST_F(AdScreenTest, EscapeClosesLikeThePhonesBackKey) {
    present(Kind::Rewarded, answers);
    screen.keyDown(engine.input(), Key::Escape);
    EXPECT_EQ(answers, std::vector{false});
}

// The refused request gets false from the next tick, while the first advertisement keeps its kind,
// its countdown and its own answer. One second and one frame are gone from five, which leaves 4 -
// kFrame.
TEST_F(AdScreenTest, SecondRequestWhileOneShowsIsNotShown) {
    CaptureLog quiet;
    std::vector<bool> second;
    present(Kind::Rewarded, answers);
    ticks(1);
    present(Kind::Interstitial, second);
    EXPECT_EQ(screen.kind(), Kind::Rewarded);
    EXPECT_TRUE(second.empty());  // answered in a tick, never inside the request
    screen.tick(kFrame);
    EXPECT_EQ(second, std::vector{false});
    EXPECT_NEAR(screen.secondsLeft(), 4 - kFrame, 1e-6);  // the first goes on
    ticks(4.1);
    EXPECT_EQ(answers, std::vector{true});
    EXPECT_EQ(second, std::vector{false});
}

// The callback calls present again while the first answer is still being delivered, so the screen
// must already be free for a new advertisement by then; otherwise this request would be refused as
// a second one.
TEST_F(AdScreenTest, AnswerMayAskForTheNextAdvertisement) {
    std::vector<bool> next;
    screen.present(Kind::Interstitial, [&](bool watched) {
        answers.push_back(watched);
        present(Kind::Rewarded, next);
    });
    // Just past the interstitial's own end, so the rewarded one that follows has lost less than
    // 0.2 s of its countdown.
    ticks(3.1);
    EXPECT_EQ(answers, std::vector{true});
    EXPECT_TRUE(screen.showing());
    EXPECT_EQ(screen.kind(), Kind::Rewarded);
    EXPECT_GT(screen.secondsLeft(), AdScreen::kRewardedSeconds - 0.2);
}

// The service's modes decide whether a video is there; the screen decides how it ends.
TEST_F(AdScreenTest, WithTheServiceThePlayerDecidesFinishedOrSkipped) {
    struct Case {
        const char* name;
        AdMode mode;
        bool close;  // the player closes it midway; otherwise they sit through
        RewardedResult result;
        bool shown;
    };
    const Case cases[] = {
        {"finish, sat through", AdMode::Finish, false, RewardedResult::Finished, true},
        {"finish, closed", AdMode::Finish, true, RewardedResult::Skipped, true},
        {"skip, sat through", AdMode::Skip, false, RewardedResult::Finished, true},
        {"skip, closed", AdMode::Skip, true, RewardedResult::Skipped, true},
        {"fail", AdMode::Fail, false, RewardedResult::Failed, false},
    };
    LocalAdvertising& ads = *engine.services().localAds();
    // From here on nothing in the test ticks the screen directly: engine.frame drives its
    // countdown through the service.
    ads.setPresenter(&screen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ads.setModes({c.mode});
        std::vector<RewardedResult> results;
        ads.setRewardedResultReceiver([&](RewardedResult r) { results.push_back(r); });
        ASSERT_TRUE(ads.isRewardedVideoAvailable());
        ads.showRewardedVideo();
        EXPECT_EQ(screen.showing(), c.shown);
        const double before = engine.time().time();
        // Enough frames for a failing mode to deliver its result, yet short of the rewarded
        // countdown, so an advertisement that was shown is still up afterwards.
        for (int i = 0; i < 60; ++i) engine.frame(kFrame);
        if (c.shown) {
            EXPECT_TRUE(ads.showingFullScreen());
            EXPECT_DOUBLE_EQ(engine.time().time(), before);  // game time stands still
            if (c.close) tap(screen.closeButtonCentre());
            // The bound of 300 frames ends the loop even if the advertisement never closes; the
            // check after it then fails instead of the test hanging.
            for (int i = 0; i < 300 && ads.showingFullScreen(); ++i) engine.frame(kFrame);
        }
        EXPECT_FALSE(ads.showingFullScreen());
        EXPECT_EQ(results, std::vector{c.result});
        engine.frames(3);
        EXPECT_GT(engine.time().time(), before);
        EXPECT_EQ(results.size(), 1u);
    }
    // The engine outlives the screen in the fixture, so the service must let go of the pointer
    // before the screen is destroyed.
    ads.setPresenter(nullptr);
}

// A full-screen button of the game, counting its clicks.
class GameBeneath : public AdScreenTest {
protected:
    // Canvas and button both have the reference size and are centred on middle(), so a tap
    // anywhere on the screen is a click for the game unless something holds it back.
    void SetUp() override {
        GameObject* ui = engine.createObject("Canvas");
        ui->addComponent<Canvas>();
        ui->addComponent<RectTransform>()->setSizeDelta(Canvas::referenceSize());
        ui->transform()->setPosition({540, 960, 0});
        GameObject* b = engine.createObject("Button", ui->transform());
        b->addComponent<RectTransform>()->setSizeDelta(Canvas::referenceSize());
        b->transform()->setPosition({540, 960, 0});
        b->addComponent<Image>()->setColor(red);
        button = b->addComponent<Button>();
        button->onClick.addListener(Ref<Component>(button), [this](Component&) { ++clicks; });
    }
    // The engine frame after the tap is what lets the game see it; the pointer calls alone count
    // no click.
    void frameTap(Vec2 at, int finger = 0) {
        tap(at, finger);
        engine.frame(kFrame);
    }

    const Color red{1, 0, 0};
    Button* button = nullptr;
    int clicks = 0;
};

// Finger 0 lands on the advertisement, finger 1 closes it, and finger 0 then moves and lifts over
// the game, which must notice neither. The next tap uses finger 0 again, which shows that its lift
// freed it.
TEST_F(GameBeneath, TapsOnTheAdvertisementReachNothingBeneath) {
    frameTap(middle());
    ASSERT_EQ(clicks, 1);  // without an advertisement the tap is the game's

    present(Kind::Rewarded, answers);
    frameTap(middle());
    screen.keyDown(engine.input(), Key::C);
    engine.frame(kFrame);
    EXPECT_FALSE(engine.input().getKeyDown(Key::C));
    // A finger that lands on the advertisement and lifts after it closed stays its own.
    const Vec2 slid = middle() + Vec2{10, 10};
    screen.pointerDown(engine.input(), middle(), 0);
    frameTap(screen.closeButtonCentre(), 1);
    ASSERT_EQ(answers, std::vector{false});
    screen.pointerMove(engine.input(), slid, 0);
    engine.frame(kFrame);
    EXPECT_FALSE(engine.input().mousePosition() == slid);
    screen.pointerUp(engine.input(), slid, 0);
    engine.frame(kFrame);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(engine.input().touchCount(), 0);

    frameTap(middle());
    EXPECT_EQ(clicks, 2);
    screen.keyDown(engine.input(), Key::C);
    engine.frame(kFrame);
    EXPECT_TRUE(engine.input().getKeyDown(Key::C));
}

// The game saw the press, so it must also see a release or it would drag for ever. It gets one at
// {300, 500}, the last place it knew, and not at {700, 1400}, where the finger really lifted.
TEST_F(GameBeneath, FingerHeldOnTheGameIsLetGoWhereTheGameLastSawIt) {
    const Vec2 grabbed{300, 500};
    screen.pointerDown(engine.input(), grabbed, 0);
    engine.frame(kFrame);
    ASSERT_TRUE(engine.input().getMouseButton(0));

    present(Kind::Interstitial, answers);
    screen.pointerMove(engine.input(), {700, 1400}, 0);
    engine.frame(kFrame);
    EXPECT_EQ(engine.input().mousePosition(), grabbed);  // the drag stands still
    screen.pointerUp(engine.input(), {700, 1400}, 0);
    engine.frame(kFrame);
    EXPECT_TRUE(engine.input().getMouseButtonUp(0));
    EXPECT_EQ(engine.input().mousePosition(), grabbed);
    EXPECT_TRUE(screen.showing());  // a game finger's release closes nothing
}

TEST_F(GameBeneath, AdvertisementCoversTheFrameWithItsCloseButtonOnTop) {
    // Half the 1080 by 1920 screen each way, so pixel (270, 480) is the screen point {540, 960}.
    OffscreenRenderer out(540, 960);
    ASSERT_TRUE(out.valid());
    out.renderer().setOverlay([this](DrawList& list, TextCache& text) { screen.draw(list, text); });
    auto isRed = [&](Color c) { return c.r > 0.9f && c.g < 0.1f && c.b < 0.1f; };
    ASSERT_TRUE(out.render());
    ASSERT_TRUE(isRed(out.pixel(270, 480)));  // the game's frame

    present(Kind::Rewarded, answers);
    ticks(AdScreen::kRewardedSeconds / 2);
    ASSERT_TRUE(out.render());
    int red = 0;
    // Samples a grid of 32 rows by 18 columns. The game fills the frame with pure red, so one red
    // sample is enough to show a gap in the cover.
    for (int y = 5; y < 960; y += 30)
        for (int x = 5; x < 540; x += 30) red += isRed(out.pixel(x, y)) ? 1 : 0;
    EXPECT_EQ(red, 0) << "pixels of the game show through";

    const Vec2 close = screen.closeButtonCentre();
    const Color onCross = out.pixelAtScreen(close);
    // Taken at the button's height but in the middle of the screen, away from the button, as the
    // measure for the next two comparisons: the cross is brighter than this, the button's face
    // beside the cross darker.
    const Color background = out.pixelAtScreen({540, close.y});
    EXPECT_GT(onCross.r + onCross.g + onCross.b, background.r + background.g + background.b + 1);
    const Color beside = out.pixelAtScreen(close + Vec2{screen.closeButtonReach() * 0.4f, 0});
    EXPECT_LT(beside.r + beside.g + beside.b, background.r + background.g + background.b);

    // The bar has filled halfway.
    const float barY = 200, left = 120, right = 960;
    // The bar runs from 120 to 960 and half of it is 540. The samples at 330 and 750 lie well to
    // either side of that edge.
    const Color filled = out.pixelAtScreen({left + (right - left) * 0.25f, barY});
    const Color empty = out.pixelAtScreen({left + (right - left) * 0.75f, barY});
    EXPECT_GT(filled.r, 0.9f);
    EXPECT_LT(empty.r, 0.5f);

    tap(close);
    ASSERT_TRUE(out.render());
    EXPECT_TRUE(isRed(out.pixel(270, 480)));  // gone with the advertisement
}

TEST_F(GameBeneath, InterstitialShowsNoCrossUntilItMayBeClosed) {
    OffscreenRenderer out(540, 960);
    ASSERT_TRUE(out.valid());
    out.renderer().setOverlay([this](DrawList& list, TextCache& text) { screen.draw(list, text); });
    present(Kind::Interstitial, answers);
    const float arm = screen.closeButtonReach() * 0.15f;  // on a bar of the cross
    // Moves by the same amount along x and y, which lands on a diagonal arm of the cross instead
    // of its middle.
    const Vec2 onArm = screen.closeButtonCentre() + Vec2{arm, arm};
    ASSERT_TRUE(out.render());
    const Color before = out.pixelAtScreen(onArm);
    ticks(AdScreen::kInterstitialCloseAfter + 0.1);
    ASSERT_TRUE(out.render());
    const Color after = out.pixelAtScreen(onArm);
    // Compares one pixel with itself before and after the button appears. The sum of three
    // channels reaches at most 3, so a rise of more than 1 means a bright cross and no mere
    // shading.
    EXPECT_GT(after.r + after.g + after.b, before.r + before.g + before.b + 1);
}

}  // namespace
}  // namespace pb
