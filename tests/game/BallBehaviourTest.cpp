// One ball: the bounce rule, earnings by level on ropes, the loop ring and the basket, copies on
// cloner ropes, obstacles, the fall trigger, rainbow balls and the glow that follows a ball.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "balls/BallBehaviour.h"
#include "balls/BallThrower.h"
#include "board/Rope.h"
#include "economy/EarnIndicator.h"
#include "economy/IncrementalManager.h"
#include "effects/BasketAnimController.h"
#include "effects/GlowFollowBall.h"
#include "effects/RainbowTextureMovement.h"
#include "flow/ReferansHolder.h"
#include "flow/SavedKeys.h"
#include "offers/GiftBoxBehavior.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/input/Input.h"
#include "pb/physics/Collider.h"
#include "pb/physics/Physics.h"
#include "pb/physics/Rigidbody.h"
#include "pb/render/Animator.h"
#include "pb/render/MeshRenderer.h"
#include "pb/render/TextMesh.h"
#include "pb/render/TrailRenderer.h"
#include "pb/services/Services.h"

namespace {

// Plays the ball's rules through a real engine, in two ways. Some tests call the contact callbacks
// by hand with a built collision, which isolates one rule; others drop a ball and let gravity
// bring it to the object. The fixture lays out the registry, money manager, ball template, thrower
// and fall trigger, then runs one frame so that the components have started before a test changes
// them. Balls come either from liveBall, which bypasses the thrower, or from queuedBall followed
// by drop, which imitates a throw. Results are read back from the money total, the indicators
// among the scene roots and the thrower's pool.
constexpr double kFrame = 1.0 / 60.0;
// Given to the template's force, and the unit in which the expected speeds are written, so the
// bounce cases stay right if it changes.
constexpr float kForce = 8;

// Reads the ball's velocity after every contact, once the ball's own rule has run.
class VelocityAfterContact : public pb::Behaviour<VelocityAfterContact> {
public:
    // One entry per contact, in order of arrival; entry 0 is the first bounce.
    std::vector<pb::Vec3> seen;
    // This component is added to a ball that already carries BallBehaviour. The reading depends on
    // callbacks reaching components in the order they were added, so it must not be put on first.
    void OnCollisionEnter(const pb::Collision&) override {
        seen.push_back(gameObject()->getComponent<pb::Rigidbody>()->velocity());
    }
};

// Holds one small board per test. The helpers below create objects on top of it, and nothing
// carries over from one test to the next except what the preference store keeps.
class BallBehaviourTest : public ::testing::Test {
protected:
    BallBehaviourTest() {
        pb::log::setSink([](pb::log::Level, std::string_view) {});
        pb::prefs().setInt(keys::kTutorial, 1);
        // The count is written out as zero because a store without it would give the thrower one
        // level-1 ball at its start.
        pb::prefs().setInt(keys::ballCount(1), 0);  // each test makes the balls it needs

        pb::GameObject* registryObject = engine.createObject("Registry");
        registry = registryObject->addComponent<ReferansHolder>();
        money = engine.createObject("IncrementalManager")->addComponent<IncrementalManager>();
        registry->incremenalManager = money;

        indicator = engine.createTemplate("EarnIndicator");
        // The right side of the assignment is evaluated first, so the TextMesh is already on the
        // template when the EarnIndicator is added. The colour test reads the text through this
        // field.
        indicator->addComponent<EarnIndicator>()->myTMP = indicator->addComponent<pb::TextMesh>();
        splash = engine.createTemplate("Splash");

        int ballLayer = engine.physics().layer("Ball");
        // Balls pass through one another, so copies and several balls in one spot do not add
        // contacts that a test did not ask for.
        engine.physics().ignoreLayerCollision(ballLayer, ballLayer);
        ball = engine.createTemplate("Ball");
        ball->setTag("Ball");
        ball->setLayer(ballLayer);
        ball->transform()->setLocalScale(pb::Vec3::one() * BallBehaviour::kScale);
        auto* body = ball->addComponent<pb::Rigidbody>();
        // A ball made from the template hangs still until liveBall or drop makes its body dynamic.
        body->setKinematic(true);
        body->setUseGravity(false);
        ball->addComponent<pb::SphereCollider>();
        ball->addComponent<pb::TrailRenderer>();
        ball->addComponent<pb::MeshRenderer>()->setShape(pb::MeshShape::Sphere);
        // The glow must be the ball's first child: the next line and the glow tests reach it as
        // child(0). It starts inactive, so a ball is dark until something lights it.
        engine.createObject("Glow", ball->transform())->setActive(false);
        ball->transform()->child(0)->gameObject()->addComponent<GlowFollowBall>();
        auto* behaviour = ball->addComponent<BallBehaviour>();
        behaviour->force = kForce;
        // Ten materials, one for each level from 1 to 10 that the tests use.
        for (int n = 1; n <= 10; ++n)
            behaviour->levelMaterials.push_back(
                pb::Material::make("Level" + std::to_string(n), pb::Color::white()));
        behaviour->rainbowMaterial = pb::Material::make("Rainbow", pb::Color::white(), "rainbow");
        behaviour->earnIndicator = indicator;
        behaviour->splashFx = splash;

        // No slots: balls stay queued unless a test throws them by hand.
        thrower = engine.createObject("BallThrower")->addComponent<BallThrower>();
        thrower->ballPrefab = ball;

        fall = engine.createObject("FallTrigger");
        fall->setTag("FallTrigger");
        // The trigger is 2 high around y = -12, so its top is at -11, and it reaches from x = -50
        // to 50. Objects that are struck by hand are mostly placed at y = -30, out of the way of
        // falling balls.
        fall->transform()->setPosition({0, -12, 0});
        fall->transform()->setLocalScale({100, 2, 1});
        fall->addComponent<pb::BoxCollider>()->setTrigger(true);

        // Lets the manager and the thrower start. The money values follow this frame, so whatever
        // a start writes to them is replaced.
        engine.frame(kFrame);
        // A stage target out of reach: earnings never complete the level here.
        money->stageMoney = int64_t{1} << 60;
        // Starting from zero lets a test compare the total with the expected earning directly.
        money->money = 0;
    }
    // Puts the log sink back before the engine member is destroyed, since members are torn down
    // after this body has run.
    ~BallBehaviourTest() override { pb::log::setSink({}); }

