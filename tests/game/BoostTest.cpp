// The ball boosts in the running play scene: extra balls, the cloner rope, the rope reset, the
// infinite loop and rainbow balls, their reward rows and debug keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "PlaySceneFixture.h"
#include "balls/BallBehaviour.h"
#include "board/Handle.h"
#include "board/Pin.h"
#include "board/Pins.h"
#include "board/Rope.h"
#include "content/Templates.h"
#include "flow/RemoteManager.h"
#include "offers/AdManager.h"
#include "offers/TimerUI.h"
#include "pb/physics/Collider.h"
#include "pb/physics/Rigidbody.h"

namespace {

using gametest::kFrame;
using BallRef = pb::Ref<pb::GameObject>;

// Notes when its ball is first put away, where, and whether the ball was queued by then.
class PutAwayProbe : public pb::Behaviour<PutAwayProbe> {
public:
    // Latches on the first disable. Later ones return early, so time, where and queued keep
    // describing the first time the ball was put away, even if it is thrown and falls again.
    bool putAway = false;
    double time = 0;
    pb::Vec3 where;
    bool queued = false;
    void OnDisable() override {
        if (putAway) return;
        putAway = true;
        time = pb::engine().time().time();
        where = transform()->position();
        // Disabling also happens while the scene is torn down, when the registry or its thrower
        // may already be gone, so both are checked before the pool is read.
        ReferansHolder* registry = ReferansHolder::instance.get();
        BallThrower* t = registry ? registry->ballThrower.get() : nullptr;
        if (!t) return;  // the scene is going
        const BallRef self(gameObject());
        // The pool is read inside the disable itself, so this is true only if the ball was pushed
        // into the pool before it was switched off. A ball switched off first and queued
        // afterwards leaves it false.
        queued = std::find(t->pool.begin(), t->pool.end(), self) != t->pool.end();
    }
};

// Counts the activations of its ball: every throw activates a queued ball.
class ThrowCounter : public pb::Behaviour<ThrowCounter> {
public:
    int throws = 0;
    // Runs on any activation, including the one caused by adding this component to a ball that is
    // already active. Code that wants throws alone must zero the counter after adding it.
    void OnEnable() override { ++throws; }
};

// Linear search that compares references, so it finds this very ball and not another of the same
// level.
bool holds(const BallThrower::BallList& list, const BallRef& ball) {
    return std::find(list.begin(), list.end(), ball) != list.end();
}

class Boosts : public gametest::PlayScene {
protected:
    // Extra values for the store before the game starts.
    std::map<std::string, int> stored;
    // The base values go in first, so an entry in stored overrides a base value with the same key.
    // A derived fixture has to fill stored before it calls Boosts::SetUp(), or the game starts
    // without its values.
    void seed(pb::PreferenceStore& store) override {
        gametest::PlayScene::seed(store);
        for (const auto& [key, value] : stored) store.setInt(key, value);
    }

