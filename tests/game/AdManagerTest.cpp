// The advertisement manager in the running play scene: the reward table, the results that
// grant nothing, the missing video, and the interstitial clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuildSettings.h"
#include "PlaySceneFixture.h"
#include "economy/ScreenTextManager.h"
#include "flow/GameManager.h"
#include "flow/RemoteManager.h"
#include "offers/AdManager.h"
#include "offers/PopUpManager.h"
#include "pb/ui/Text.h"

namespace {

using gametest::kFrame;
using RT = AdManager::RewardType;

// The rows of EveryReward name these same events. claims() adds up the whole list, so a test can
// show that no second or wrong claim went out beside the expected one. A claim event missing here
// would go unseen by the tests that expect claims() to be 0.
const std::vector<std::string> kClaimEvents = {
    "highlevel_ball_claimed",    "giftbox_claimed_money",    "giftbox_claimed_ball",
    "ball_cloner_ropes_claimed", "income_doubled_claimed",   "newrope_rw_claimed",
    "mergeballs_rw_claimed",     "newball_rw_claimed",       "reset_ropes_rw_claimed",
    "infinite_loop_rw_claimed",  "rainbow_balls_rw_claimed",
};

class AdScene : public gametest::PlayScene {
protected:
    // The base class goes first because it brings up the scene whose managers are checked here. A
    // fatal failure in SetUp skips the test body, which is why ads() and remote() can dereference
    // the instances without a check of their own.
    void SetUp() override {
        gametest::PlayScene::SetUp();
        ASSERT_TRUE(AdManager::instance.get());
        ASSERT_TRUE(RemoteManager::instance.get());
        ASSERT_TRUE(PopUpManager::instance.get());
    }
    AdManager& ads() const { return *AdManager::instance.get(); }
    RemoteManager& remote() const { return *RemoteManager::instance.get(); }
    // Looks only at what was sent to "level-analytics". Events of the "ads" service, such as
    // rewarded_result, have to be looked up with find directly.
    size_t count(const std::string& event) const {
        return engine->services().events->find("level-analytics", event).size();
    }
    size_t claims() const {
        size_t n = 0;
        for (const std::string& e : kClaimEvents) n += count(e);
        return n;
    }
    // Asks for a video of `type`; headless it ends in the next frame.
    void watch(RT type) {
        // RequestRewardedVideo takes no argument, so the wanted reward has to be in
        // currentRewardType before the call.
        ads().currentRewardType = type;
        ads().RequestRewardedVideo();
        engine->frame(kFrame);
    }
    // A pop-up that is open and whose offer timer has been counting.
    pb::GameObject* openPopUp() {
        PopUpManager* popUp = PopUpManager::instance.get();
        pb::GameObject* panel = engine->createObject("TestPopUpPanel");
        popUp->popUpPanel = panel;
        // Stopped countdown, timer at 12 and an active panel are the opposite of what a grant
        // leaves behind (counting, timer near 0, panel hidden). Each of the three therefore shows
        // whether the tidying ran.
        popUp->canCount = false;
        popUp->timer = 12;
        return panel;
    }
};

// The event is both the expected claim and the name of the test case, so it has to be unique among
// the rows and made of letters, digits and underscores, as gtest demands of parameter names.
struct RewardRow {
    RT type;
    std::string event;
};

class RewardTable : public AdScene, public ::testing::WithParamInterface<RewardRow> {};

TEST_P(RewardTable, AFinishedVideoGrantsAndReportsTheClaim) {
    const RewardRow& row = GetParam();
    pb::GameObject* panel = openPopUp();
    // Starts far above the 0.5 checked below, so a clock that was merely left running cannot pass
    // for one that was reset.
    ads().interstitialTimer = 50;
    watch(row.type);

    auto sent = engine->services().events->find("level-analytics", row.event);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].level, 1);
    // One event of the expected name and a total of one together mean that no other claim was
    // sent.
    EXPECT_EQ(claims(), 1u);
    EXPECT_STREQ(AdManager::claimEvent(row.type), row.event.c_str());
    // The offer surfaces are tidied after every grant.
    PopUpManager* popUp = PopUpManager::instance.get();
    EXPECT_TRUE(popUp->canCount);
    EXPECT_LT(popUp->timer, 0.5f);
    EXPECT_FALSE(panel->activeSelf());
    // No interstitial right after a reward.
    EXPECT_LT(ads().interstitialTimer, 0.5f);
    // The grant leaves the type in place, so it still names the last reward asked for and is no
    // sign that a video is pending.
    EXPECT_EQ(ads().currentRewardType, row.type);
}