    // A rope's collider under a rope (left idle: these tests strike it by hand or by falling).
    pb::GameObject* rope(pb::Vec3 at, bool cloner = false) {
        // The Rope component sits on the parent, while the tag and the collider sit on the child.
        // The child is returned because it is what a collision names as struck.
        pb::GameObject* parent = engine.createObject("Rope");
        Rope* r = parent->addComponent<Rope>();
        r->setEnabled(false);
        // This flag is what turns a plain rope into one that copies balls.
        r->doubleRope = cloner;
        pb::GameObject* collider = engine.createObject("RopeCollider", parent->transform());
        collider->setTag("RopeCollider");
        collider->transform()->setPosition(at);
        collider->transform()->setLocalScale({6, 0.2f, 1});
        collider->addComponent<pb::BoxCollider>();
        return collider;
    }
    // Builds a box 6 wide and 1 high whose object name equals its tag. A solid box reaches the
    // ball through OnCollisionEnter, a trigger box through OnTriggerEnter, so the flag must match
    // the callback that a test expects.
    pb::GameObject* tagged(const std::string& tag, pb::Vec3 at, bool trigger = false) {
        pb::GameObject* go = engine.createObject(tag);
        go->setTag(tag);
        go->transform()->setPosition(at);
        go->transform()->setLocalScale({6, 1, 1});
        go->addComponent<pb::BoxCollider>()->setTrigger(trigger);
        return go;
    }

    // A live ball of `level`, started, dynamic and out of the queue.
    BallBehaviour* liveBall(int level, pb::Vec3 at, bool gravity = false, bool copy = false) {
        pb::InstantiateArgs args;
        args.position = at;
        args.rotation = pb::Quat::identity();
        pb::GameObject* go = pb::Instantiate(ball, args);
        auto* b = go->getComponent<BallBehaviour>();
        // Level and copy flag go in before the frame below, because the ball works out its worth
        // from them when it starts.
        b->level = level;
        b->isCopy = copy;
        // The body is still kinematic in this frame, so the ball starts without moving away from
        // `at`.
        engine.frame(kFrame);
        auto* body = go->getComponent<pb::Rigidbody>();
        body->setKinematic(false);
        // Without gravity the ball stays where it was put, which suits tests that strike it by
        // hand.
        body->setUseGravity(gravity);
        return b;
    }
    // A ball that waits in the thrower's queue, the way the thrower makes them.
    BallBehaviour* queuedBall(int level) {
        // The arguments are the count first, then the level. The new ball is appended, so the back
        // of the pool is the one just made.
        thrower->CreateBall(1, level);
        return thrower->pool.back().get()->getComponent<BallBehaviour>();
    }
    // Takes a queued ball out as a throw would, and drops it from `at`.
    void drop(BallBehaviour* b, pb::Vec3 at, pb::Vec3 velocity = {}) {
        // The reference must leave the pool here, or the ball would be in the queue twice once it
        // returns.
        std::erase(thrower->pool, pb::Ref<pb::GameObject>(b->gameObject()));
        b->gameObject()->setActive(true);
        b->transform()->setPosition(at);
        auto* body = b->gameObject()->getComponent<pb::Rigidbody>();
        body->setKinematic(false);
        body->setUseGravity(true);
        // The velocity is set last, when the body is already dynamic and can keep it.
        body->setVelocity(velocity);
    }
    static pb::Rigidbody* body(BallBehaviour* b) {
        return b->gameObject()->getComponent<pb::Rigidbody>();
    }