    double now() const { return engine->time().time(); }
    // Dereferences the instance unchecked, so it may be used only while the scene's AdManager
    // exists.
    AdManager& ads() const { return *AdManager::instance.get(); }
    pb::GameObject* ring() const { return thrower()->infiniteLoopCircle.get(); }
    // The collider sits on the ring's first child, not on the ring object. A ring can therefore be
    // active and visible while its collider is still disabled, and the loop tests check the two
    // separately.
    pb::Collider* ringCollider() const {
        return ring()->transform()->child(0)->gameObject()->getComponent<pb::Collider>();
    }
    pb::Vec3 ringCentre() const { return ring()->transform()->position(); }
    // Measures in the x-y plane from the ball's centre and ignores z, so a ball at another depth
    // than the ring still compares correctly.
    float fromRingCentre(pb::GameObject* ball) const {
        pb::Vec3 p = ball->transform()->position();
        pb::Vec3 c = ringCentre();
        return std::hypot(p.x - c.x, p.y - c.y);
    }
    // Collects groups 1 to 10 in level order, keeping each group's own order. Two snapshots can
    // therefore be compared with == to show that nothing was added, lost or moved.
    std::vector<BallRef> owned() const {
        std::vector<BallRef> out;
        for (int n = 1; n <= 10; ++n)
            for (const BallRef& b : thrower()->group(n)) out.push_back(b);
        return out;
    }
    // Every ball object of the play scene, queued, flying or neither.
    size_t ballObjects() const {
        // Looks at root objects only and goes by tag, not by the thrower's lists, so it also
        // catches a stray ball that no group or pool knows about.
        size_t n = 0;
        for (pb::GameObject* root : engine->roots(engine->activeScene()))
            if (root->compareTag("Ball")) ++n;
        return n;
    }
    // Empty references are skipped, so an index here matches one in the thrower's list only while
    // all its ropes are alive. The raw pointers must not be kept across a reset, which destroys
    // the ropes.
    std::vector<Rope*> ropes() const {
        std::vector<Rope*> out;
        for (const BallRef& r : thrower()->ropes)
            if (pb::GameObject* go = r.get()) out.push_back(go->getComponent<Rope>());
        return out;
    }
    // A rope's collider is switched through its game object, unlike the ring's, whose component is
    // enabled and disabled.
    bool ropeColliderOn(Rope* rope) const {
        return rope->ropeCollider.get()->gameObject()->activeSelf();
    }
    std::vector<std::string> ropeKeys() const {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        for (const std::string& k : pb::prefs().keys())
            if (k.rfind("Rope", 0) == 0) out.push_back(k);
        return out;
    }
    // Two free pins 1.5 to `reach` apart, the first ones in list order.
    std::pair<pb::Vec3, pb::Vec3> freePins(float reach) const {
        // The distance must be above 1.5 and may equal reach. A negative first index means that no
        // pair qualified.
        const auto [a, b] = freePinPair([&](float d) { return d <= reach && d > 1.5f; });
        if (a < 0) {
            // A fatal assertion cannot be used in a function that returns a value, so this records
            // the failure and returns two zero positions. The caller carries on with them.
            ADD_FAILURE() << "no two free pins left";
            return {};
        }
        return {pinPosition(a), pinPosition(b)};
    }
    void place(Rope* rope) {
        // Both pins are chosen before either handle moves. Choosing the second after the first
        // drag would search a board where the first pin may already be taken.
        auto [p, q] = freePins(3.5f);
        drag(rope->handles[0].get()->position(), p);
        drag(rope->handles[1].get()->position(), q);
    }
    // The rope delivered last, once it has risen to the waiting point.
    Rope* delivered() const {
        // Null until a rope has been delivered, so tests assert the result before using it.
        pb::GameObject* go = thrower()->currentRope.get();
        return go ? go->getComponent<Rope>() : nullptr;
    }
};

// ---- Extra balls -------------------------------------------------------------------------

class ExtraBallsAtLevelTwelve : public Boosts {
protected:
    void SetUp() override {
        // Has to be stored before the base SetUp starts the game. With level 12 saved, the gift
        // balls are expected at level 10.
        stored[keys::kSceneSaved] = 12;
        Boosts::SetUp();
    }
};

TEST_F(ExtraBallsAtLevelTwelve, AreTopLevelBallsAroundTheCentreOneEveryTenthDroppingASecondLater) {
    struct Shown {
        BallRef ball;
        double time;
        pb::Vec3 at;
        float scale;
    };
    BallThrower* t = thrower();
    t->glowBall = true;  // the gift balls do not glow whatever it says
    // The group must start empty, because the test takes a ball's index in it as its place in the
    // gift.
    ASSERT_TRUE(t->group(10).empty());
    const double start = now();
    ads().startRoutine(t->GetBallGift(15));

    std::vector<Shown> shown;
    std::map<int, double> movedAt;  // gift ball -> first time seen off its place
    // The fifteenth ball comes at 1.5 seconds and drops at 2.5, so six seconds leave it about 3.5
    // to reach the fall trigger.
    while (now() - start < 6) {
        engine->frame(kFrame);
        const auto& top = t->group(10);
        // Starts at the first ball not yet recorded, so each one is noted in the frame it appears.
        // Its position and scale are then the values at birth, and its probe is in place before it
        // can fall.
        for (size_t i = shown.size(); i < top.size(); ++i) {
            pb::GameObject* go = top[i].get();
            go->addComponent<PutAwayProbe>();
            shown.push_back(
                {top[i], now(), go->transform()->position(), go->transform()->localScale().x});
        }
        for (size_t i = 0; i < shown.size(); ++i) {
            pb::GameObject* go = shown[i].ball.get();
            ASSERT_TRUE(go);
            auto* probe = go->getComponent<PutAwayProbe>();
            // Checked for each ball in each frame: it is either not in the pool or has already
            // been put away once. A ball queued while it still waits or falls would fail here.
            EXPECT_TRUE(!holds(t->pool, shown[i].ball) || probe->putAway)
                << "ball " << i << " is queued only after the fall trigger";
            // The count check keeps the first time seen. Only y is compared, since the drop is
            // what ends the wait.
            if (!movedAt.count(static_cast<int>(i)) &&
                std::fabs(go->transform()->position().y - shown[i].at.y) > 1e-4f)
                movedAt[static_cast<int>(i)] = now();
        }
    }

    ASSERT_EQ(shown.size(), 15u);
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE("ball " + std::to_string(i));
        const Shown& s = shown[i];
        pb::GameObject* go = s.ball.get();
        auto* ball = go->getComponent<BallBehaviour>();
        EXPECT_EQ(ball->level, 10);
        // A ball is worth 4 to the power of level minus 1: level 10 gives 4^9 = 262144, and level
        // 4 gives 4^3 = 64, the worth the rainbow test expects.
        EXPECT_EQ(ball->money, 262144);
        // Fifteen balls share the circle, 360 / 15 = 24 degrees apart, at radius 2. Ball 0 lies at
        // (2, 0) and ball 5, at 120 degrees, at about (-1, 1.73).
        const float angle = static_cast<float>(24 * i) * pb::kDeg2Rad;
        EXPECT_NEAR(s.at.x, 2 * std::cos(angle), 1e-4f);
        EXPECT_NEAR(s.at.y, 2 * std::sin(angle), 1e-4f);
        EXPECT_NEAR(s.at.z, -2, 1e-4f);
        EXPECT_LT(s.scale, 0.1f) << "it grows from nothing";
        // The first ball comes after one interval, not at once: ball 0 is due at 0.1 seconds and
        // ball 14 at 1.5. One frame of lateness is allowed, because the test sees new balls only
        // between frames.
        const double due = start + 0.1 * static_cast<double>(i + 1);
        EXPECT_GE(s.time, due - 1e-6);
        EXPECT_LE(s.time, due + kFrame + 1e-6);
        ASSERT_TRUE(movedAt.count(static_cast<int>(i)));
        EXPECT_GE(movedAt[static_cast<int>(i)], s.time + 1.0 - 1e-6) << "it waits a second";
        EXPECT_LE(movedAt[static_cast<int>(i)], s.time + 1.0 + 2 * kFrame + 1e-6);
        EXPECT_FALSE(go->transform()->child(0)->gameObject()->activeSelf()) << "no glow";

        auto* probe = go->getComponent<PutAwayProbe>();
        ASSERT_TRUE(probe->putAway) << "it fell into the fall trigger and was queued";
        EXPECT_TRUE(probe->queued);
        EXPECT_LT(probe->where.y, -10.0f);
        EXPECT_GE(probe->time, s.time + 1.0);
    }
    EXPECT_NEAR(shown[1].ball.get()->transform()->localScale().x, BallBehaviour::kScale, 1e-4f);
    EXPECT_EQ(pb::prefs().getInt(keys::ballCount(10)), 15) << "saved with the level-10 balls";
    // The player's starting ball is still the only one at level 1, so the gift did not leak into
    // that count.
    EXPECT_EQ(pb::prefs().getInt(keys::ballCount(1)), 1);
}