INSTANTIATE_TEST_SUITE_P(
    EveryReward, RewardTable,
    ::testing::Values(RewardRow{RT::highLevelBall, "highlevel_ball_claimed"},
                      RewardRow{RT::money, "giftbox_claimed_money"},
                      RewardRow{RT::extraBalls, "giftbox_claimed_ball"},
                      RewardRow{RT::ballClonerRope, "ball_cloner_ropes_claimed"},
                      RewardRow{RT::doubleIncome, "income_doubled_claimed"},
                      RewardRow{RT::incrementalNewRope, "newrope_rw_claimed"},
                      RewardRow{RT::incrementalMergeBall, "mergeballs_rw_claimed"},
                      RewardRow{RT::incrementelNewBall, "newball_rw_claimed"},
                      RewardRow{RT::resetRopes, "reset_ropes_rw_claimed"},
                      RewardRow{RT::infiniteLoop, "infinite_loop_rw_claimed"},
                      RewardRow{RT::rainbowBalls, "rainbow_balls_rw_claimed"}),
    [](const auto& info) { return info.param.event; });

using AdManagerScene = AdScene;

// The levels must each rise by one, as in a purchase, while the money must not fall. The check is
// "not less" rather than "equal" because the scene keeps running during the two videos and balls
// may earn meanwhile.
TEST_F(AdManagerScene, FreeShopRewardsBuyWithoutMoney) {
    IncrementalManager* m = money();
    const int32_t cash = m->money;
    const int ballLevel = m->newBallLevel;
    const int ropeLevel = m->newRopeLevel;
    watch(RT::incrementelNewBall);
    watch(RT::incrementalNewRope);
    EXPECT_EQ(m->newBallLevel, ballLevel + 1);
    EXPECT_EQ(m->newRopeLevel, ropeLevel + 1);
    EXPECT_GE(m->money, cash);
}

TEST_F(AdManagerScene, TimedRewardsRunOnTheAdManager) {
    watch(RT::doubleIncome);
    EXPECT_TRUE(money()->isDoubleIncome);

    remote().offeredMoney = 700;
    const int32_t before = money()->money;
    watch(RT::money);
    // The balance is read after three seconds instead of right after the video, so a sum that is
    // paid out over several frames has time to arrive. Other earnings may add to it, hence at
    // least 700 more and not exactly 700.
    engine->runFor(3);
    EXPECT_GE(money()->money, before + 700);
}

struct RefusedRow {
    pb::AdMode mode;
    const char* result;
};

class RefusedVideo : public AdScene, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(RefusedVideo, GrantsNothingAndSendsNothing) {
    engine->services().localAds()->setModes({GetParam().mode});
    pb::GameObject* panel = openPopUp();
    IncrementalManager* m = money();
    const int ballLevel = m->newBallLevel;
    ads().interstitialTimer = 50;
    watch(RT::incrementelNewBall);
    // One frame beyond the one in watch(), so that a result or grant that came late or twice would
    // still be caught by the checks below.
    engine->frame(kFrame);

    auto results = engine->services().events->find("ads", "rewarded_result");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].params["result"], GetParam().result);
    EXPECT_EQ(claims(), 0u);
    EXPECT_EQ(m->newBallLevel, ballLevel);
    // The reverse of the checks in RewardTable: the pop-up stays open with its countdown stopped,
    // and the interstitial clock keeps its 50 seconds, so a refused video does not delay the next
    // interstitial.
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FALSE(PopUpManager::instance.get()->canCount);
    EXPECT_GE(ads().interstitialTimer, 50.0f);
}

INSTANTIATE_TEST_SUITE_P(SkippedAndFailed, RefusedVideo,
                         ::testing::Values(RefusedRow{pb::AdMode::Skip, "skipped"},
                                           RefusedRow{pb::AdMode::Fail, "failed"}),
                         [](const auto& info) { return std::string(info.param.result); });