    // Makes a collision with one contact whose normal points straight up. It changes no velocity
    // itself: a test that checks the bounce sets the speed the physics would have left before it
    // calls the ball.
    static pb::Collision hit(pb::GameObject* struck, pb::Vec3 point) {
        pb::Collision c;
        c.collider = struck->getComponent<pb::Collider>();
        c.contacts.push_back({point, {0, 1, 0}});
        return c;
    }
    // Scans the roots of the active scene. Callers take back() as the newest indicator, which
    // relies on roots being listed in the order they were created; templates are not in the list.
    std::vector<EarnIndicator*> indicators() const {
        std::vector<EarnIndicator*> out;
        for (pb::GameObject* go : engine.roots(engine.activeScene()))
            if (auto* e = go->getComponent<EarnIndicator>()) out.push_back(e);
        return out;
    }
    // Inactive objects are counted too, so a copy shows up here while it is still hidden.
    std::vector<BallBehaviour*> copies() const {
        std::vector<BallBehaviour*> out;
        for (pb::GameObject* go : engine.roots(engine.activeScene()))
            if (auto* b = go->getComponent<BallBehaviour>(); b && b->isCopy) out.push_back(b);
        return out;
    }
    // Frames until `done` holds, at most `seconds`.
    template <typename F>
    bool runUntil(F&& done, double seconds) {
        // The limit is in engine time, not wall time, so the result does not depend on the speed
        // of the machine.
        double end = engine.time().time() + seconds;
        while (!done() && engine.time().time() < end) engine.frame(kFrame);
        // The condition is asked once more, so a result reached in the very last frame still
        // counts as success.
        return done();
    }

    // Owns the objects that the tests create. The pointers below borrow from it; where a test
    // expects an object to be destroyed it holds a pb::Ref instead, which reads as null
    // afterwards.
    pb::Engine engine;
    ReferansHolder* registry = nullptr;
    IncrementalManager* money = nullptr;
    BallThrower* thrower = nullptr;
    pb::GameObject* ball = nullptr;
    pb::GameObject* indicator = nullptr;
    pb::GameObject* splash = nullptr;
    pb::GameObject* fall = nullptr;
};

// Each case gives the velocity that the physics left and the one the ball must leave with. A
// downward part is cut to zero, an upward part is doubled, and the result is scaled to the force:
// (3, -4) becomes (3, 0) and leaves at (8, 0). Straight down, (0, -5) becomes zero and has no
// direction left, so the ball stays at rest.
TEST_F(BallBehaviourTest, EveryContactSendsTheBallOffAtForceAndNeverDownward) {
    // A tag with no rule of its own, so the bounce is the single effect under test.
    pb::GameObject* wall = tagged("Untagged", {0, -20, 0});
    struct Case {
        pb::Vec3 after, leaves;
    };
    // The case starts from (3, 4): the upward 4 counts as 8 before the length is set, giving about
    // (2.81, 7.49).
    const pb::Vec3 up38 = pb::Vec3{3, 8, 0}.normalized() * kForce;
    for (Case c : {Case{{3, -4, 0}, {kForce, 0, 0}}, Case{{3, 4, 0}, up38},
                   Case{{-2, 0, 0}, {-kForce, 0, 0}}, Case{{0, 3, 0}, {0, kForce, 0}},
                   Case{{0, -5, 0}, {0, 0, 0}}}) {
        BallBehaviour* b = liveBall(1, {0, 0, 0});
        b->rb.get()->setVelocity(c.after);
        b->OnCollisionEnter(hit(wall, {0, 0, 0}));
        pb::Vec3 v = b->rb.get()->velocity();
        EXPECT_TRUE(pb::nearlyEqual(v, c.leaves, 1e-4f))
            << "(" << c.after.x << ", " << c.after.y << ") left at (" << v.x << ", " << v.y << ")";
    }
}

TEST_F(BallBehaviourTest, ABallFallingOnARopeBouncesUpAndEarns) {
    // The rope reaches to x = 3. The ball starts at x = 0.5 and moves sideways at 2, so it has
    // 1.25 s to come down before it would miss the end.
    pb::GameObject* struck = rope({0, -3, 0});
    BallBehaviour* b = queuedBall(3);
    auto* seen = b->gameObject()->addComponent<VelocityAfterContact>();
    // Straight down it would leave nothing to keep after the contact: it comes in sideways.
    drop(b, {0.5f, 0, 0}, {2, 0, 0});
    ASSERT_TRUE(runUntil([&] { return !seen->seen.empty(); }, 3));
    EXPECT_NEAR(seen->seen[0].length(), kForce, 1e-3);
    EXPECT_GE(seen->seen[0].y, 0);
    // Level 3 is worth 4 * 4 = 16, and one contact pays it once.
    EXPECT_EQ(money->money, 16);
    std::vector<EarnIndicator*> shown = indicators();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->value, 16);
    EXPECT_NEAR(shown[0]->transform()->position().z, -1, 1e-4);
    (void)struck;
}

