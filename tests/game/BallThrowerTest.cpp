// The ball thrower: balls restored by level from the store, the throw queue and its rotating
// slots, the throw gate, the per-step save and the delivery of owed ropes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "balls/BallBehaviour.h"
#include "balls/BallThrower.h"
#include "board/Handle.h"
#include "board/Rope.h"
#include "flow/GameManager.h"
#include "flow/ReferansHolder.h"
#include "flow/RemoteManager.h"
#include "flow/SavedKeys.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/physics/Collider.h"
#include "pb/physics/Physics.h"
#include "pb/physics/Rigidbody.h"
#include "pb/render/MeshRenderer.h"
#include "pb/render/TrailRenderer.h"
#include "pb/services/Services.h"
#include "tutorial/TutorialManager.h"

namespace {

// Runs the thrower on a bare board and watches it from outside. The fixture's build makes the ball
// and rope templates, three slots and a fall trigger that sends balls back to the queue. The
// thrower starts in the first frame after build, so whatever its start reads, such as saved
// counts, owed ropes or remote values, has to be set before that frame. Throws are recognised from
// ball activations that ActivationLog collects and runUntilThrows turns into a list of ball, slot
// and time. An empty slot list keeps the balls queued, which the tests of restoring, saving and
// ropes rely on.
constexpr double kFrame = 1.0 / 60.0;
// Slot s spawns at x = kSlotX[s]; its throw point stands 2 below.
constexpr float kSlotX[3] = {-6, 0, 6};

// Notes every activation of its ball; a ball can come back and leave again in one frame.
class ActivationLog : public pb::Behaviour<ActivationLog> {
public:
    // Points to the fixture's list and is set on the template; the balls made from it carry the
    // same pointer.
    std::vector<pb::Ref<pb::GameObject>>* log = nullptr;
    // Needs `log` to be set before the first activation, so the pointer is assigned as soon as the
    // component is on the template.
    void OnEnable() override { log->emplace_back(gameObject()); }
};

// One throw as seen from outside: which ball, from which slot, when.
struct Throw {
    pb::Ref<pb::GameObject> ball;
    // Index into the spawn points; -1 means that no slot has been found.
    int slot = -1;
    double time = 0;
    // Kept beside the time so a test can show that two throws did not share a frame.
    uint64_t frame = 0;
};

// Holds one thrower with its board, and the lists of throws, activations and warnings that the
// tests compare.
class BallThrowerTest : public ::testing::Test {
protected:
    BallThrowerTest() {
        pb::log::setSink([this](pb::log::Level level, std::string_view line) {
            // Lines below Warn are dropped, so a test can check the exact number of complaints.
            if (level >= pb::log::Level::Warn) warnings.emplace_back(line);
        });
        pb::prefs().setInt(keys::kTutorial, 1);
    }
    // The sink writes into `warnings` through `this`. It must be removed here, because that member
    // is destroyed before the engine, which may still log while it shuts down.
    ~BallThrowerTest() override { pb::log::setSink({}); }