TEST_F(AdManagerScene, NoVideoSaysSoEachTime) {
    engine->services().localAds()->setModes({pb::AdMode::Never});
    ScreenTextManager* notice = ScreenTextManager::instance.get();
    ASSERT_TRUE(notice);
    for (int i = 0; i < 2; ++i) {
        // Emptied in each round; otherwise the second round would pass on the text left by the
        // first.
        notice->myText.get()->setText("");
        watch(RT::money);
        EXPECT_EQ(notice->myText.get()->text(), "Ad not ready!") << i;
    }
    EXPECT_TRUE(engine->services().events->find("ads", "rewarded_show").empty());
    EXPECT_EQ(claims(), 0u);
    EXPECT_EQ(ads().currentRewardType, RT::money);
}

TEST_F(AdManagerScene, StartsTheServiceAndLoadsTheBanner) {
    EXPECT_TRUE(engine->services().localAds()->initialized());
    EXPECT_TRUE(engine->services().localAds()->bannerLoaded());
    const std::string key = pb::build::kAdAppKey;
    // The app key is handed to the service at start-up but must not turn up in the recorded
    // events, so each one is searched in its full JSON form.
    for (const pb::ServiceEvent& e : engine->services().events->find("ads"))
        EXPECT_EQ(e.toJson().dump().find(key), std::string::npos) << e.event;
    EXPECT_FLOAT_EQ(ads().interstitialTimeLimit, remote().interstitialFrequency);
}

struct GateRow {
    int tutorialMode;
    bool isTutorial;
    bool runs;
};

class InterstitialGate : public AdScene, public ::testing::WithParamInterface<GateRow> {};

TEST_P(InterstitialGate, TheClockRunsOnlyWhereTheTutorialModeAllows) {
    const GateRow& row = GetParam();
    remote().tutorialMode = row.tutorialMode;
    // Switches off the separate waiting time of the first interstitial, so that only
    // interstitialTimeLimit and the tutorial gate decide the outcome.
    remote().useFirstInter = false;
    GameManager* game = GameManager::instance.get();
    ASSERT_TRUE(game);
    game->isTutorial = row.isTutorial;
    ads().interstitialTimer = 5;
    engine->runFor(1);
    // One second takes a running clock from 5 to about 6, and 5.5 leaves room for frame rounding.
    // A stopped clock must stay at 5.
    if (row.runs)
        EXPECT_GT(ads().interstitialTimer, 5.5f);
    else
        EXPECT_FLOAT_EQ(ads().interstitialTimer, 5);

    // A clock above its limit shows an interstitial only where it runs.
    ads().interstitialTimer = ads().interstitialTimeLimit + 1;
    // Showing sets the clock back to 0, so the second frame must not add another interstitial: the
    // count is 1 where the clock runs, not 2.
    engine->frames(2);
    EXPECT_EQ(count("interstitial_showed"), row.runs ? 1u : 0u);
}

// Mode 0 runs the clock with or without the tutorial, mode 1 only outside it, and mode 2 not at
// all. The row with -1 shows that a value outside these three stops the clock too.
INSTANTIATE_TEST_SUITE_P(TutorialModes, InterstitialGate,
                         ::testing::Values(GateRow{0, false, true}, GateRow{0, true, true},
                                           GateRow{1, false, true}, GateRow{1, true, false},
                                           GateRow{2, false, false}, GateRow{2, true, false},
                                           GateRow{-1, false, false}),
                         [](const auto& info) {
                             // The parameters cannot serve as a name directly: gtest does not
                             // accept the minus sign of -1.
                             return gametest::tutorialGateName(info.param.tutorialMode,
                                                               info.param.isTutorial);
                         });

TEST_F(AdManagerScene, TheClockResumesWhenTheTutorialEnds) {
    remote().tutorialMode = 1;
    GameManager::instance.get()->isTutorial = true;
    ads().interstitialTimer = 7;
    engine->runFor(2);
    EXPECT_FLOAT_EQ(ads().interstitialTimer, 7);
    GameManager::instance.get()->isTutorial = false;
    engine->runFor(1);
    EXPECT_GT(ads().interstitialTimer, 7.5f);
    // The clock goes on from 7 to about 8. Had it caught up on the two seconds of the tutorial it
    // would stand near 10, and had it been reset it would be near 1.
    EXPECT_LT(ads().interstitialTimer, 8.5f);
}