TEST_F(Boosts, AGiftOfNoBallsOrOfANegativeCountMakesNothing) {
    std::vector<std::string> warnings;
    // The sink writes into the local vector by reference, so it has to be removed before the test
    // returns.
    pb::log::setSink([&](pb::log::Level level, std::string_view line) {
        if (level >= pb::log::Level::Warn) warnings.emplace_back(line);
    });
    for (int count : {0, -3}) {
        SCOPED_TRACE(count);
        warnings.clear();
        const size_t before = owned().size();
        const size_t balls = ballObjects();
        ads().startRoutine(thrower()->GetBallGift(count));
        engine->runFor(2);
        EXPECT_EQ(owned().size(), before);
        EXPECT_EQ(ballObjects(), balls);
        // A count of zero is a quiet no-op, while a negative one logs exactly one warning.
        EXPECT_EQ(warnings.size(), count < 0 ? 1u : 0u);
    }
    // Removes the sink while warnings is still alive. Left in place, a later log line would write
    // into a destroyed vector.
    pb::log::setSink({});
}

TEST_F(Boosts, AGiftStillRunningWhenThePlaySceneReloadsEndsWithTheOldScene) {
    ads().startRoutine(thrower()->GetBallGift(15));
    engine->runFor(0.35);  // three of the fifteen have come
    // The player's own ball plus the gift balls due at 0.1, 0.2 and 0.3 seconds.
    ASSERT_EQ(thrower()->group(1).size(), 4u);
    engine->frames(2);  // their count is saved every physics step

    engine->loadScene("Game");
    engine->frame(kFrame);
    ASSERT_TRUE(thrower());
    // The three that came are the player's and come back from the store; no more follow.
    const size_t restored = thrower()->group(1).size();
    EXPECT_EQ(restored, 4u);
    const size_t balls = ballObjects();
    // Far longer than the twelve remaining balls would need at a tenth of a second each, so a
    // routine that survived the reload would show up in the counts.
    engine->runFor(3);
    EXPECT_EQ(thrower()->group(1).size(), restored);
    EXPECT_EQ(ballObjects(), balls);
    EXPECT_EQ(pb::prefs().getInt(keys::ballCount(1)), 4);
}