// A level is worth 4 to the power of level - 1, and a copy is worth 1. Ropes and the ring pay
// that, doubled under double income; the basket pays three times the worth and ignores the
// doubling. For level 5 the worth is 256, so a doubled rope pays 512 and the basket 768.
TEST_F(BallBehaviourTest, EarningsFollowTheLevelDoubleIncomeAndTheBasket) {
    pb::GameObject* struck = rope({0, -30, 0});
    pb::GameObject* ring = tagged("InfiniteLoop", {10, -30, 0});
    pb::GameObject* basket = tagged("Basket", {20, -30, 0}, true);
    struct Case {
        int level;
        bool copy, doubled;
        int rope, basket;
    };
    for (Case c : {Case{1, false, false, 1, 3}, Case{1, false, true, 2, 3},
                   Case{2, false, false, 4, 12}, Case{5, false, true, 512, 768},
                   Case{10, false, false, 262144, 786432}, Case{10, false, true, 524288, 786432},
                   Case{7, true, false, 1, 3}, Case{7, true, true, 2, 3}}) {
        SCOPED_TRACE("level " + std::to_string(c.level) + (c.copy ? " copy" : "") +
                     (c.doubled ? " doubled" : ""));
        // Set in both directions for each case, so no case inherits the flag from the one before.
        money->isDoubleIncome = c.doubled;
        BallBehaviour* b = liveBall(c.level, {0, 0, 0}, false, c.copy);

        // The total is cleared before each strike, so it shows what that single strike paid.
        money->money = 0;
        b->OnCollisionEnter(hit(struck, {0, -30, 0}));
        EXPECT_EQ(money->money, c.rope);
        EXPECT_EQ(indicators().back()->value, c.rope);

        money->money = 0;
        b->OnCollisionEnter(hit(ring, {10, -30, 0}));
        EXPECT_EQ(money->money, c.rope) << "the loop ring pays like a rope";

        money->money = 0;
        // This basket carries no BasketAnimController, so the ball is paid but not held.
        b->OnTriggerEnter(*basket->getComponent<pb::Collider>());
        EXPECT_EQ(money->money, c.basket);
        EXPECT_EQ(indicators().back()->value, c.basket);
        EXPECT_FALSE(body(b)->isKinematic()) << "a basket without its controller lets go";
        // The ball goes, but indicators of earlier strikes may still be on show, which is why the
        // checks above look at the last one.
        pb::Destroy(b->gameObject());
    }
}

TEST_F(BallBehaviourTest, GiftBoxesAndObstaclesEarnNothing) {
    // A box that still needs hits: one with none left ends itself at its start.
    pb::Ref<GiftBoxBehavior> box = tagged("GiftBox", {0, -30, 0})->addComponent<GiftBoxBehavior>();
    // Must be set before liveBall runs a frame, because the box reads the count when it starts.
    box.get()->collisonCount = 3;
    pb::GameObject* obstacle = tagged("Obstacle", {10, -30, 0});
    BallBehaviour* b = liveBall(4, {0, 0, 0});
    ASSERT_TRUE(box.get());
    b->OnCollisionEnter(hit(box.get()->gameObject(), {0, -30, 0}));
    b->OnCollisionEnter(hit(obstacle, {10, -30, 0}));
    // The reference is tested again before use, since a box that runs out of hits removes itself.
    // Here the count goes from 3 to 2.
    ASSERT_TRUE(box.get());
    EXPECT_EQ(box.get()->collisonCount, 2) << "the box took the hit";
    EXPECT_EQ(money->money, 0);
    EXPECT_TRUE(indicators().empty());
}

