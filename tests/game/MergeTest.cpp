// Merging in the play scene: which balls a merge takes, the show's timing, the saved counts,
// the offer of a second top-level ball, and the drops of balls made in front of the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "PlaySceneFixture.h"
#include "balls/BallBehaviour.h"
#include "balls/BallThrower.h"
#include "flow/PoolManager.h"
#include "flow/SavedKeys.h"
#include "flow/SceneManagement.h"
#include "offers/AdManager.h"
#include "pb/core/Engine.h"
#include "pb/physics/Collider.h"
#include "pb/physics/Physics.h"
#include "pb/render/ParticleSystem.h"

namespace {

using gametest::kFrame;

bool holds(const BallThrower::BallList& list, const pb::Ref<pb::GameObject>& ball) {
    return std::find(list.begin(), list.end(), ball) != list.end();
}

class MergeTest : public gametest::PlayScene {};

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

// ---- Balls dropped from in front of the board ------------------------------------------

// Notes the tag of everything its ball meets: contacts and trigger volumes alike.
class MeetingLog : public pb::Behaviour<MeetingLog> {
public:
    std::vector<std::string> met;
    void OnCollisionEnter(const pb::Collision& c) override {
        if (pb::GameObject* go = c.gameObject()) met.push_back(go->tag());
    }
    void OnTriggerEnter(pb::Collider& other) override { met.push_back(other.gameObject()->tag()); }
};

enum class Drop { Merged, Granted, Extra };

struct DropRow {
    Drop drop;
    const char* name;
    size_t balls;  // how many balls the drop makes
};

// A board to drop onto: a layout of either family and the level number that brings it.
struct BoardRow {
    int useNewLevels;
    int layout;
    int level;
};

using DropCase = std::tuple<BoardRow, DropRow>;

std::string caseName(const DropCase& c) {
    const auto& [board, drop] = c;
    return std::string(board.useNewLevels == 0 ? "Layout" : "NewLayout") +
           std::to_string(board.layout) + "_" + drop.name;
}
void PrintTo(const DropCase& c, std::ostream* os) {
    *os << caseName(c);
}

// Every layout, with its obstacles, portals, gift points and starting rope; the basket stands
// under the middle of the board, where the merged and granted balls drop, and some of the
// extra balls drop through it too.
class OffBoardDrop : public gametest::PlayScene, public ::testing::WithParamInterface<DropCase> {
protected:
    void seed(pb::PreferenceStore& store) override {
        gametest::PlayScene::seed(store);
        const BoardRow& board = std::get<0>(GetParam());
        const std::string only = std::to_string(board.layout);
        engine->services().localRemote()->set(keys::remote::kUseNewLevels, board.useNewLevels);
        engine->services().localRemote()->set(
            keys::remote::kLevelOptions, R"({"uniqueLevels":[)" + only + "," + only + "," + only +
                                             R"(],"recurringLevels":[)" + only + "]}");
        store.setInt(keys::kSceneSaved, board.level);
    }
};

TEST_P(OffBoardDrop, MeetsOnlyTheFallTriggerEarnsNothingAndEndsInTheQueue) {
    const auto& [board, row] = GetParam();
    ASSERT_EQ(SceneManagement::builtLayout(),
              std::string(board.useNewLevels == 0 ? "LevelData/Level" : "LevelDataNew/Level") +
                  std::to_string(board.layout));
    BallThrower* t = thrower();
    // Nothing is thrown, and the ball already thrown at the start is put away: only the
    // dropped balls move.
    t->activeIndexes.clear();
    for (const auto& ball : t->group(1)) ball.get()->getComponent<BallBehaviour>()->BallReset();

    // Merged and granted balls are level 3 here; extra balls have the level's ball level.
    const int level = row.drop == Drop::Extra ? std::min(board.level, 10) : 3;
    if (row.drop == Drop::Merged) t->CreateBall(3, 2);
    if (row.drop == Drop::Granted) t->CreateBall(1, 3);
    const size_t before = t->group(level).size();
    switch (row.drop) {
        case Drop::Merged:
            t->MergeBall();
            break;
        case Drop::Granted:
            t->CreateMaxBall();
            break;
        case Drop::Extra:
            AdManager::instance.get()->startRoutine(t->GetBallGift(15));
            break;
    }
    const int64_t earnedBefore = money()->totalMoney;
    const int64_t moneyBefore = money()->money;

    std::vector<pb::Ref<pb::GameObject>> dropped;
    auto allQueued = [&] {
        if (dropped.size() < row.balls) return false;
        for (const auto& ball : dropped)
            if (!holds(t->pool, ball)) return false;
        return true;
    };
    const double deadline = engine->time().time() + 8;
    while (!allQueued() && engine->time().time() < deadline) {
        const BallThrower::BallList& made = t->group(level);
        for (size_t i = before + dropped.size(); i < made.size(); ++i) {
            made[i].get()->addComponent<MeetingLog>();
            dropped.push_back(made[i]);
        }
        engine->frame(kFrame);
    }

    ASSERT_EQ(dropped.size(), row.balls);
    EXPECT_EQ(money()->totalMoney, earnedBefore) << "nothing earned on the way";
    EXPECT_EQ(money()->money, moneyBefore);
    for (size_t i = 0; i < dropped.size(); ++i) {
        SCOPED_TRACE("ball " + std::to_string(i));
        pb::GameObject* ball = dropped[i].get();
        ASSERT_TRUE(ball);
        EXPECT_TRUE(holds(t->pool, dropped[i])) << "back in the throw queue";
        EXPECT_FALSE(ball->activeSelf());
        // The fall trigger puts the ball away before the log hears of it, if it does.
        std::vector<std::string> met = ball->getComponent<MeetingLog>()->met;
        std::erase(met, "FallTrigger");
        EXPECT_EQ(met, std::vector<std::string>{}) << "it met nothing on the way";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryLayoutAndKind, OffBoardDrop,
    ::testing::Combine(::testing::Values(BoardRow{0, 1, 4}, BoardRow{0, 2, 5}, BoardRow{0, 3, 3},
                                         BoardRow{1, 1, 3}, BoardRow{1, 2, 3}, BoardRow{1, 3, 3},
                                         BoardRow{1, 4, 3}, BoardRow{1, 5, 3}, BoardRow{1, 6, 3},
                                         BoardRow{1, 7, 3}, BoardRow{1, 8, 3}, BoardRow{1, 9, 3},
                                         BoardRow{1, 10, 3}),
                       ::testing::Values(DropRow{Drop::Merged, "MergedBall", 1},
                                         DropRow{Drop::Granted, "GrantedTopLevelBall", 1},
                                         DropRow{Drop::Extra, "ExtraBalls", 15})),
    [](const auto& info) { return caseName(info.param); });

}  // namespace