TEST_F(Boosts, TheExtraBallsRewardGivesTheRemoteCountAndReportsItsClaim) {
    RemoteManager::instance.get()->offeredBallCount = 7;
    ads().currentRewardType = AdManager::RewardType::extraBalls;
    ads().RequestRewardedVideo();
    engine->frame(kFrame);  // headless, the video finishes in the next frame
    EXPECT_EQ(engine->services().events->find("level-analytics", "giftbox_claimed_ball").size(),
              1u);
    // The seventh ball comes at about 0.7 seconds and the first drops at about 1.1, so after one
    // second all seven are out and still in place.
    engine->runFor(1);
    const auto& balls = thrower()->group(1);
    ASSERT_EQ(balls.size(), 8u);
    // Seven balls 51 degrees apart, after the one the player had.
    for (size_t i = 1; i < balls.size(); ++i) {
        pb::Vec3 p = balls[i].get()->transform()->position();
        // 360 / 7 is cut to the whole number 51, so the circle does not quite close: the last ball
        // is at 306 degrees, 54 short of the first.
        const float angle = static_cast<float>(51 * (i - 1)) * pb::kDeg2Rad;
        EXPECT_NEAR(p.x, 2 * std::cos(angle), 1e-4f) << i;
    }
}

// ---- Ropes -------------------------------------------------------------------------------

TEST_F(Boosts, TheClonerGoesToTheNewestPlainRopeAndThenToNone) {
    pb::InstantiateArgs at;
    at.position = pb::Vec3{0, 3, 0};
    pb::Instantiate(content::templates().rope.get(), at);
    engine->frame(kFrame);
    std::vector<Rope*> r = ropes();
    ASSERT_EQ(r.size(), 3u);
    // With the newest rope already a cloner, the first grant must pass it over and take r[1], the
    // second takes r[0], and the third finds no plain rope and changes nothing.
    r[2]->SetMeDouble();

    const std::vector<std::vector<bool>> after = {
        {false, true, true}, {true, true, true}, {true, true, true}};
    for (const auto& expected : after) {
        thrower()->GetDoubleRope();
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(r[i]->doubleRope, expected[i]) << i;
    }
    EXPECT_EQ(r[1]->lineMat, r[1]->doubleMateial);
}

class FourRopesSet : public Boosts {
protected:
    void SetUp() override {
        // The starting rope and three bought ones, each saved on its pins.
        stored[keys::kNewRopeLevel] = 3;
        stored[keys::kLoadedRopeCount] = 4;
        for (int i = 0; i < 4; ++i) {
            stored[keys::rope(i)] = 1;
            // Gives the ropes pins 10-11, 12-13, 14-15 and 16-17, so no two share a pin. With the
            // flag that makes three keys per rope, the twelve that the reset test counts.
            stored[keys::ropeHandle1(i)] = 2 * i + 10;
            stored[keys::ropeHandle2(i)] = 2 * i + 11;
        }
        Boosts::SetUp();
    }
};