// The pool holds the balls that wait, level1Balls the balls that are owned. The pool goes from 3
// to 2 and back to 3 while level1Balls stays at 2 throughout.
TEST_F(BallBehaviourTest, AFallingBallReturnsInactiveToTheBackOfTheQueue) {
    BallBehaviour* first = queuedBall(1);
    queuedBall(1);
    queuedBall(2);
    drop(first, {0, -9, 0});
    ASSERT_EQ(thrower->pool.size(), 2u);
    ASSERT_TRUE(runUntil([&] { return !first->gameObject()->activeSelf(); }, 3));
    ASSERT_EQ(thrower->pool.size(), 3u);
    // Two balls waited in the meantime, so the back of the queue is behind both of them.
    EXPECT_TRUE(thrower->pool.back().refersTo(first->gameObject()));
    pb::Rigidbody* rb = body(first);
    EXPECT_TRUE(rb->isKinematic());
    EXPECT_FALSE(rb->useGravity());
    EXPECT_TRUE(pb::nearlyEqual(rb->velocity(), pb::Vec3::zero()));
    EXPECT_EQ(thrower->level1Balls.size(), 2u) << "it stays owned";
}

TEST_F(BallBehaviourTest, AnObstacleShrinksTheBallAwayAndReturnsItAtItsScale) {
    tagged("Obstacle", {0, -3, 0});
    BallBehaviour* b = queuedBall(2);
    drop(b, {0, 0, 0});
    // The drop made the body dynamic, so its turning kinematic again marks the moment the obstacle
    // took the ball.
    ASSERT_TRUE(runUntil([&] { return body(b)->isKinematic(); }, 3));
    // Counts by name among the scene roots; each comparison adds 0 or 1.
    auto splashes = [this] {
        int n = 0;
        for (pb::GameObject* go : engine.roots(engine.activeScene())) n += go->name() == "Splash";
        return n;
    };
    EXPECT_EQ(splashes(), 1);
    pb::Vec3 stoppedAt = b->transform()->position();
    // The shrinking is seen under way at 0.1 s and finished by 0.3 s. The position must not change
    // meanwhile, since the ball was stopped.
    engine.runFor(0.1);
    EXPECT_TRUE(b->gameObject()->activeSelf()) << "still shrinking";
    EXPECT_LT(b->transform()->localScale().x, BallBehaviour::kScale);
    EXPECT_TRUE(pb::nearlyEqual(b->transform()->position(), stoppedAt));
    engine.runFor(0.2);
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_TRUE(thrower->pool.back().refersTo(b->gameObject()));
    // The scale must be restored before the ball waits again, or its next throw would start at the
    // shrunken size. The literal also pins the value of kScale.
    EXPECT_TRUE(pb::nearlyEqual(b->transform()->localScale(), pb::Vec3::one() * 0.35f));
    EXPECT_EQ(money->money, 0);
    engine.runFor(2);
    EXPECT_EQ(splashes(), 0) << "the splash lasts 2 s";
}

