// The reward pop-up in the running play scene: both offer sequences with their side-offer
// refills, the decline lock, the content by type, the tutorial gate of the offer and balloon
// timers, the gift pop-ups and the tidy-up after a granted reward.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OfferSceneFixture.h"
#include "content/Palette.h"
#include "flow/SavedKeys.h"
#include "pb/ui/Button.h"
#include "pb/ui/Image.h"

namespace {

using gametest::kFrame;
using RT = AdManager::RewardType;

// Plays the pop-up in a running scene: time is advanced in the engine, the decline or watch button
// is pressed, and the outcome is read from the manager's fields, the saved preferences and the
// list of standing side offers. An offer begins with the offer timer passing its limit or with a
// direct ShowPopUp call, and ends in a grant or a decline, after which the timer counts again from
// zero. A decline works only two seconds after opening, so tests run 2.05 seconds before pressing.
// The saved counters decide which offer comes next, and the saved flags follow the side offers.
// The table classes reuse the same scene for one case per row.
class PopUpScene : public gametest::OfferScene {
protected:
    // The offer timer just past its limit: the next counted frame offers.
    void offerNow() {
        // The limit is read from the live settings, so this also holds for a test that has changed
        // offerFrequency. It skips the 30 seconds of simulated play that the default would need.
        popUp().timer = remote().offerFrequency + 0.01f;
        engine->frame(kFrame);
    }
    // Declines the open pop-up once its button has woken, and lets the 2-second close pass.
    void declineAndSettle() {
        // The 0.05 seconds above the two-second lock keep the press clear of the exact frame on
        // which the button wakes.
        engine->runFor(2.05);
        decline();
        // Without this second wait popUpActive() would still be true, and the next offer time
        // would only restart the timer instead of refilling a side offer.
        engine->runFor(2.05);
    }
};

// The new line is walked by the saved counter kOfferLine, and once it reads 3 the offer times turn
// to side offers. The loop takes the cloner rope and declines the other two, which leaves the rope
// as the one missing side offer.
TEST_F(PopUpScene, NewRewardLineOffersItsThreeRewardsThenRefillsSideOffers) {
    remote().useNewRewards = true;
    // A limit of a million seconds keeps balloons out of the few minutes this test plays.
    remote().ballonOfferFrequency = 1e6f;
    const RT line[3] = {RT::ballClonerRope, RT::rainbowBalls, RT::infiniteLoop};
    for (int i = 0; i < 3; ++i) {
        // Each comes about 30 seconds of counted play after the previous pop-up closed.
        const double waited = untilPopUp(40);
        ASSERT_TRUE(popUpOpen()) << i;
        EXPECT_NEAR(waited, 30, 0.1) << i;
        EXPECT_EQ(popUp().myCurrentType, line[i]);
        EXPECT_EQ(ads().currentRewardType, line[i]);
        // The counter moves on when the offer is shown, not when it is answered: it already reads
        // 1 while the first pop-up is open.
        EXPECT_EQ(pb::prefs().getInt(keys::kOfferLine), i + 1);
        EXPECT_FALSE(popUp().canCount);
        // The first is taken; the others are declined and stand as side offers.
        if (i == 0) {
            watch();
        } else {
            // The decline button is locked for the first two seconds, so an earlier press would
            // leave the pop-up open.
            engine->runFor(2.05);
            decline();
        }
        EXPECT_FALSE(popUpOpen());
    }
    // The list keeps the order in which the offers were declined, and the watched cloner rope is
    // absent from it.
    EXPECT_EQ(sideTypes(), (std::vector<RT>{RT::rainbowBalls, RT::infiniteLoop}));
    EXPECT_EQ(pb::prefs().getInt(keys::kPopUpBallClonerRope), 0);

    // From now on every offer time refills the first missing side offer instead.
    EXPECT_NEAR(until([this] { return sideTypes().size() == 3; }, 31), 30, 0.1);
    EXPECT_FALSE(popUpOpen());
    EXPECT_EQ(sideTypes(),
              (std::vector<RT>{RT::rainbowBalls, RT::infiniteLoop, RT::ballClonerRope}));
    // Slots count from 0, so the refilled rope stands third, behind the two declined offers.
    EXPECT_EQ(slotOf(side(RT::ballClonerRope)), 2);
    // The refill sets the saved flag that was 0 after the watched offer, just as a decline would.
    EXPECT_EQ(pb::prefs().getInt(keys::kPopUpBallClonerRope), 1);
    // A refill restarts the timer in the same way as a shown offer, so the next one is a full
    // period away.
    EXPECT_LT(popUp().timer, 0.1f);

    // With all three standing, an offer time adds nothing and restarts the timer.
    engine->runFor(29.9);
    EXPECT_GT(popUp().timer, 29.8f);
    // 29.9 + 0.2 = 30.1 seconds crosses the limit of 30, which leaves the timer near 0.1 and under
    // the bound of 0.2.
    engine->runFor(0.2);
    EXPECT_LT(popUp().timer, 0.2f);
    EXPECT_EQ(sideTypes().size(), 3u);
    EXPECT_FALSE(popUpOpen());
}

// The classic line has two offers and its own counter, kIsDoubleRope, which goes from 0 to 1 with
// double income and to 2 with the cloner rope. From 2 on, an offer time refills double income
// first and the rope second.
TEST_F(PopUpScene, ClassicLineOffersDoubleIncomeThenTheClonerThenRefillsInThatOrder) {
    remote().useNewRewards = false;
    ASSERT_GT(untilPopUp(31), 29.9);
    ASSERT_TRUE(popUpOpen());
    EXPECT_EQ(popUp().myCurrentType, RT::doubleIncome);
    // The 30 in the headline is the default doubleIncomeActiveTime.
    EXPECT_EQ(headline(), "收益X2持续30 秒!");
    EXPECT_EQ(pb::prefs().getInt(keys::kIsDoubleRope), 1);
    // Declined in the classic line, double income stays as a side offer.
    declineAndSettle();
    EXPECT_EQ(sideTypes(), (std::vector<RT>{RT::doubleIncome}));

    untilPopUp(31);
    ASSERT_TRUE(popUpOpen());
    EXPECT_EQ(popUp().myCurrentType, RT::ballClonerRope);
    EXPECT_EQ(pb::prefs().getInt(keys::kIsDoubleRope), 2);
    watch();
    EXPECT_FALSE(popUpOpen());
    EXPECT_TRUE(sideTypes() == std::vector<RT>{RT::doubleIncome});

    // Right after a reward the refill only restarts the timer.
    offerNow();
    // The pop-up is closed by now, yet the flag is still set after the grant. That is why this
    // offer time passes without a refill.
    EXPECT_TRUE(popUp().popUpActive());
    EXPECT_EQ(sideTypes().size(), 1u);
    EXPECT_LT(popUp().timer, 0.1f);
    // A declined pop-up two seconds behind clears that; the cloner rope is refilled next.
    popUp().ShowPopUp(RT::money);
    // The money offer is shown by hand only for its decline: two seconds after it the flag falls
    // and refills are possible again. The money side offer it leaves behind appears in the list
    // below.
    declineAndSettle();
    EXPECT_FALSE(popUp().popUpActive());
    offerNow();
    // Double income still stands, so the refill passes over it and adds the rope behind the money
    // offer.
    EXPECT_EQ(sideTypes(), (std::vector<RT>{RT::doubleIncome, RT::money, RT::ballClonerRope}));
    EXPECT_EQ(pb::prefs().getInt(keys::kPopUpBallClonerRope), 1);
}

TEST_F(PopUpScene, TheRefillWaitsTwoSecondsAfterADecline) {
    // A counter of 2 marks both classic offers as made, so the offer times below refill side
    // offers instead of opening a pop-up.
    pb::prefs().setInt(keys::kIsDoubleRope, 2);
    popUp().ShowPopUp(RT::extraBalls);
    engine->runFor(2.05);
    decline();
    // Closing the pop-up does not clear the flag at once; it stays set for two seconds after the
    // decline.
    EXPECT_TRUE(popUp().popUpActive());
    offerNow();
    EXPECT_EQ(sideTypes(), (std::vector<RT>{RT::extraBalls}));
    // These two seconds come on top of the frame run by offerNow, so the wait is over when the
    // flag is read.
    engine->runFor(2);
    EXPECT_FALSE(popUp().popUpActive());
    offerNow();
    EXPECT_EQ(sideTypes(), (std::vector<RT>{RT::extraBalls, RT::doubleIncome}));
}

TEST_F(PopUpScene, TheDeclineButtonWakesTwoSecondsAfterThePopUpOpens) {
    popUp().ShowPopUp(RT::money);
    pb::Button* declineButton = popUp().noThanksButton.get();
    EXPECT_FALSE(declineButton->interactable());
    // The label is fully transparent while the button sleeps and opaque once it wakes, so the lock
    // is visible to the player.
    EXPECT_FLOAT_EQ(popUp().noThanksText.get()->color().a, 0);
    engine->runFor(0.5);
    // The panel has reached its full size after half a second, well before the decline button
    // wakes.
    EXPECT_FLOAT_EQ(popUp().popUpPanel.get()->transform()->localScale().x, 1);

    engine->runFor(1.35);  // 1.9 seconds in, counting the press
    // A press on the sleeping button must change nothing: the pop-up stays, no side offer appears
    // and the timers remain held.
    decline();
    EXPECT_TRUE(popUpOpen());
    EXPECT_EQ(side(RT::money), nullptr);
    EXPECT_FALSE(popUp().canCount);

    // 1.9 + 0.15 = 2.05 seconds, just past the wake-up.
    engine->runFor(0.15);
    EXPECT_TRUE(declineButton->interactable());
    EXPECT_FLOAT_EQ(popUp().noThanksText.get()->color().a, 1);
    decline();
    EXPECT_FALSE(popUpOpen());
    EXPECT_TRUE(popUp().canCount);
    EXPECT_LT(popUp().timer, 0.1f);
    ASSERT_NE(side(RT::money), nullptr);
    EXPECT_EQ(pb::prefs().getInt(keys::kPopUpMoney), 1);
    // The side panel is hidden while a pop-up is open and has to come back with the decline, or
    // the new side offer could not be seen.
    EXPECT_TRUE(engine->find("SideCanvas/SidePanel")->activeSelf());
}

// The wake-up belongs to the latest pop-up. A wait left over from the first one would wake the
// button at 2.0 seconds, only 0.5 seconds into the second.
TEST_F(PopUpScene, APopUpOverAnotherRestartsTheDeclineWait) {
    popUp().ShowPopUp(RT::money);
    engine->runFor(1.5);
    popUp().ShowPopUp(RT::extraBalls);
    engine->runFor(1.0);
    // 2.5 seconds after the first pop-up but only 1.0 after the second, so the button must still
    // sleep.
    EXPECT_FALSE(popUp().noThanksButton.get()->interactable());
    engine->runFor(1.1);
    EXPECT_TRUE(popUp().noThanksButton.get()->interactable());
    decline();
    // The earlier offer is dropped, not turned into a side offer.
    EXPECT_EQ(sideTypes(), (std::vector<RT>{RT::extraBalls}));
}

// One decline: the offered type, the reward line in force, and whether a side offer is expected
// afterwards.
struct DeclineRow {
    RT type;
    bool newRewards;
    bool addsSideOffer;
};

class DeclineTable : public PopUpScene, public ::testing::WithParamInterface<DeclineRow> {};

TEST_P(DeclineTable, ADeclinedPopUpLeavesASideOfferWhereItShould) {
    const DeclineRow& row = GetParam();
    // The line has to be chosen before the decline, because it decides whether double income is
    // kept.
    remote().useNewRewards = row.newRewards;
    popUp().ShowPopUp(row.type);
    engine->runFor(2.05);
    decline();
    EXPECT_FALSE(popUpOpen());
    EXPECT_EQ(side(row.type) != nullptr, row.addsSideOffer);
    // The saved flag must agree with the scene: 1 where the side offer stands, 0 where none was
    // added.
    EXPECT_EQ(pb::prefs().getInt(PopUpManager::sideFlagKey(row.type)), row.addsSideOffer ? 1 : 0);

    // Declining the same offer again adds nothing.
    engine->runFor(2.05);
    popUp().ShowPopUp(row.type);
    engine->runFor(2.05);
    decline();
    // A type that already stands is not added twice, so the count stays at 1 after two declines.
    EXPECT_EQ(sideTypes().size(), row.addsSideOffer ? 1u : 0u);
}

// Double income is the type listed under both lines: dropped in the new one, kept in the classic
// one.
INSTANTIATE_TEST_SUITE_P(Types, DeclineTable,
                         ::testing::Values(DeclineRow{RT::doubleIncome, true, false},
                                           DeclineRow{RT::doubleIncome, false, true},
                                           DeclineRow{RT::money, true, true},
                                           DeclineRow{RT::rainbowBalls, false, true},
                                           DeclineRow{RT::ballClonerRope, true, true}),
                         [](const auto& info) {
                             // GoogleTest needs unique case names, and double income occurs twice,
                             // so the line is added to the type.
                             return std::string(PopUpManager::rewardTypeName(info.param.type)) +
                                    (info.param.newRewards ? "_NewLine" : "_ClassicLine");
                         });

struct ContentRow {
    RT type;
    std::string headline;
    std::string picture;
    std::string detail;
    std::string extra;
};

class ContentTable : public PopUpScene, public ::testing::WithParamInterface<ContentRow> {};

// No setting is changed here, so the numbers in the expected texts are the defaults: 1000 money
// shown as 1K, 15 balls, 10 premium balls and 30 seconds.
TEST_P(ContentTable, EachOfferShowsItsPictureAndTexts) {
    const ContentRow& row = GetParam();
    popUp().ShowPopUp(row.type);
    EXPECT_TRUE(popUpOpen());
    EXPECT_EQ(headline(), row.headline);
    EXPECT_EQ(popUp().offeredItemImageHolder.get()->sprite(), row.picture);
    EXPECT_EQ(popUp().offeredItemDetailText.get()->text(), row.detail);
    EXPECT_EQ(popUp().offeredItemExtraDetailText.get()->text(), row.extra);
    EXPECT_EQ(ads().currentRewardType, row.type);
    EXPECT_FALSE(engine->find("SideCanvas/SidePanel")->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(
    Types, ContentTable,
    ::testing::Values(
        ContentRow{RT::money, "<bounce>获得更多钱!", "offer_money", "1K", ""},
        ContentRow{RT::extraBalls, "<bounce>获得更多球!", "offer_extraBalls", "获得 15 个球!", ""},
        ContentRow{RT::ballClonerRope, "<bounce>获得克隆绳!", "offer_ballClonerRope", "", ""},
        ContentRow{RT::doubleIncome, "收益X2持续30 秒!", "offer_doubleIncome", "", ""},
        ContentRow{RT::infiniteLoop, "<bounce>Get Infinite Loop for 30 秒!", "offer_infiniteLoop",
                   "", ""},
        ContentRow{RT::rainbowBalls, "<bounce>Get Rainbow balls for 30 秒!", "offer_rainbowBalls",
                   "获得 10 Premium Ball!", ""}),
    [](const auto& info) { return std::string(PopUpManager::rewardTypeName(info.param.type)); });

TEST_F(PopUpScene, TheHighLevelBallOfferShowsTheBallOfTheNewLevel) {
    thrower()->CreateBall(1, 4);
    // The offer depends on the highest ball on the board, so this makes sure that the created ball
    // is the one it will find.
    ASSERT_EQ(thrower()->FindMaxBallIdex(), 4);
    popUp().ShowPopUp(RT::highLevelBall);
    EXPECT_EQ(headline(), "<bounce>解锁新球!");
    pb::Image* picture = popUp().offeredItemImageHolder.get();
    EXPECT_EQ(picture->sprite(), "ball_picture");
    // This offer has no picture of its own: the common ball sprite is tinted with the colour of
    // index 4.
    EXPECT_EQ(picture->color(), content::palette::ballColor(4));
    EXPECT_EQ(popUp().offeredItemDetailText.get()->text(), "64");
    EXPECT_EQ(popUp().offeredItemDetailText.get()->color(), (pb::Color{0, 1, 0, 1}));
    EXPECT_EQ(popUp().offeredItemExtraDetailText.get()->text(), "你还要一个吗?");
}

TEST_F(PopUpScene, OfferTextsFollowTheRemoteValuesAndTheLevel) {
    // A fractional time shows that the headline keeps the half second, while 30 appears without
    // decimals.
    remote().doubleIncomeActiveTime = 7.5f;
    remote().offeredMoney = 250;
    pb::prefs().setInt(keys::kSceneSaved, 3);
    popUp().ShowPopUp(RT::doubleIncome);
    EXPECT_EQ(headline(), "收益X2持续7.5 秒!");
    // Shortest-form formatting such as std::to_chars would write this number as 1e+05, which is
    // what the check guards against.
    remote().doubleIncomeActiveTime = 100000;
    popUp().ShowPopUp(RT::doubleIncome);
    EXPECT_EQ(headline(), "收益X2持续100000 秒!") << "never in exponent form";
    popUp().ShowPopUp(RT::money);
    // At saved level 3 the offered 250 becomes 4000, so the amount grows with the level. Using
    // FormatCash for the expectation ties the check to the amount and not to its notation.
    EXPECT_EQ(popUp().offeredItemDetailText.get()->text(), PopUpManager::FormatCash(4000));
}

struct GateRow {
    int tutorialMode;
    bool isTutorial;
    bool runs;
};

class TimerGate : public PopUpScene, public ::testing::WithParamInterface<GateRow> {};

TEST_P(TimerGate, BothTimersRunOnlyWhereTheTutorialModeAllows) {
    const GateRow& row = GetParam();
    remote().tutorialMode = row.tutorialMode;
    remote().useNewRewards = true;
    GameManager::instance.get()->isTutorial = row.isTutorial;
    // Starting from 5 tells a held timer, which stays at 5, from one that was reset to 0.
    popUp().timer = 5;
    popUp().ballonTimer = 5;
    engine->runFor(1);
    if (row.runs) {
        EXPECT_NEAR(popUp().timer, 6, 0.05);
        EXPECT_NEAR(popUp().ballonTimer, 6, 0.05);
    } else {
        EXPECT_FLOAT_EQ(popUp().timer, 5);
        EXPECT_FLOAT_EQ(popUp().ballonTimer, 5);
    }
    // Just short of their limits, the offer and the balloon come only where the timers run.
    popUp().timer = remote().offerFrequency - 0.001f;
    // One millisecond short of the limit, a single counted frame carries the timer over it, while
    // a held timer stays below and offers nothing.
    popUp().ballonTimer = remote().ballonOfferFrequency - 0.001f;
    engine->frame(kFrame);
    EXPECT_EQ(popUpOpen(), row.runs);
    EXPECT_EQ(engine->find("Ballon") != nullptr, row.runs);
}

// Mode 0 runs the timers in and out of the tutorial, mode 1 only outside it, and mode 2 in neither
// case. The -3 row shows that an unknown mode is treated as closed.
INSTANTIATE_TEST_SUITE_P(TutorialModes, TimerGate,
                         ::testing::Values(GateRow{0, false, true}, GateRow{0, true, true},
                                           GateRow{1, false, true}, GateRow{1, true, false},
                                           GateRow{2, false, false}, GateRow{2, true, false},
                                           GateRow{-3, false, false}),
                         [](const auto& info) {
                             // The name comes from a helper because GoogleTest does not accept the
                             // minus sign of -3 in a case name.
                             return gametest::tutorialGateName(info.param.tutorialMode,
                                                               info.param.isTutorial);
                         });

TEST_F(PopUpScene, NeitherTimerRunsWhileAPopUpIsOpenOrAfterTheLevelEnds) {
    popUp().ShowPopUp(RT::money);
    // Set after the pop-up has opened, so the later check sees whether the open pop-up alone holds
    // the balloon timer.
    popUp().ballonTimer = 3;
    engine->runFor(1);
    EXPECT_FLOAT_EQ(popUp().timer, 0);
    EXPECT_FLOAT_EQ(popUp().ballonTimer, 3);

    // Together with the second above this makes 2.1 seconds, enough for the decline button to be
    // awake.
    engine->runFor(1.1);
    decline();
    engine->runFor(1);
    EXPECT_GT(popUp().timer, 0.9f);
    GameManager::instance.get()->CompleteLevel();
    // Read after the level has ended, so any further counting would show as a difference one
    // second later.
    const float held = popUp().timer;
    engine->runFor(1);
    EXPECT_FLOAT_EQ(popUp().timer, held);
}

TEST_F(PopUpScene, GiftPopUpsAlternateMoneyAndExtraBalls) {
    const RT expected[4] = {RT::money, RT::extraBalls, RT::money, RT::extraBalls};
    for (int i = 0; i < 4; ++i) {
        popUp().GiftBoxPopUp();
        EXPECT_TRUE(popUpOpen());
        EXPECT_EQ(popUp().myCurrentType, expected[i]) << i;
        // The saved flag names the next gift: 1 after money, so balls follow, and 0 after balls,
        // so money follows.
        EXPECT_EQ(pb::prefs().getInt(keys::kIsBallGift), i % 2 == 0 ? 1 : 0) << i;
    }
    // A level without the key starts with money again.
    pb::prefs().deleteKey(keys::kIsBallGift);
    popUp().GiftBoxPopUp();
    EXPECT_EQ(popUp().myCurrentType, RT::money);
}

TEST_F(PopUpScene, AGrantedRewardTidiesTheOfferSurfaces) {
    popUp().ShowPopUp(RT::extraBalls);
    engine->runFor(2.05);
    decline();
    popUp().ShowPopUp(RT::money);
    engine->runFor(2.05);
    decline();
    ASSERT_EQ(sideTypes(), (std::vector<RT>{RT::extraBalls, RT::money}));

    // A balloon named to the advertisement manager goes with the next reward.
    pb::GameObject* ballon = pb::Instantiate(popUp().ballonPref.get()->gameObject());
    // The grant removes the balloon through this reference, so it has to be set before the side
    // offer is pressed.
    ads().currentBallon = ballon->getComponent<BallonOffer>();
    popUp().ballonTimer = 20;
    // An unrelated pop-up is open during the grant, to show that a reward closes it whatever it
    // offered.
    popUp().ShowPopUp(RT::ballClonerRope);
    popUp().timer = 4;  // as if it had been counting

    // The money side offer is pressed (as it was before this pop-up): its video finishes.
    side(RT::money)->SideButtonPressed();
    // The two frames let the video finish and the removed objects leave the scene before the
    // checks look for them.
    engine->frames(2);
    EXPECT_EQ(side(RT::money), nullptr);
    EXPECT_EQ(pb::prefs().getInt(keys::kPopUpMoney), 0);
    // Only the side offer of the granted type goes; the other one keeps standing.
    EXPECT_EQ(sideTypes(), (std::vector<RT>{RT::extraBalls}));
    EXPECT_NE(side(RT::extraBalls), nullptr);
    EXPECT_EQ(engine->find("Ballon"), nullptr);
    EXPECT_LT(popUp().ballonTimer, 0.1f);
    EXPECT_FALSE(popUpOpen());
    EXPECT_TRUE(popUp().canCount);
    EXPECT_LT(popUp().timer, 0.1f);
    // Money is recorded, although the open pop-up had named the cloner rope as the current reward:
    // the pressed side offer decides. One entry means one grant.
    EXPECT_EQ(engine->services().events->find("level-analytics", "giftbox_claimed_money").size(),
              1u);
}

TEST_F(PopUpScene, TheWatchButtonKeepsThePopUpOpenUntilTheVideoFinishes) {
    // A skipped video ends without a reward, so the pop-up must stay for another try.
    engine->services().localAds()->setModes({pb::AdMode::Skip});
    popUp().ShowPopUp(RT::ballClonerRope);
    watch();
    EXPECT_TRUE(popUpOpen());
    // After the press the side panel is shown again even though the pop-up is still open; only the
    // timers remain held.
    EXPECT_TRUE(engine->find("SideCanvas/SidePanel")->activeSelf());
    EXPECT_FALSE(popUp().canCount);

    engine->services().localAds()->setModes({pb::AdMode::Finish});
    watch();
    EXPECT_FALSE(popUpOpen());
    EXPECT_TRUE(popUp().canCount);
    // Two videos were started but only the finished one may be recorded.
    EXPECT_EQ(
        engine->services().events->find("level-analytics", "ball_cloner_ropes_claimed").size(), 1u);
}

}  // namespace