TEST_F(AdManagerScene, AnInterstitialComesOnlyPastItsLimit) {
    remote().useFirstInter = false;
    ads().interstitialTimeLimit = 10;
    ads().interstitialTimer = 10;
    // Called directly, with no frame in between, so the clock is exactly at the limit. The
    // comparison is strict: 10 of 10 shows nothing, 10.01 does.
    ads().ShowInterstitial();
    EXPECT_EQ(count("interstitial_showed"), 0u);

    ads().interstitialTimer = 10.01f;
    ads().ShowInterstitial();
    auto shown = engine->services().events->find("level-analytics", "interstitial_showed");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].level, 1);
    EXPECT_EQ(engine->services().events->find("ads", "interstitial_show").size(), 1u);
    EXPECT_FLOAT_EQ(ads().interstitialTimer, 0);
}

TEST_F(AdManagerScene, TheFirstInterstitialOfALevelWaitsForItsOwnTime) {
    remote().useFirstInter = true;
    remote().firstInterAppear = 40;
    ads().interstitialTimeLimit = 10;
    // Without the key getInt gives 0, which means that the first interstitial is still due. A
    // value left by the scene's start would make the regular limit of 10 apply at once.
    pb::prefs().deleteKey(keys::kFirstInterShowed);

    ads().interstitialTimer = 40;  // past the regular limit, not past the first one
    ads().ShowInterstitial();
    EXPECT_EQ(count("interstitial_showed"), 0u);
    EXPECT_EQ(pb::prefs().getInt(keys::kFirstInterShowed), 0);

    ads().interstitialTimer = 40.5f;
    ads().ShowInterstitial();
    EXPECT_EQ(count("interstitial_showed"), 1u);
    EXPECT_EQ(pb::prefs().getInt(keys::kFirstInterShowed), 1);
    EXPECT_FLOAT_EQ(ads().interstitialTimer, 0);

    // From then on the regular limit applies.
    ads().interstitialTimer = 10.5f;
    // 10.5 is past the regular limit of 10 but far below the 40 of the first one, so this shows
    // only because the key now holds 1.
    ads().ShowInterstitial();
    EXPECT_EQ(count("interstitial_showed"), 2u);
}

TEST_F(AdManagerScene, AClosedInterstitialRestartsTheClock) {
    remote().useFirstInter = false;
    ads().interstitialTimer = 30;
    // Asked of the service and not of the manager, so this call does not go through the reset in
    // ShowInterstitial. The clock has to be restarted by the closing of the video.
    pb::ads().showInterstitial();
    engine->frames(2);
    EXPECT_FALSE(engine->services().events->find("ads", "interstitial_closed").empty());
    EXPECT_LT(ads().interstitialTimer, 0.5f);
}

}  // namespace

namespace {

TEST_F(AdManagerScene, ADestroyedSecondManagerAnswersNothing) {
    AdManager* first = AdManager::instance.get();
    pb::GameObject* extra = engine->createObject("SecondAdManager");
    // Held as a Ref because the object is destroyed below: the Ref then reads as null, where a raw
    // pointer would dangle.
    pb::Ref<AdManager> second = extra->addComponent<AdManager>();
    EXPECT_EQ(AdManager::instance.get(), first);
    engine->frame(kFrame);
    pb::Destroy(extra);
    engine->frame(kFrame);
    ASSERT_FALSE(second.get());

    // The service's events reach only the live manager.
    first->interstitialTimer = 30;
    // Starting the service again and showing a video makes it send its events once more. A handler
    // still registered for the destroyed manager would now run on an object that is gone.
    pb::ads().init(pb::build::kAdAppKey);
    pb::ads().showInterstitial();
    engine->frames(2);
    EXPECT_LT(first->interstitialTimer, 0.5f);
    EXPECT_TRUE(engine->services().localAds()->bannerLoaded());
}

}  // namespace