    // The registry, the ball template, three throw slots and a fall trigger below the board.
    // The thrower starts at the next frame; the test fills the store and the slot order first.
    BallThrower* build(std::vector<int> slots = {0, 1, 2}) {
        // The registry is created before the thrower, which enters itself there when it is added.
        engine.createObject("Registry")->addComponent<ReferansHolder>();

        int ballLayer = engine.physics().layer("Ball");
        engine.physics().ignoreLayerCollision(ballLayer, ballLayer);
        pb::GameObject* ball = engine.createTemplate("Ball");
        ball->setTag("Ball");
        ball->setLayer(ballLayer);
        // Balls are built at the game's own scale, kinematic and without gravity, so a waiting
        // ball does not fall.
        ball->transform()->setLocalScale(pb::Vec3::one() * BallBehaviour::kScale);
        auto* body = ball->addComponent<pb::Rigidbody>();
        body->setKinematic(true);
        body->setUseGravity(false);
        ball->addComponent<pb::SphereCollider>();
        ball->addComponent<pb::TrailRenderer>();
        ball->addComponent<pb::MeshRenderer>()->setShape(pb::MeshShape::Sphere);
        engine.createObject("Glow", ball->transform())->setActive(false);
        auto* behaviour = ball->addComponent<BallBehaviour>();
        ball->addComponent<ActivationLog>()->log = &activations;
        for (int n = 1; n <= 10; ++n)
            behaviour->levelMaterials.push_back(
                pb::Material::make("Level" + std::to_string(n), pb::Color::white()));

        // A plain object is enough here: the rope tests count ropes by name. The tutorial test
        // swaps in a template with a real Rope and handles.
        pb::GameObject* rope = engine.createTemplate("Rope");

        pb::GameObject* fall = engine.createObject("FallTrigger");
        fall->setTag("FallTrigger");
        fall->transform()->setPosition({0, -12, 0});
        fall->transform()->setLocalScale({100, 2, 1});
        fall->addComponent<pb::BoxCollider>()->setTrigger(true);

        pb::GameObject* ropePoint = engine.createObject("RopePoint");
        // The waiting point to which a delivered rope rises.
        ropePoint->transform()->setPosition({0, -3, 0});

        pb::GameObject* go = engine.createObject("BallThrower");
        thrower = go->addComponent<BallThrower>();
        thrower->ballPrefab = ball;
        thrower->ropePrefab = rope;
        thrower->ropePoint = ropePoint->transform();
        for (int s = 0; s < 3; ++s) {
            pb::GameObject* spawn = engine.createObject("Spawn" + std::to_string(s));
            // The spawn point is at y = 8 and the throw point at y = 6 with the same x, so a ball
            // glides straight down 2 units and its x still tells the slot.
            spawn->transform()->setPosition({kSlotX[s], 8, 0});
            pb::GameObject* point = engine.createObject("Throw" + std::to_string(s));
            point->transform()->setPosition({kSlotX[s], 6, 0});
            thrower->spawnPoints.emplace_back(spawn->transform());
            thrower->throwPoints.emplace_back(point->transform());
            // A small sideways impulse that marks the launch in the ball's velocity.
            thrower->throwForces.push_back({0.5f, 0, 0});
        }
        // The order of this list is the order of the throws, and its values index the three slots.
        thrower->activeIndexes = std::move(slots);
        return thrower;
    }

    // Keeps the order of the pool, so a test can compare the sequence of levels and not just their
    // number.
    std::vector<BallBehaviour*> queuedBalls() const {
        std::vector<BallBehaviour*> out;
        for (const auto& r : thrower->pool) out.push_back(r.get()->getComponent<BallBehaviour>());
        return out;
    }

    // Runs frames until `count` throws have been seen in all (or `maxSeconds` pass). A throw is
    // a ball activated in a frame and active after it; its slot is the spawn point it stood at.
    void runUntilThrows(size_t count, double maxSeconds, double dt = kFrame) {
        // `count` is the total in `throws`, including those already seen: a test that has seen 5
        // asks for 7 to get two more.
        double end = engine.time().time() + maxSeconds;
        while (throws.size() < count && engine.time().time() < end) {
            // Emptied before each frame, so balls activated earlier do not count as thrown in this
            // one.
            activations.clear();
            engine.frame(dt);
            std::vector<pb::Ref<pb::GameObject>> seen;
            for (const auto& b : activations) {
                pb::GameObject* go = b.get();
                if (!go || !go->activeSelf()) continue;  // made active, then queued
                // A ball activated twice within the frame is counted once.
                if (std::find(seen.begin(), seen.end(), b) != seen.end()) continue;
                seen.push_back(b);
                float x = go->transform()->position().x;
                // The slot with the nearest x is taken. Slots are 6 apart, so a ball that has
                // begun to move is still matched correctly.
                int slot = 0;
                for (int s = 1; s < 3; ++s)
                    if (std::fabs(x - kSlotX[s]) < std::fabs(x - kSlotX[slot])) slot = s;
                throws.push_back({b, slot, engine.time().time(), engine.time().frameCount()});
            }
        }
    }
    std::vector<int> slotsUsed() const {
        std::vector<int> out;
        for (const auto& t : throws) out.push_back(t.slot);
        return out;
    }