TEST_F(FourRopesSet, AResetOwesEveryRopeAgainAndCountsEachOnlyWhenPlaced) {
    BallThrower* t = thrower();
    ASSERT_EQ(t->ropes.size(), 4u);
    ASSERT_EQ(t->loadedRopeCount, 4);
    ASSERT_EQ(ropeKeys().size(), 12u);
    const int owed = t->ropeCount;
    // A copy, because the reset empties the thrower's list. The references let the test see
    // afterwards that the rope objects were really destroyed.
    std::vector<BallRef> old = t->ropes;

    t->ResetRopes();
    EXPECT_EQ(t->ropeCount, owed + 4);
    EXPECT_EQ(t->loadedRopeCount, 0);
    EXPECT_TRUE(ropeKeys().empty());
    EXPECT_TRUE(t->ropes.empty());
    EXPECT_EQ(t->ropeTotalCount, 0);
    EXPECT_TRUE(t->isFirstReset);
    for (const auto& p : ReferansHolder::instance.get()->pins.get()->pins)
        EXPECT_FALSE(p.get()->getComponent<Pin>()->isFull);
    // The lists and counters change at once, but the old rope objects are checked only after a
    // frame has passed.
    engine->frame(kFrame);
    for (const BallRef& r : old) EXPECT_FALSE(r.get()) << "the old ropes are gone";

    // The four come back one at a time, the starting rope's place included; none counts
    // itself as set before the player places it.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("rope " + std::to_string(i));
        engine->runFor(1.2);
        Rope* rope = delivered();
        ASSERT_TRUE(rope);
        EXPECT_EQ(rope->index, i);
        EXPECT_TRUE(rope->isFistAfterReset);
        // The two counters move at different moments. Delivery lowers the owed count, so it is
        // owed + 3 for the first rope, while the loaded count stays at 0 until that rope is placed
        // and then becomes 1.
        EXPECT_EQ(t->ropeCount, owed + 3 - i);
        EXPECT_EQ(t->loadedRopeCount, i);
        EXPECT_EQ(pb::prefs().getInt(keys::rope(i)), 0);
        place(rope);
        EXPECT_EQ(t->loadedRopeCount, i + 1);
        EXPECT_EQ(pb::prefs().getInt(keys::rope(i)), 1);
    }
    engine->runFor(1.2);
    EXPECT_EQ(t->ropes.size(), 4u);
    EXPECT_EQ(t->ropeCount, owed);
}

TEST_F(Boosts, AResetWithARopeStillWaitingTakesOnlyThePlacedRopeOffTheCount) {
    BallThrower* t = thrower();
    engine->runFor(1.2);
    ASSERT_TRUE(delivered());
    ASSERT_EQ(t->ropes.size(), 2u);
    ASSERT_EQ(t->loadedRopeCount, 1) << "the starting rope; the waiting one is not placed";
    const int owed = t->ropeCount;
    t->ResetRopes();
    EXPECT_EQ(t->loadedRopeCount, 0);
    // Both ropes are owed again, the placed one and the waiting one, but the loaded count had
    // included just the placed one. Taking both off it would have left -1.
    EXPECT_EQ(t->ropeCount, owed + 2);
    engine->frames(2);
    // The default of -1 tells a missing key from a saved zero.
    EXPECT_EQ(pb::prefs().getInt(keys::kLoadedRopeCount, -1), 0);
}

// ---- The infinite loop -------------------------------------------------------------------