// The ball remembers which cloners have copied it. Three contacts on two cloners give two copies,
// yet each contact pays the level-4 worth of 64, hence 192 in all.
TEST_F(BallBehaviourTest, ACloneRopeCopiesABallOncePerRopeUntilItsReset) {
    pb::GameObject* cloner = rope({0, -30, 0}, true);
    pb::GameObject* otherCloner = rope({10, -30, 0}, true);
    BallBehaviour* b = queuedBall(4);
    drop(b, {0, 0, 0});
    engine.frame(kFrame);
    // Set after a frame so that the ball has started. The bounce turns (2, -3) into (8, 0), and
    // the copy must carry that velocity, not the one before the contact.
    b->rb.get()->setVelocity({2, -3, 0});
    b->OnCollisionEnter(hit(cloner, {0, -30, 0}));
    b->OnCollisionEnter(hit(cloner, {0, -30, 0}));
    ASSERT_EQ(copies().size(), 1u) << "the same cloner copies once";
    BallBehaviour* copy = copies()[0];
    EXPECT_FALSE(copy->gameObject()->activeSelf()) << "hidden at first";
    EXPECT_TRUE(pb::nearlyEqual(copy->gameObject()->getComponent<pb::Rigidbody>()->velocity(),
                                b->rb.get()->velocity()));
    b->OnCollisionEnter(hit(otherCloner, {10, -30, 0}));
    EXPECT_EQ(copies().size(), 2u) << "another cloner copies again";
    EXPECT_EQ(money->money, 3 * 64);

    auto* copyCollider = copy->gameObject()->getComponent<pb::Collider>();
    double madeAt = engine.time().time();
    ASSERT_TRUE(runUntil([&] { return copy->gameObject()->activeSelf(); }, 0.3));
    // The tiny allowance covers rounding in the summed frame times.
    EXPECT_GE(engine.time().time() - madeAt, 0.1 - 1e-9);
    // A copy passes two waits: it appears after 0.1 s and gets its collider 0.1 s later. The 0.15
    // s run below covers the second wait.
    EXPECT_FALSE(copyCollider->enabled()) << "solid only 0.1 s after it shows";
    EXPECT_EQ(copy->money, 1) << "a copy earns 1 whatever its level";
    engine.runFor(0.15);
    EXPECT_TRUE(copyCollider->enabled());

    // A copy is never copied.
    copy->OnCollisionEnter(hit(otherCloner, {10, -30, 0}));
    EXPECT_EQ(copies().size(), 2u);

    // After its reset the ball is copied on the same cloner again.
    b->BallReset();
    drop(b, {0, 0, 0});
    b->OnCollisionEnter(hit(cloner, {0, -30, 0}));
    // The two earlier copies were already visible at the reset and remain, so the new one makes
    // three.
    EXPECT_EQ(copies().size(), 3u);
}

TEST_F(BallBehaviourTest, CopiesEndAtTheFallTriggerAndAfterAnObstacle) {
    tagged("Obstacle", {20, -3, 0});
    BallBehaviour* falling = liveBall(1, {0, -9, 0}, true, true);
    BallBehaviour* striking = liveBall(1, {20, 0, 0}, true, true);
    // Both objects are expected to be destroyed during the run, so the raw pointers must not be
    // used after it.
    pb::Ref<pb::GameObject> fallingRef(falling->gameObject());
    pb::Ref<pb::GameObject> strikingRef(striking->gameObject());
    engine.runFor(2);
    EXPECT_FALSE(fallingRef.get()) << "a copy does not pile up below the board";
    EXPECT_FALSE(strikingRef.get()) << "nor where an obstacle stopped it";
    EXPECT_TRUE(thrower->pool.empty()) << "copies never join the queue";
}

TEST_F(BallBehaviourTest, ACopyStillHiddenWhenItsBallResetsIsRemoved) {
    pb::GameObject* cloner = rope({0, -30, 0}, true);
    BallBehaviour* b = queuedBall(1);
    drop(b, {0, 0, 0});
    engine.frame(kFrame);
    b->OnCollisionEnter(hit(cloner, {0, -30, 0}));
    ASSERT_EQ(copies().size(), 1u);
    // The wait that reveals a copy runs on the original ball. The reset ends it before 0.1 s has
    // passed, so the reset has to remove the hidden copy as well.
    b->BallReset();
    engine.frame(kFrame);
    EXPECT_TRUE(copies().empty()) << "its routine stopped with the ball: it would never show";
}

TEST_F(BallBehaviourTest, ABasketWithItsControllerShakesHoldsAndReleasesTheBall) {
    pb::GameObject* basket = tagged("Basket", {0, -5, 0}, true);
    auto* anim = basket->addComponent<pb::Animator>();
    anim->addState("Idle", 1, true);
    anim->addState("Shake", 0.5f, false);
    // The controller makes the difference from a plain basket: with it the ball is held during the
    // shake and then let go.
    basket->addComponent<BasketAnimController>()->myAnim = anim;
    BallBehaviour* b = queuedBall(2);
    drop(b, {0, -2, 0});
    auto* collider = b->gameObject()->getComponent<pb::Collider>();
    // The first payment marks the moment of entry. Level 2 is worth 4, and the basket pays three
    // times that.
    ASSERT_TRUE(runUntil([&] { return money->money > 0; }, 3));
    EXPECT_EQ(money->money, 12);
    EXPECT_TRUE(anim->isPlaying("Shake"));
    // While held, the ball neither moves nor collides, so it cannot enter the basket a second
    // time.
    EXPECT_TRUE(b->rb.get()->isKinematic());
    EXPECT_FALSE(collider->enabled());

    ASSERT_TRUE(runUntil([&] { return collider->enabled(); }, 0.3));
    // The release point is 1 below the basket's centre, outside the box whose lower edge is at
    // -5.5.
    EXPECT_TRUE(pb::nearlyEqual(b->transform()->position(), {0, -6, 0}, 1e-3f));
    EXPECT_FALSE(b->rb.get()->isKinematic());
    pb::Vec3 v = b->rb.get()->velocity();
    EXPECT_NEAR(v.x, 0, 1e-4);
    EXPECT_NEAR(v.y, -kForce, 1e-4) << "released straight down at force";
}

