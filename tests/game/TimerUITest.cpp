// The boost countdown: what it shows frame by frame, when it hides, a restart, and in the play
// scene the picture of the boost that runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "PlaySceneFixture.h"
#include "flow/SavedKeys.h"
#include "offers/AdManager.h"
#include "offers/PopUpManager.h"
#include "offers/RewardFacts.h"
#include "offers/TimerUI.h"
#include "pb/core/Engine.h"
#include "pb/services/Services.h"
#include "pb/ui/Image.h"
#include "pb/ui/Text.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct Countdown {
    Countdown() {
        pb::prefs().setInt(keys::kTutorial, 1);
        root = engine.createObject("Timer");
        root->setActive(false);  // hidden until a boost starts
        image = root->addComponent<pb::Image>();
        text = engine.createObject("Seconds", root->transform())->addComponent<pb::Text>();
        timer = root->addComponent<TimerUI>();
        timer->myImage = image;
        timer->myText = text;
    }

    // Frames until the timer hides (at most `limit`), with the text of every shown frame.
    std::vector<std::string> runToEnd(int limit = 10000) {
        std::vector<std::string> shown;
        for (int i = 0; i < limit && root->activeSelf(); ++i) {
            engine.frame(kFrame);
            if (root->activeSelf()) shown.push_back(text->text());
        }
        return shown;
    }

    pb::Engine engine;
    pb::GameObject* root = nullptr;
    pb::Image* image = nullptr;
    pb::Text* text = nullptr;
    TimerUI* timer = nullptr;
};

TEST(TimerUI, CountsThirtySecondsDownToZeroThenHides) {
    Countdown c;
    c.engine.frame(kFrame);
    c.timer->SetTimer(30);
    EXPECT_TRUE(c.root->activeSelf());
    EXPECT_EQ(c.text->text(), "30");
    EXPECT_GT(c.image->fillAmount(), 0.99f);
    EXPECT_FALSE(c.timer->timerCorouine.empty());

    std::vector<std::string> shown = c.runToEnd();
    ASSERT_FALSE(c.root->activeSelf());
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.front(), "30");
    // The last second shows 1, then 0 for exactly one frame.
    EXPECT_EQ(shown.back(), "0");
    EXPECT_EQ(shown[shown.size() - 2], "1");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "0"), 1);
    // Every whole second from 30 down to 0 was on screen, in order.
    std::vector<std::string> distinct;
    for (const std::string& s : shown)
        if (distinct.empty() || distinct.back() != s) distinct.push_back(s);
    ASSERT_EQ(distinct.size(), 31u);
    for (int i = 0; i <= 30; ++i)
        EXPECT_EQ(distinct[static_cast<size_t>(i)], std::to_string(30 - i));
    EXPECT_EQ(c.image->fillAmount(), 0.0f);
    EXPECT_TRUE(c.timer->timerCorouine.empty());
    // About 30 s of frames; the countdown follows game time.
    EXPECT_NEAR(static_cast<double>(shown.size()) * kFrame, 30.0, 3 * kFrame);
}

TEST(TimerUI, NoTimeShowsAndHidesAtOnce) {
    for (float time : {0.0f, -4.0f}) {
        Countdown c;
        c.engine.frame(kFrame);
        c.timer->SetTimer(time);
        EXPECT_FALSE(c.root->activeSelf()) << time;
        EXPECT_TRUE(c.timer->timerCorouine.empty()) << time;
    }
}

TEST(TimerUI, ANewBoostRestartsTheDisplay) {
    Countdown c;
    c.engine.frame(kFrame);
    c.timer->SetTimer(15);
    c.engine.runFor(3.5);
    EXPECT_EQ(c.text->text(), "12");
    c.timer->SetTimer(30);
    EXPECT_EQ(c.text->text(), "30");
    // The replaced countdown neither hides the timer at its own end nor writes its seconds.
    c.engine.runFor(12);
    EXPECT_TRUE(c.root->activeSelf());
    EXPECT_EQ(c.text->text(), "18");
    c.engine.runFor(18.5);
    EXPECT_FALSE(c.root->activeSelf());
}

using RT = AdManager::RewardType;

// The play scene's countdown as a player sees it when a boost's video has been watched.
class BoostTimerInPlay : public gametest::PlayScene {
protected:
    // Asks for a video of `type`; headless it ends, and grants, in the next frame.
    void watch(RT type) {
        AdManager* ads = AdManager::instance.get();
        ASSERT_TRUE(ads);
        ads->currentRewardType = type;
        ads->RequestRewardedVideo();
        engine->frame(kFrame);
    }
    pb::GameObject* timer() const { return engine->find("Canvas/BoostTimer"); }
    std::string picture() const {
        pb::GameObject* go = engine->find("Canvas/BoostTimer/Picture");
        return go && go->getComponent<pb::Image>() ? go->getComponent<pb::Image>()->sprite()
                                                   : "(no picture)";
    }
    std::string seconds() const {
        pb::GameObject* go = engine->find("Canvas/BoostTimer/Ring/Seconds");
        return go && go->getComponent<pb::Text>() ? go->getComponent<pb::Text>()->text() : "";
    }
    static std::string pictureOf(RT type) { return RewardFacts::of(type)->pictureName; }
};

struct TimedBoost {
    const char* name;
    RT type;
};
void PrintTo(const TimedBoost& b, std::ostream* os) {
    *os << b.name;
}

class EveryTimedBoost : public BoostTimerInPlay,
                        public ::testing::WithParamInterface<TimedBoost> {};

TEST_P(EveryTimedBoost, ShowsTheRewardsPictureBesideItsSeconds) {
    ASSERT_TRUE(timer());
    ASSERT_FALSE(timer()->activeSelf());
    watch(GetParam().type);
    ASSERT_TRUE(timer()->activeSelf());
    EXPECT_EQ(picture(), pictureOf(GetParam().type));
    EXPECT_EQ(seconds(), "30") << "the default duration of every timed boost";
    // The pop-up shows the same picture for this reward.
    std::string popUpSprite;
    pb::Color tint;
    ASSERT_TRUE(PopUpManager::instance.get()->offerPicture(GetParam().type, popUpSprite, tint));
    EXPECT_EQ(picture(), popUpSprite);
}

INSTANTIATE_TEST_SUITE_P(Boosts, EveryTimedBoost,
                         ::testing::Values(TimedBoost{"DoubleIncome", RT::doubleIncome},
                                           TimedBoost{"InfiniteLoop", RT::infiniteLoop},
                                           TimedBoost{"RainbowBalls", RT::rainbowBalls}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoostTimerInPlay, TheNewestBoostTakesThePictureWithTheCountdown) {
    watch(RT::rainbowBalls);
    engine->runFor(18.5);
    EXPECT_EQ(seconds(), "12");
    EXPECT_EQ(picture(), pictureOf(RT::rainbowBalls));
    watch(RT::doubleIncome);
    EXPECT_EQ(seconds(), "30");
    EXPECT_EQ(picture(), pictureOf(RT::doubleIncome));
    // The key A starts a loop as its video would.
    engine->input().keyDown(pb::Key::A);
    engine->frame(kFrame);
    EXPECT_EQ(picture(), pictureOf(RT::infiniteLoop));
    EXPECT_EQ(seconds(), "30");
}

}  // namespace