TEST_F(Boosts, TheLoopKeepsEveryBallInTheRingAwayFromTheRopesThenLetsThemFall) {
    BallThrower* t = thrower();
    // The first argument is the count and the second the level: six level-1 balls, then two of
    // level 3.
    t->CreateBall(6, 1);
    t->CreateBall(2, 3);
    engine->runFor(2.5);  // some in flight, some queued
    t->infiniteLoopTime = 8;
    // A snapshot, so the ball bought later is not held to the rule that these are inside the ring
    // from the start.
    const std::vector<BallRef> balls = owned();
    std::vector<Rope*> r = ropes();
    ASSERT_FALSE(r.empty());
    ASSERT_TRUE(ropeColliderOn(r[0])) << "the starting rope stands with its collider";

    t->InfiniteLoop();
    EXPECT_TRUE(t->pool.empty());
    EXPECT_TRUE(t->isInfiniteLoop);
    EXPECT_TRUE(ring()->activeSelf());
    EXPECT_FLOAT_EQ(ring()->transform()->localScale().x, 20);
    // The ring starts at scale 20 and shrinks to 1 in about half a second. Its collider and those
    // of the balls stay off meanwhile, and the ring's comes on once it has closed around them.
    EXPECT_FALSE(ringCollider()->enabled());
    for (Rope* rope : r) EXPECT_FALSE(ropeColliderOn(rope));
    for (const BallRef& b : balls) {
        EXPECT_TRUE(b.get()->activeSelf());
        EXPECT_FALSE(b.get()->getComponent<pb::Collider>()->enabled());
    }

    const double start = now();
    engine->runFor(0.25);
    const float half = ring()->transform()->localScale().x;
    EXPECT_LT(half, 20);
    EXPECT_GT(half, 1);
    EXPECT_FALSE(ringCollider()->enabled());
    engine->runFor(0.3);
    EXPECT_FLOAT_EQ(ring()->transform()->localScale().x, 1);
    EXPECT_TRUE(ringCollider()->enabled());

    // Everything inside the ring, earning from it, for the whole loop; a ball bought meanwhile
    // goes straight in.
    engine->runFor(1.0);
    const int64_t earnedBefore = money()->totalMoney;
    t->CreateBall(1, 1);
    BallRef bought = t->group(1).back();
    double boughtThrown = -1;
    float boughtLowest = 100;
    // Stops just short of the eight-second end, so each check in here runs while the loop is on.
    while (now() - start < 7.9) {
        engine->frame(kFrame);
        for (const BallRef& b : balls) {
            EXPECT_TRUE(b.get()->activeSelf());
            EXPECT_LT(fromRingCentre(b.get()), 3.2f);
        }
        for (Rope* rope : r) EXPECT_FALSE(ropeColliderOn(rope));
        pb::GameObject* go = bought.get();
        if (boughtThrown < 0 && go->activeSelf()) boughtThrown = now();
        if (boughtThrown > 0) boughtLowest = std::min(boughtLowest, go->transform()->position().y);
        // A ball bought during the loop is thrown first and gets about a second to reach the ring.
        // After that it must stay as close to the centre as the others.
        if (boughtThrown > 0 && now() - boughtThrown > 1.05) {
            EXPECT_LT(fromRingCentre(go), 3.2f);
        }
    }
    EXPECT_GT(boughtThrown, 0);
    EXPECT_GT(boughtLowest, ringCentre().y - 3.2f) << "never below the ring";
    EXPECT_GT(money()->totalMoney, earnedBefore) << "the ring pays";
    EXPECT_TRUE(t->isInfiniteLoop);

    // Carries the clock from 7.9 to about 8.1 seconds, across the end of the loop. The ring's
    // collider is off by then, but the ring object goes only after it has grown away.
    engine->runFor(0.2);  // the end step
    EXPECT_FALSE(t->isInfiniteLoop);
    EXPECT_FALSE(ringCollider()->enabled());
    EXPECT_TRUE(ropeColliderOn(r[0]));
    engine->runFor(0.5);
    EXPECT_FALSE(ring()->activeSelf());

    // Out of the ring, down to the fall trigger, and thrown again from the top.
    // An active ball wakes its counter at once; that is no throw.
    for (const BallRef& b : balls) b.get()->addComponent<ThrowCounter>()->throws = 0;
    auto allThrown = [&] {
        return std::all_of(balls.begin(), balls.end(), [](const BallRef& b) {
            return b.get()->getComponent<ThrowCounter>()->throws > 0;
        });
    };
    while (now() - start < 16 && !allThrown()) engine->frame(kFrame);
    EXPECT_TRUE(allThrown());
}

TEST_F(Boosts, TheLoopEndsLeaveAWaitingRopeWithoutACollider) {
    BallThrower* t = thrower();
    engine->runFor(1.2);
    Rope* waiting = delivered();
    ASSERT_TRUE(waiting);
    // SetCheck() is false until the rope is placed, and the end of the loop must respect that when
    // it turns colliders back on.
    ASSERT_FALSE(waiting->SetCheck());
    t->infiniteLoopTime = 2;
    t->InfiniteLoop();
    engine->runFor(2.7);
    EXPECT_FALSE(t->isInfiniteLoop);
    EXPECT_FALSE(ropeColliderOn(waiting)) << "not placed, so nothing to hit";
    EXPECT_TRUE(ropeColliderOn(ropes()[0]));
}