TEST_F(BallBehaviourTest, AShakeAlreadyPlayingRunsOn) {
    pb::GameObject* basket = engine.createObject("Basket");
    auto* anim = basket->addComponent<pb::Animator>();
    anim->addState("Idle", 1, true);
    anim->addState("Shake", 1, false);
    auto* controller = basket->addComponent<BasketAnimController>();
    controller->myAnim = anim;
    controller->ShakeAnim();
    engine.runFor(0.5);
    float halfWay = anim->normalizedTime();
    EXPECT_GT(halfWay, 0.3f);
    // A second call during the shake must not restart it. A restart would put the animation time
    // near 0, below the value noted at half way.
    controller->ShakeAnim();
    engine.frame(kFrame);
    EXPECT_EQ(anim->currentState(), "Shake");
    EXPECT_GT(anim->normalizedTime(), halfWay);
}

// The worth comes from the level passed in, not from the ball's own level 1, multiplied by the
// factor and kept as a whole number. Level 3 at 2.5 gives 16 * 2.5 = 40; level 4 at 0.3 gives
// 19.2, kept as 19. Level 0 counts like level 1, so 2.5 becomes 2, and a negative factor gives 0.
TEST_F(BallBehaviourTest, RainbowBallsEarnByTheHighestLevelAndEndOnTime) {
    struct Case {
        int intentedLevel;
        float factor;
        int money;
    };
    for (Case c : {Case{3, 2.5f, 40}, Case{0, 2.5f, 2}, Case{1, 1, 1}, Case{10, 1, 262144},
                   Case{4, 0.3f, 19}, Case{4, -1, 0}}) {
        SCOPED_TRACE("level " + std::to_string(c.intentedLevel) + " factor " +
                     std::to_string(c.factor));
        BallBehaviour* b = queuedBall(1);
        b->isRainbow = true;
        // The last argument is the lifetime in seconds, counted from this call.
        b->MakeMeRainbow(c.intentedLevel, c.factor, 5);
        EXPECT_EQ(b->money, c.money);
        EXPECT_TRUE(b->gameObject()->getComponent<RainbowTextureMovement>());
        drop(b, {0, 30, 0});
        // The ball was inactive in the queue, so this is the frame in which it starts. Its start
        // must not replace the rainbow worth with that of level 1.
        engine.frame(kFrame);
        EXPECT_EQ(b->money, c.money) << "its first frame keeps the rainbow worth";
        EXPECT_EQ(b->gameObject()->getComponent<pb::MeshRenderer>()->material()->name, "Rainbow");
        b->BallReset();
    }
    // Every rainbow ball ends 5 s after it was made, queued or not.
    engine.runFor(4.8);
    // The loop ran six frames, 0.1 s in all, so the oldest ball is now 4.9 s old and all six still
    // wait.
    EXPECT_EQ(thrower->pool.size(), 6u);
    // Now the youngest ball is a little over 5 s old, so even that one has ended.
    engine.runFor(0.3);
    EXPECT_TRUE(thrower->pool.empty()) << "taken out of the queue";
    engine.runFor(0.6);
    for (pb::GameObject* go : engine.roots(engine.activeScene()))
        EXPECT_FALSE(go->getComponent<BallBehaviour>()) << "destroyed after shrinking";
}

TEST_F(BallBehaviourTest, ARainbowBallShowsTheTripleColourOnRopes) {
    pb::GameObject* struck = rope({0, -30, 0});
    BallBehaviour* rainbow = queuedBall(1);
    rainbow->isRainbow = true;
    // Level 2 at factor 1 is worth 4. The 30 s lifetime keeps the ball from ending during the
    // test.
    rainbow->MakeMeRainbow(2, 1, 30);
    drop(rainbow, {0, 0, 0});
    BallBehaviour* plain = liveBall(1, {5, 0, 0});
    engine.frame(kFrame);
    const pb::Color triple = indicator->getComponent<EarnIndicator>()->color3X;

    rainbow->OnCollisionEnter(hit(struck, {0, -30, 0}));
    // The colour is read a frame after the contact, when the new indicator has run.
    engine.frame(kFrame);
    EXPECT_EQ(indicators().back()->value, 4);
    EXPECT_EQ(indicators().back()->myTMP.get()->color().r, triple.r);
    EXPECT_EQ(indicators().back()->myTMP.get()->color().g, triple.g);

    plain->OnCollisionEnter(hit(struck, {0, -30, 0}));
    engine.frame(kFrame);
    EXPECT_NE(indicators().back()->myTMP.get()->color().g, triple.g);
}