    pb::Engine engine;
    BallThrower* thrower = nullptr;
    std::vector<Throw> throws;
    std::vector<pb::Ref<pb::GameObject>> activations;
    std::vector<std::string> warnings;
};

TEST_F(BallThrowerTest, FreshStoreQueuesOneLevelOneBallAndThrowsItThroughTheFirstSlots) {
    build({1, 2, 0});
    // One throw is enough. The one-second limit ends the run if none comes.
    runUntilThrows(1, 1);
    ASSERT_EQ(throws.size(), 1u);
    EXPECT_EQ(thrower->level1Balls.size(), 1u);
    EXPECT_EQ(thrower->FindMaxBallIdex(), 1);
    // A store without counts gives one ball of level 1 and leaves the other nine groups empty.
    for (int n = 2; n <= 10; ++n) EXPECT_TRUE(thrower->group(n).empty()) << "level " << n;
    EXPECT_EQ(throws[0].slot, 1) << "the first throw uses activeIndexes[0]";
    EXPECT_TRUE(thrower->pool.empty());
    EXPECT_FALSE(thrower->canCreate) << "the gate closes behind a throw";

    // The ball glides to its throw point in 1 s and is launched there.
    pb::GameObject* ball = throws[0].ball.get();
    auto* body = ball->getComponent<pb::Rigidbody>();
    // Half of the one-second glide from y = 8 to y = 6 puts the ball near 7.
    engine.runFor(0.5);
    EXPECT_TRUE(body->isKinematic()) << "still gliding";
    EXPECT_NEAR(ball->transform()->position().y, 7, 0.1);
    // Now 1.05 s after the throw, just past the end of the glide, so the body has been handed to
    // the physics.
    engine.runFor(0.55);
    EXPECT_FALSE(body->isKinematic());
    EXPECT_TRUE(body->useGravity());
    EXPECT_GT(body->velocity().x, 0.3f) << "the slot's impulse";

    // It falls into the fall trigger, comes back and leaves again through activeIndexes[1].
    runUntilThrows(2, 6);
    // There is a single ball, so a second throw proves that it came back through the fall trigger.
    // The slot is 2 because the rotation moved on to activeIndexes[1].
    ASSERT_EQ(throws.size(), 2u);
    EXPECT_EQ(throws[1].ball.get(), ball);
    EXPECT_EQ(throws[1].slot, 2);
}

TEST_F(BallThrowerTest, SlotsFollowTheRotationAndAShortenedListPullsTheCursorBack) {
    // Six balls allow five throws without waiting for one to return.
    pb::prefs().setInt(keys::ballCount(1), 6);
    build({2, 0, 1});
    runUntilThrows(5, 2);
    ASSERT_EQ(slotsUsed(), (std::vector<int>{2, 0, 1, 2, 0}));
    // Five throws through three entries leave the cursor at 5 - 3 = 2, the entry to be used next.
    EXPECT_EQ(thrower->sortCount, 2);

    // The cursor stands at 2 while the list now has one entry, so it must be brought back to 0
    // before it is used.
    thrower->activeIndexes = {2};
    // The sixth ball goes at once. The seventh throw needs a ball that has fallen and returned,
    // which is why the limit is longer.
    runUntilThrows(7, 8);
    EXPECT_EQ(slotsUsed(), (std::vector<int>{2, 0, 1, 2, 0, 2, 2}));
    EXPECT_EQ(thrower->sortCount, 0);
}

TEST_F(BallThrowerTest, QueuedBallsLeaveOneAtATimeAtLeastATenthOfASecondApart) {
    // The frame times fall on both sides of the 0.1 s gap: at 0.07 a throw has to wait for a
    // second frame, at 0.1 the gap is exactly one frame.
    for (double dt : {1.0 / 60.0, 1.0 / 30.0, 0.07, 0.1}) {
        SCOPED_TRACE("frame time " + std::to_string(dt));
        throws.clear();
        pb::prefs().setInt(keys::ballCount(1), 10);
        // The thrower is built once and its ten balls are used again for each frame time, so the
        // stored count matters in the first round.
        if (!thrower) build();
        runUntilThrows(throws.size() + 10, 5, dt);
        ASSERT_EQ(throws.size(), 10u);
        for (size_t i = 1; i < throws.size(); ++i) {
            EXPECT_NE(throws[i].frame, throws[i - 1].frame) << "throw " << i;
            // The allowance covers rounding, which matters most where the gap equals the frame
            // time.
            EXPECT_GE(throws[i].time - throws[i - 1].time, 0.1 - 1e-9) << "throw " << i;
        }
        // Wait for every ball to come back before the next frame time.
        for (int i = 0; i < 600 && thrower->pool.size() < 10; ++i) {
            // Closed again before each frame, because the wait that began with the last throw
            // reopens the gate and a returned ball would leave at once. The loop allows 600
            // frames, or 10 s.
            thrower->canCreate = false;
            engine.frame(kFrame);
        }
        ASSERT_EQ(thrower->pool.size(), 10u);
        engine.runFor(0.2);  // the last gate routine reopens the gate
        // Opened by hand so that the next round can throw from its first frame.
        thrower->canCreate = true;
    }
}

TEST_F(BallThrowerTest, SavedCountsRestoreTheBallsByLevelInQueueOrder) {
    pb::prefs().setInt(keys::ballCount(1), 3);
    pb::prefs().setInt(keys::ballCount(2), 0);
    pb::prefs().setInt(keys::ballCount(3), 2);
    build({});  // no slots: nothing is thrown
    engine.frame(kFrame);

    std::vector<int> levels;
    for (BallBehaviour* b : queuedBalls()) {
        levels.push_back(b->level);
        EXPECT_FALSE(b->gameObject()->activeSelf()) << "queued balls are inactive";
    }
    // Levels are restored in ascending order, and level 2 with a count of 0 adds nothing.
    EXPECT_EQ(levels, (std::vector<int>{1, 1, 1, 3, 3}));
    EXPECT_EQ(thrower->level1Balls.size(), 3u);
    EXPECT_TRUE(thrower->level2Balls.empty());
    EXPECT_EQ(thrower->level3Balls.size(), 2u);
    EXPECT_EQ(thrower->FindMaxBallIdex(), 3);
    EXPECT_TRUE(thrower->MergeCheck()) << "three level-1 balls can merge";
    EXPECT_TRUE(thrower->canCreateRope);
    EXPECT_TRUE(warnings.empty());
}

// The total may not pass kMaxBalls. Level 2 leaves room for one more, so level 3 gets 1 of its 5
// balls and level 4 gets none; the count of -4 is taken as 0.
TEST_F(BallThrowerTest, DamagedCountsAreReadAsNoneAndTheTotalIsCapped) {
    pb::prefs().setInt(keys::ballCount(1), -4);
    pb::prefs().setInt(keys::ballCount(2), BallThrower::kMaxBalls - 1);
    pb::prefs().setInt(keys::ballCount(3), 5);
    pb::prefs().setInt(keys::ballCount(4), 5);
    build({});
    // Long enough for some physics steps, in which the corrected counts are saved.
    engine.runFor(0.05);
    EXPECT_TRUE(thrower->level1Balls.empty());
    EXPECT_EQ(thrower->level2Balls.size(), static_cast<size_t>(BallThrower::kMaxBalls - 1));
    EXPECT_EQ(thrower->level3Balls.size(), 1u);
    EXPECT_TRUE(thrower->level4Balls.empty());
    // The cap cuts two levels but is reported once.
    EXPECT_EQ(warnings.size(), 2u) << "one line for the negative count, one for the cap";
    // The next save writes what is really owned.
    EXPECT_EQ(pb::prefs().getInt(keys::ballCount(1)), 0);
    EXPECT_EQ(pb::prefs().getInt(keys::ballCount(4)), 0);
}

TEST_F(BallThrowerTest, CountsAreSavedEveryStepUntilTheLevelEnds) {
    // The thrower looks here for levelEnd, which decides whether it may still save.
    engine.createObject("GameManager")->addComponent<GameManager>();
    build({});
    engine.runFor(0.05);  // a few physics steps
    pb::PreferenceStore& store = pb::prefs();
    // The default of -1 tells a value that was never written from a saved 0.
    EXPECT_EQ(store.getInt(keys::ballCount(1), -1), 1);
    for (int n = 2; n <= 10; ++n) EXPECT_EQ(store.getInt(keys::ballCount(n), -1), 0);
    EXPECT_EQ(store.getInt(keys::kLoadedRopeCount, -1), 0);

    thrower->CreateBall(2, 2);
    // Changed directly, as the saving reads the current value at each step and needs no notice of
    // a change.
    thrower->loadedRopeCount = 3;
    engine.runFor(0.05);
    EXPECT_EQ(store.getInt(keys::ballCount(2)), 2);
    EXPECT_EQ(store.getInt(keys::kLoadedRopeCount), 3);

    // The wipe at completion has written the next level's state: it stays.
    GameManager::instance.get()->levelEnd = true;
    store.setInt(keys::ballCount(2), 0);
    store.setInt(keys::kLoadedRopeCount, 0);
    // These changes would appear in the store at the next step if saving still ran. The zeros
    // below show that it has stopped.
    thrower->CreateBall(1, 4);
    thrower->loadedRopeCount = 4;
    engine.runFor(0.1);
    EXPECT_EQ(store.getInt(keys::ballCount(2)), 0);
    EXPECT_EQ(store.getInt(keys::ballCount(4)), 0);
    EXPECT_EQ(store.getInt(keys::kLoadedRopeCount), 0);
}

TEST_F(BallThrowerTest, ANegativeSavedRopeCountRestoresNoRopeAndSaysSoOnce) {
    // One rope of the saved count is the starting rope, so a plain count - 1 would overflow int at
    // this value. A negative count has to be caught before that.
    pb::prefs().setInt(keys::kLoadedRopeCount, INT_MIN);
    build({});
    engine.frame(kFrame);
    for (pb::GameObject* go : engine.roots(engine.activeScene()))
        EXPECT_NE(go->name(), "Rope") << "no rope is restored";
    // One line for the bad count, and it names the key.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("LoadedRopeCount"), std::string::npos) << warnings[0];
}

TEST_F(BallThrowerTest, RopesAreRestoredAtStartAndDeliveredOneAtATime) {
    // Counts scene roots by name; the template is not among them. The list is used in order of
    // creation, so the delivered rope comes last.
    auto ropesOnBoard = [this] {
        std::vector<pb::GameObject*> out;
        for (pb::GameObject* go : engine.roots(engine.activeScene()))
            if (go->name() == "Rope") out.push_back(go);
        return out;
    };
    pb::prefs().setInt(keys::kLoadedRopeCount, 3);
    // Both rope values are in place before the frame in which the thrower starts.
    build({});
    thrower->ropeCount = 4;  // what the money manager sets before this start
    engine.frame(kFrame);

    // Two restored, the starting rope being the third; then one owed rope delivered.
    std::vector<pb::GameObject*> ropes = ropesOnBoard();
    ASSERT_EQ(ropes.size(), 3u);
    // Of the 4 owed ropes, 2 were restored and 1 delivered, so 1 is left.
    EXPECT_EQ(thrower->ropeCount, 1);
    EXPECT_TRUE(thrower->currentRope.refersTo(ropes[2]));
    // The gate stays closed while a delivered rope waits to be placed, so the last owed rope has
    // to wait.
    EXPECT_FALSE(thrower->canCreateRope);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(
            pb::nearlyEqual(ropes[static_cast<size_t>(i)]->transform()->position(), {0, -8, 0}));
    // The rope rises from below in about a second; 1.05 s is just past the end.
    engine.runFor(1.05);
    EXPECT_TRUE(pb::nearlyEqual(ropes[2]->transform()->position(), {0, -3, 0}, 1e-3f))
        << "the delivered rope rises to the waiting point";

    // Another rope set by the player counts but does not open the gate.
    thrower->IsSettedCurentRope(ropes[0]);
    engine.runFor(0.5);
    EXPECT_EQ(ropesOnBoard().size(), 3u);
    // Placing any rope raises the count by one, but this was not the waiting rope, so nothing new
    // arrives.
    EXPECT_EQ(thrower->loadedRopeCount, 1);

    // This is the waiting rope: placing it opens the gate, and the next frame delivers the last
    // owed rope.
    thrower->IsSettedCurentRope(ropes[2]);
    EXPECT_EQ(thrower->loadedRopeCount, 2);
    engine.frame(kFrame);
    EXPECT_EQ(ropesOnBoard().size(), 4u);
    EXPECT_EQ(thrower->ropeCount, 0);
    engine.runFor(0.5);
    EXPECT_EQ(ropesOnBoard().size(), 4u) << "nothing more is owed";
}

TEST_F(BallThrowerTest, ARopeDeliveredDuringTheTutorialBecomesItsTargetAndAfterAResetIsMarked) {
    // The tutorial flag is set before the thrower starts, so the first delivery already falls
    // within the tutorial.
    engine.createObject("GameManager")->addComponent<GameManager>()->isTutorial = true;
    build({});
    auto* tutorial = engine.createObject("Tutorial")->addComponent<TutorialManager>();
    pb::GameObject* prefab = engine.createTemplate("Rope");
    Rope* rope = prefab->addComponent<Rope>();
    // The names matter: the checks below find the two handles in the delivered rope by name.
    for (const char* name : {"Handle1", "Handle2"}) {
        pb::GameObject* handle = engine.createObject(name, prefab->transform());
        handle->addComponent<Handle>();
        // The template lists its own handles, but the tutorial has to receive those of the
        // delivered copy, since the template is not on the board.
        rope->handles.emplace_back(handle->transform());
    }
    thrower->ropePrefab = prefab;
    thrower->ropeCount = 1;
    // Marks the delivery as the first one after a reset, which is passed on to the rope through
    // isFistAfterReset.
    thrower->isFirstReset = true;
    engine.frame(kFrame);

    // The rope under test is the one the thrower regards as waiting, read after the frame that
    // delivered it.
    pb::GameObject* delivered = thrower->currentRope.get();
    ASSERT_TRUE(delivered);
    EXPECT_EQ(tutorial->s2_targetHandle.get(),
              delivered->transform()->find("Handle1")->gameObject());
    EXPECT_EQ(tutorial->s3_targetHandle.get(),
              delivered->transform()->find("Handle2")->gameObject());
    EXPECT_TRUE(delivered->getComponent<Rope>()->isFistAfterReset);
    EXPECT_EQ(thrower->loadedRopeCount, 0) << "a rope delivered after a reset waits to be placed";
}

TEST_F(BallThrowerTest, StartTakesTheRemoteValues) {
    RemoteManager* remote = engine.createObject("Remote")->addComponent<RemoteManager>();
    build({});
    // The values are changed after build but before the frame, so they arrive only if the thrower
    // reads them at its start.
    remote->rainbowBallsActiveTime = 12;
    remote->rainbowBallExtraMoney = 2.5f;
    remote->infiniteLoopActiveTime = 7;
    remote->rainbowBallAmount = 4;
    engine.frame(kFrame);
    EXPECT_EQ(thrower->rainbowBallTime, 12);
    EXPECT_EQ(thrower->rainbowAdditionValue, 2.5f);
    EXPECT_EQ(thrower->infiniteLoopTime, 7);
    EXPECT_EQ(thrower->rainbowBallCount, 4);
}

TEST_F(BallThrowerTest, RegistersInTheRegistry) {
    build({});
    // No frame has run, so the entry must be made when the component is added and not at its
    // start.
    EXPECT_EQ(ReferansHolder::instance.get()->ballThrower.get(), thrower);
}

// A clone made from a template that never started, and one made from the live thrower: each
// has groups of its own, holding what the original's held, and every field as it was.
TEST_F(BallThrowerTest, ACloneKeepsItsOwnGroupsAndItsValues) {
    build({});
    // Starts the live thrower, which then owns the single level-1 ball of a fresh store. That is
    // why its case below expects highest level 1 and no merge.
    engine.frame(kFrame);
    pb::GameObject* holder = engine.createTemplate("ThrowerTemplate");
    auto* original = holder->addComponent<BallThrower>();
    // Plain objects are enough, because the groups hold references and the checks count them
    // without looking inside.
    for (int i = 0; i < 3; ++i) original->level1Balls.emplace_back(engine.createObject("One"));
    original->level4Balls.emplace_back(engine.createObject("Four"));
    original->level10Balls.emplace_back(engine.createObject("Ten"));
    // The clone makes balls of its own further down and needs the template for it.
    original->ballPrefab = thrower->ballPrefab;
    original->activeIndexes = {2, 0};
    original->sortCount = 1;
    original->ropeCount = 4;
    original->loadedRopeCount = 3;
    original->rainbowBallCount = 6;
    original->infiniteLoopTime = 7;
    original->glowBall = true;
    original->maxBallOffers = 2;

    struct Case {
        const char* name;
        BallThrower* from;
        int highest;
        bool merges;
    };
    for (const Case& c : {Case{"from a template", original, 10, true},
                          Case{"from the live thrower", thrower, 1, false}}) {
        SCOPED_TRACE(c.name);
        BallThrower* from = c.from;
        auto* clone = pb::Instantiate(from->gameObject())->getComponent<BallThrower>();
        ASSERT_TRUE(clone);
        ASSERT_EQ(clone->FindMaxBallIdex(), c.highest);
        EXPECT_EQ(clone->MergeCheck(), c.merges);
        // group(n) must lead to the clone's own fields. If the lookup kept the addresses copied
        // from the original, the clone would change the other thrower's groups.
        EXPECT_EQ(&clone->group(1), &clone->level1Balls);
        EXPECT_EQ(&clone->group(4), &clone->level4Balls);
        EXPECT_EQ(&clone->group(10), &clone->level10Balls);
        for (int n = 1; n <= 10; ++n) {
            // Separate lists with equal contents: both refer to the same balls until one of them
            // changes.
            EXPECT_NE(&clone->group(n), &from->group(n)) << "level " << n;
            EXPECT_EQ(clone->group(n), from->group(n)) << "level " << n;
        }
        EXPECT_EQ(clone->activeIndexes, from->activeIndexes);
        EXPECT_EQ(clone->sortCount, from->sortCount);
        EXPECT_EQ(clone->ropeCount, from->ropeCount);
        EXPECT_EQ(clone->loadedRopeCount, from->loadedRopeCount);
        EXPECT_EQ(clone->rainbowBallCount, from->rainbowBallCount);
        EXPECT_EQ(clone->infiniteLoopTime, from->infiniteLoopTime);
        EXPECT_EQ(clone->glowBall, from->glowBall);
        EXPECT_EQ(clone->maxBallOffers, from->maxBallOffers);

        // What the clone does to its groups stays its own.
        const size_t kept = from->group(1).size();
        // One group is emptied and another grows by two. The original's level 1 must keep its
        // size, and the clone's level 4 goes from 1 to 3 for the template case.
        clone->group(1).clear();
        clone->CreateBall(2, 4);
        EXPECT_EQ(from->group(1).size(), kept);
        EXPECT_EQ(clone->group(4).size(), from->group(4).size() + 2);
    }
}

// Three balls of one level make a merge possible, up to level 9. Level 10 is the highest, so even
// ten of its balls give none.
TEST_F(BallThrowerTest, MergeCheckNeedsThreeBallsOfOneLevelBelowTen) {
    build({});
    engine.frame(kFrame);
    struct Case {
        int level, count;
        bool merge;
    };
    for (Case c : {Case{1, 1, false}, Case{2, 2, false}, Case{1, 3, true}, Case{9, 3, true},
                   Case{10, 10, false}}) {
        // Clears the groups but not the pool. Balls of earlier cases still wait there, and
        // MergeCheck must not count them.
        for (int n = 1; n <= 10; ++n) thrower->group(n).clear();
        thrower->CreateBall(c.count, c.level);
        EXPECT_EQ(thrower->MergeCheck(), c.merge) << c.count << " of level " << c.level;
    }
}

}  // namespace