TEST_F(Boosts, ARopePlacedDuringTheLoopGetsItsColliderWhenTheLoopEnds) {
    BallThrower* t = thrower();
    engine->runFor(1.2);
    Rope* waiting = delivered();
    ASSERT_TRUE(waiting);
    t->infiniteLoopTime = 3;
    t->InfiniteLoop();
    engine->runFor(0.7);
    place(waiting);
    ASSERT_TRUE(waiting->SetCheck());
    EXPECT_FALSE(ropeColliderOn(waiting)) << "no rope is hit while the loop runs";
    // The 0.7 seconds before the placing and these 2.6 together pass the three-second loop.
    engine->runFor(2.6);
    EXPECT_FALSE(t->isInfiniteLoop);
    EXPECT_TRUE(ropeColliderOn(waiting));
}

TEST_F(Boosts, ASecondLoopGrantRestartsTheRingButTheFirstEndStillCounts) {
    BallThrower* t = thrower();
    t->CreateBall(3, 1);
    t->infiniteLoopTime = 5;
    t->InfiniteLoop();
    engine->runFor(2);
    EXPECT_TRUE(ringCollider()->enabled());
    // Each grant brings its own end step. The first was at 0 seconds and ends at 5; this one, at
    // about 2, has its end step at about 7, when the loop is already over.
    t->InfiniteLoop();
    EXPECT_FLOAT_EQ(ring()->transform()->localScale().x, 20);
    EXPECT_FALSE(ringCollider()->enabled());
    for (const BallRef& b : owned()) EXPECT_FALSE(b.get()->getComponent<pb::Collider>()->enabled());
    engine->runFor(0.6);
    EXPECT_TRUE(ringCollider()->enabled());

    engine->runFor(2.5);  // five seconds after the first grant
    EXPECT_FALSE(t->isInfiniteLoop);
    engine->runFor(0.6);
    EXPECT_FALSE(ring()->activeSelf());
    engine->runFor(2);  // the second end step, on a ring already off
    EXPECT_FALSE(t->isInfiniteLoop);
    EXPECT_FALSE(ring()->activeSelf());
    EXPECT_FALSE(ringCollider()->enabled());
}

TEST_F(Boosts, ALoopGrantedWhileTheLastRingGrowsAwayKeepsItsRing) {
    BallThrower* t = thrower();
    t->infiniteLoopTime = 2;
    t->InfiniteLoop();
    engine->runFor(2.05);
    ASSERT_FALSE(t->isInfiniteLoop);
    // Granted about 0.05 seconds after the first loop ended. The first ring's pending switch-off
    // must not hide the ring this loop has just restarted, so the check comes a second later, past
    // that growth and before this loop's own end.
    t->InfiniteLoop();  // the old ring is still growing
    engine->runFor(1);
    EXPECT_TRUE(t->isInfiniteLoop);
    EXPECT_TRUE(ring()->activeSelf());
    EXPECT_FLOAT_EQ(ring()->transform()->localScale().x, 1);
    EXPECT_TRUE(ringCollider()->enabled());
}

TEST_F(Boosts, ABallCaughtGrowingOrShrinkingGoesIntoTheLoopAtFullSize) {
    BallThrower* t = thrower();
    ads().startRoutine(t->GetBallGift(3));
    engine->runFor(0.35);  // three gift balls, still growing
    ASSERT_EQ(t->group(1).size(), 4u);
    // Index 0 is the player's own ball, which is already full size. Gift balls no longer active
    // are skipped.
    for (size_t i = 1; i < 4; ++i)
        if (pb::GameObject* b = t->group(1)[i].get(); b->activeSelf()) {
            EXPECT_LT(b->transform()->localScale().x, 0.3f);
        }
    t->InfiniteLoop();
    engine->runFor(3);
    for (const BallRef& b : t->group(1)) {
        if (b == t->group(1).front()) continue;  // the player's own ball
        EXPECT_FLOAT_EQ(b.get()->transform()->localScale().x, BallBehaviour::kScale);
        EXPECT_LT(fromRingCentre(b.get()), 3.2f);
    }
}

// ---- Rainbow balls -----------------------------------------------------------------------