TEST_F(BallBehaviourTest, TheGlowFollowsItsBallAndDiesWithIt) {
    // The option is read when a ball is made, so it must be set before queuedBall.
    thrower->glowBall = true;
    BallBehaviour* b = queuedBall(1);
    pb::Ref<pb::GameObject> glow(b->transform()->child(0)->gameObject());
    EXPECT_TRUE(glow.get()->activeSelf()) << "the thrower's glow option lights new balls";
    drop(b, {2, 3, 0});
    // Keeps the ball exactly where the test puts it, so the glow's position can be compared.
    body(b)->setUseGravity(false);
    engine.frame(kFrame);
    EXPECT_EQ(glow.get()->transform()->parent(), nullptr) << "detached from the ball";
    b->transform()->setPosition({4, 1, 0});
    engine.frame(kFrame);
    // The glow takes the ball's x and y and stands 0.175 behind in z, half the ball's scale of
    // 0.35.
    EXPECT_TRUE(pb::nearlyEqual(glow.get()->transform()->position(), {4, 1, 0.175f}, 1e-3f));
    pb::Vec3 glowScale = glow.get()->transform()->lossyScale();
    b->transform()->setLocalScale(pb::Vec3::one() * 0.1f);
    engine.frame(kFrame);
    EXPECT_TRUE(pb::nearlyEqual(glow.get()->transform()->lossyScale(), glowScale))
        << "not scaled with the ball";

    pb::Destroy(b->gameObject());
    // The ball goes at the end of this frame. The glow is no longer its child, so it must notice
    // the loss itself, one frame later.
    engine.frame(kFrame);
    ASSERT_TRUE(glow.get());
    engine.frame(kFrame);
    EXPECT_FALSE(glow.get()) << "gone in the frame after its ball";
}

TEST_F(BallBehaviourTest, KeyGLightsTheGlowOfEveryActiveBall) {
    BallBehaviour* first = liveBall(1, {0, 30, 0});
    BallBehaviour* second = liveBall(2, {5, 30, 0});
    BallBehaviour* queued = queuedBall(1);
    // The glows are noted before the key is pressed, because a lit glow leaves its ball and
    // child(0) would no longer find it.
    pb::Ref<pb::GameObject> glows[3] = {first->transform()->child(0)->gameObject(),
                                        second->transform()->child(0)->gameObject(),
                                        queued->transform()->child(0)->gameObject()};
    engine.input().keyDown(pb::Key::G);
    engine.frame(kFrame);
    EXPECT_TRUE(glows[0].get()->activeSelf());
    EXPECT_TRUE(glows[1].get()->activeSelf());
    EXPECT_FALSE(glows[2].get()->activeSelf()) << "a queued ball does not run";
}

TEST_F(BallBehaviourTest, TheRainbowTextureScrollsWithGameTime) {
    auto shared = pb::Material::make("Rainbow", pb::Color::white(), "rainbow");
    pb::GameObject* scrolling = engine.createObject("Scrolling");
    scrolling->addComponent<pb::MeshRenderer>()->setSharedMaterial(shared);
    auto* mover = scrolling->addComponent<RainbowTextureMovement>();
    engine.createObject("Other")->addComponent<pb::MeshRenderer>()->setSharedMaterial(shared);
    // The fixture has already used a frame, so the run is shortened to end at 10 s of game time.
    // An offset of 2 there means 0.2 per second.
    engine.runFor(10 - engine.time().time());
    ASSERT_TRUE(mover->myMaterial);
    EXPECT_NEAR(mover->myMaterial->mainTextureOffset.x, 2, 0.01);
    EXPECT_EQ(mover->myMaterial->mainTextureOffset.y, 0);
    // Another object uses the same material, so scrolling the shared one would move that object's
    // texture too.
    EXPECT_EQ(shared->mainTextureOffset.x, 0) << "the object's own copy scrolls";
}

TEST_F(BallBehaviourTest, APortalLaunchesAtForce) {
    BallBehaviour* b = liveBall(1, {0, 30, 0});
    // The direction is multiplied by the force: (0, 1, 0) becomes (0, 8, 0).
    b->PortalForce({0, 1, 0});
    EXPECT_TRUE(pb::nearlyEqual(b->rb.get()->velocity(), {0, kForce, 0}));
}

}  // namespace
