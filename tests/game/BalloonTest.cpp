// The balloon offer in the running play scene: released by the new reward line, its rise and
// sway, its tap, and the timer between balloons.
#include <gtest/gtest.h>

#include "OfferSceneFixture.h"
#include "offers/BallonOffer.h"
#include "pb/core/Transform.h"
#include "pb/input/Input.h"
#include "pb/physics/Physics.h"

namespace {

using gametest::kFrame;
using RT = AdManager::RewardType;

class Balloon : public gametest::OfferScene {
protected:
    void SetUp() override {
        gametest::OfferScene::SetUp();
        remote().useNewRewards = true;
        remote().offerFrequency = 1e6f;  // no timed pop-ups in the way
    }
    pb::GameObject* balloon() const { return engine->find("Ballon"); }
    pb::Vec3 start() const { return popUp().ballonPref.get()->transform()->position(); }
    // Plays until the balloon is released; the game time it took.
    double untilBalloon(double limit) {
        return until([this] { return balloon() != nullptr; }, limit);
    }
    void tap(pb::Vec3 world) {
        const pb::Vec2 screen = screenOf(world);
        engine->input().pointerDown(screen);
        engine->frame(kFrame);
        engine->input().pointerUp(screen);
        engine->frame(kFrame);
    }
};

TEST_F(Balloon, RisesSwayingForFifteenSecondsAndTheNextComesFortyFiveLater) {
    EXPECT_NEAR(untilBalloon(50), 45, 0.1);
    ASSERT_TRUE(balloon());
    EXPECT_LT(popUp().ballonTimer, 0.1f);
    pb::Vec3 p = balloon()->transform()->position();
    EXPECT_NEAR(p.y, start().y, 0.05);
    EXPECT_NEAR(p.x, start().x, 0.05);

    // Linear: halfway up at 7.5 seconds, between the sway's turns at x = -1 and 1.
    engine->runFor(7.5);
    p = balloon()->transform()->position();
    EXPECT_NEAR(p.y, (start().y + 9) / 2, 0.1);
    EXPECT_NEAR(p.x, 0, 0.05);
    EXPECT_NEAR(p.z, start().z, 1e-4);
    // The sway stops at x = -1 after 12 seconds; the rest is straight up.
    engine->runFor(4.6);
    EXPECT_NEAR(balloon()->transform()->position().x, -1, 1e-3);
    engine->runFor(2.7);
    ASSERT_TRUE(balloon());
    EXPECT_NEAR(balloon()->transform()->position().x, -1, 1e-3);
    EXPECT_GT(balloon()->transform()->position().y, 8.6f);

    engine->runFor(0.3);
    EXPECT_EQ(balloon(), nullptr);
    EXPECT_LT(popUp().ballonTimer, 0.3f);
    EXPECT_NEAR(untilBalloon(50), 45, 0.35);
}

TEST_F(Balloon, ATapOpensTheDoubleIncomePopUpAndDecliningItAddsNoSideOffer) {
    untilBalloon(50);
    engine->runFor(5);
    ASSERT_TRUE(balloon());
    popUp().ballonTimer = 4;
    tap(balloon()->transform()->position());
    EXPECT_EQ(balloon(), nullptr);
    EXPECT_TRUE(popUpOpen());
    EXPECT_EQ(popUp().myCurrentType, RT::doubleIncome);
    EXPECT_EQ(ads().currentRewardType, RT::doubleIncome);
    EXPECT_LT(popUp().ballonTimer, 0.1f);

    // The open pop-up holds the balloon timer.
    engine->runFor(2.05);
    EXPECT_LT(popUp().ballonTimer, 0.1f);
    decline();
    EXPECT_FALSE(popUpOpen());
    EXPECT_TRUE(sideTypes().empty());
    EXPECT_EQ(pb::prefs().getInt(keys::kPopUpDoubleIncome), 0);
}

TEST_F(Balloon, ATapBesideTheBalloonMissesIt) {
    untilBalloon(50);
    engine->runFor(5);
    ASSERT_TRUE(balloon());
    tap(balloon()->transform()->position() + pb::Vec3{3, 0, 0});
    EXPECT_TRUE(balloon());
    EXPECT_FALSE(popUpOpen());
}

TEST_F(Balloon, BallsPassThroughIt) {
    untilBalloon(50);
    ASSERT_TRUE(balloon());
    const int layer = balloon()->layer();
    for (int other = 0; other < 32; ++other)
        EXPECT_FALSE(engine->physics().layersCollide(layer, other)) << other;
}

TEST_F(Balloon, TheClassicLineReleasesNoBalloonThoughItsTimerCounts) {
    remote().useNewRewards = false;
    engine->runFor(50);
    EXPECT_EQ(balloon(), nullptr);
    EXPECT_GT(popUp().ballonTimer, 49.5f);
}

}  // namespace