TEST_F(Boosts, RainbowBallsEarnLikeTheTopBallAreNeverOwnedAndExpire) {
    BallThrower* t = thrower();
    t->CreateBall(2, 2);
    t->CreateBall(1, 4);
    t->rainbowBallTime = 4;
    const size_t queued = t->pool.size();
    const std::vector<BallRef> before = owned();

    t->CreateRainbowBall();
    ASSERT_EQ(t->pool.size(), queued + 10);
    // Rainbow balls are appended to the pool, so the last ten entries are exactly the new ones.
    // They are copied because the pool shrinks as balls are thrown.
    std::vector<BallRef> rainbow(t->pool.end() - 10, t->pool.end());
    for (const BallRef& r : rainbow) {
        auto* ball = r.get()->getComponent<BallBehaviour>();
        EXPECT_TRUE(ball->isRainbow);
        EXPECT_EQ(ball->level, 1);
        EXPECT_EQ(ball->money, 64) << "a level-4 ball's worth";
        EXPECT_FALSE(r.get()->activeSelf());
    }
    EXPECT_EQ(owned(), before);
    EXPECT_TRUE(ReferansHolder::instance.get()->timerUI.get()->gameObject()->activeSelf());

    engine->runFor(3);
    EXPECT_EQ(pb::prefs().getInt(keys::ballCount(1)), 1);
    EXPECT_EQ(pb::prefs().getInt(keys::ballCount(2)), 2);
    EXPECT_EQ(pb::prefs().getInt(keys::ballCount(4)), 1);
    size_t thrown = 0;
    for (const BallRef& r : rainbow) {
        EXPECT_EQ(r.get()->getComponent<BallBehaviour>()->money, 64) << "the first frame keeps it";
        // A ball counts as thrown if it is in flight or has left the pool. One that already fell
        // and was queued again is missed, so the test asks just for more than none.
        if (r.get()->activeSelf() || !holds(t->pool, r)) ++thrown;
    }
    EXPECT_GT(thrown, 0u);
    t->MergeBall();  // nothing to merge: two level-2 balls and rainbow balls are no group
    EXPECT_EQ(t->group(2).size(), 2u);

    // Brings the time to about 4.6 seconds, past the four-second life. The pool must hold no dead
    // references afterwards, since the thrower would otherwise draw a ball that is gone.
    engine->runFor(1.6);
    for (const BallRef& r : rainbow) EXPECT_FALSE(r.get()) << "expired";
    for (const BallRef& r : t->pool) EXPECT_TRUE(r.get());
    EXPECT_EQ(owned(), before);
}

TEST_F(Boosts, RainbowBallsStillQueuedWhenALoopStartsAreNeverThrown) {
    BallThrower* t = thrower();
    t->rainbowBallTime = 3;
    t->infiniteLoopTime = 10;
    t->CreateRainbowBall();
    std::vector<BallRef> rainbow(t->pool.end() - 10, t->pool.end());
    t->InfiniteLoop();
    // Runs until the last rainbow ball has expired. They live three seconds against a ten-second
    // loop, so they expire while it is still on.
    while (std::any_of(rainbow.begin(), rainbow.end(), [](const BallRef& r) { return r.get(); })) {
        for (const BallRef& r : rainbow) {
            if (!r.get()) continue;
            EXPECT_FALSE(r.get()->activeSelf());
            EXPECT_FALSE(holds(t->pool, r));
        }
        engine->frame(kFrame);
        // Bounds the wait, so balls that never expire fail the test instead of hanging it.
        ASSERT_LT(now(), 10);
    }
}

// ---- Debug keys --------------------------------------------------------------------------

TEST_F(Boosts, KeysAAndSStartTheLoopAndMakeRainbowBallsOncePerPress) {
    BallThrower* t = thrower();
    const size_t queued = t->pool.size();
    engine->input().keyDown(pb::Key::S);
    engine->frame(kFrame);
    size_t rainbow = 0;
    for (const BallRef& r : t->pool)
        if (r.get()->getComponent<BallBehaviour>()->isRainbow) ++rainbow;
    EXPECT_EQ(rainbow, 10u);
    // An upper bound, because the same frame may also throw a ball that was already queued.
    EXPECT_LE(t->pool.size(), queued + 10);
    EXPECT_FALSE(t->isInfiniteLoop);

    engine->input().keyDown(pb::Key::A);
    engine->frame(kFrame);
    EXPECT_TRUE(t->isInfiniteLoop);
    EXPECT_TRUE(ring()->activeSelf());
}

}  // namespace
