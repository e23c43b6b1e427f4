// Merging in the play scene: which balls a merge takes, the show's timing, the saved counts
// and the offer of a second top-level ball.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "PlaySceneFixture.h"
#include "balls/BallBehaviour.h"
#include "balls/BallThrower.h"
#include "flow/PoolManager.h"
#include "flow/SavedKeys.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/render/ParticleSystem.h"

namespace {

using gametest::kFrame;

class MergeTest : public gametest::PlayScene {
protected:
    static bool holds(const BallThrower::BallList& list, const pb::Ref<pb::GameObject>& ball) {
        return std::find(list.begin(), list.end(), ball) != list.end();
    }
};

// The play scene restores one level-1 ball; two more make three.
TEST_F(MergeTest, TakesTheThreeOldestOfTheLowestLevel) {
    BallThrower* t = thrower();
    t->CreateBall(2, 1);
    t->CreateBall(3, 2);
    ASSERT_EQ(t->group(1).size(), 3u);
    const BallThrower::BallList taken = t->group(1);
    engine->frames(30);  // some are thrown and in flight by now
    ASSERT_TRUE(t->MergeCheck());

    t->MergeBall();
    EXPECT_TRUE(t->group(1).empty());
    ASSERT_EQ(t->group(2).size(), 4u);
    for (const auto& ball : taken) {
        EXPECT_FALSE(holds(t->pool, ball));
        ASSERT_TRUE(ball.get());
        EXPECT_TRUE(ball.get()->activeSelf());
        EXPECT_FALSE(ball.get()->getComponent<pb::Collider>()->enabled());
    }
    pb::Ref<pb::GameObject> merged = t->group(2).back();
    EXPECT_EQ(merged.get()->getComponent<BallBehaviour>()->level, 2);
    EXPECT_FALSE(merged.get()->activeSelf());
    EXPECT_FALSE(holds(t->pool, merged));

    // The counts saved on the next physics step already reflect the merge.
    engine->frame(kFrame);
    EXPECT_EQ(pb::prefs().getInt(keys::ballCount(1), -1), 0);
    EXPECT_EQ(pb::prefs().getInt(keys::ballCount(2), -1), 4);

    engine->runFor(1.4);
    EXPECT_FALSE(merged.get()->activeSelf());
    engine->runFor(0.85);  // 2.25 s from the merge: the drop is over
    ASSERT_TRUE(merged.get());
    EXPECT_TRUE(merged.get()->activeSelf() || holds(t->pool, merged));
    EXPECT_LT(merged.get()->transform()->position().y, -5);
    for (const auto& ball : taken) EXPECT_FALSE(ball.get()) << "gone with the spinner";
}

TEST_F(MergeTest, TopLevelNeverMerges) {
    BallThrower* t = thrower();
    t->group(1).clear();
    t->CreateBall(10, 10);
    EXPECT_FALSE(t->MergeCheck());
    t->MergeBall();
    EXPECT_EQ(t->group(10).size(), 10u);
}

TEST_F(MergeTest, BurstComesFromThePool) {
    BallThrower* t = thrower();
    t->CreateBall(2, 1);
    engine->frames(3);
    PoolManager* pools = PoolManager::Instance.get();
    ASSERT_TRUE(pools);
    ASSERT_EQ(pools->PoolDictionary.at("mergeParticle").size(), 6u);
    const pb::Ref<pb::GameObject> first = pools->PoolDictionary.at("mergeParticle").front();
    t->MergeBall();
    engine->runFor(1.7);
    ASSERT_TRUE(first.get());
    EXPECT_TRUE(first.get()->activeSelf());
    EXPECT_NEAR(first.get()->transform()->position().z, -6, 1e-3);
    engine->runFor(2.1);
    EXPECT_FALSE(first.get()->activeSelf());
}

TEST_F(MergeTest, OffersASecondBallOnlyForTheFirstOfANewTopLevelFromThree) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> balls;  // (count, level) besides the restored ball
        int offers;
    };
    const Case cases[] = {
        {"level 2 never", {{2, 1}}, 0},          {"first level 3", {{3, 2}}, 1},
        {"second level 5", {{1, 5}, {3, 4}}, 0}, {"level 3 under a level 6", {{3, 2}, {1, 6}}, 0},
        {"first level 10", {{3, 9}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BallThrower* t = thrower();
        for (auto [count, level] : c.balls) t->CreateBall(count, level);
        const int before = t->maxBallOffers;
        t->MergeBall();
        engine->runFor(1.5);
        EXPECT_EQ(t->maxBallOffers, before) << "not before the ball shows";
        engine->runFor(0.3);
        EXPECT_EQ(t->maxBallOffers - before, c.offers);
        // A fresh board for the next case.
        for (int n = 1; n <= 10; ++n) t->group(n).clear();
        t->CreateBall(1, 1);
    }
}

TEST_F(MergeTest, GrantedMaxBallJoinsTheTopGroup) {
    BallThrower* t = thrower();
    t->CreateBall(1, 4);
    t->CreateMaxBall();
    ASSERT_EQ(t->group(4).size(), 2u);
    pb::Ref<pb::GameObject> granted = t->group(4).back();
    EXPECT_FALSE(holds(t->pool, granted));
    EXPECT_EQ(granted.get()->getComponent<BallBehaviour>()->level, 4);
    engine->runFor(1.05);
    EXPECT_NEAR(granted.get()->transform()->localScale().x, 0.35f, 0.02f);
}

}  // namespace
