// The planar physics of the runtime: bodies, colliders from 3D footprints, triggers, events
// delivered after the step, layers and ray casts. Everything runs in a headless engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pb/core/Engine.h"
#include "pb/core/GameObject.h"
#include "pb/core/Log.h"
#include "pb/core/Transform.h"
#include "pb/physics/Collider.h"
#include "pb/physics/Physics.h"
#include "pb/physics/Rigidbody.h"
#include "pb/render/Camera.h"

namespace pb {
namespace {

// Builds small scenes in a headless engine, runs them for a set number of frames and compares what
// happened with numbers worked out from the scene. The fixture makes the objects and hands its log
// vectors to the recorders; the physics then calls the recorders during a frame, and the test
// reads their lists afterwards. Frames last 1/60 s while the bounds below reckon with steps of
// 0.02 s, so a frame may hold no step at all, and checks allow two or more frames where one step
// must have run. A recorder must be attached before the frames whose events it should see.
constexpr double kFrame = 1.0 / 60.0;

// What one object saw of the physics, in order. The shared log (owned by the test) gets one
// line per event from every recorder, so the order across objects can be checked too.
struct SeenCollision {
    Ref<Collider> other;
    // Empty when the other collider stands on an object without a Rigidbody, as the ground in
    // DropHeight does.
    Ref<Rigidbody> otherBody;
    // A copy of the points, so a test can still read them after the handler has returned.
    std::vector<ContactPoint> contacts;
    Vec3 relativeVelocity;
    Vec3 ownVelocity;  // this object's velocity when the event arrived
};

// Turns the physics callbacks into data a test can read later. It works on an object with or
// without a Rigidbody; without one the recorded own velocity is zero and velocityOnFirstCollision
// has no effect.
class Recorder : public Behaviour<Recorder> {
public:
    std::vector<std::string>* log = nullptr;
    // Runs parallel to log, one number per line. When it is set, step must be set too, because
    // note() reads through it.
    std::vector<int>* logSteps = nullptr;  // the step of each line
    const int* step = nullptr;
    std::vector<SeenCollision> collisions;
    // Held as Ref rather than as raw pointers because entries stay here while the removal tests
    // destroy the ball or the trigger they name.
    std::vector<Ref<Collider>> enters, exits;
    // Set by a test: the velocity this object gets when its first collision arrives.
    std::optional<Vec3> velocityOnFirstCollision;

    void OnCollisionEnter(const Collision& c) override {
        Rigidbody* own = gameObject()->getComponent<Rigidbody>();
        // The velocity is read before the override below is applied, so the record shows what the
        // solver left and not what the test then sets.
        collisions.push_back({c.collider, c.rigidbody, c.contacts, c.relativeVelocity,
                              own ? own->velocity() : Vec3{}});
        note("collide", c.collider.get());
        // The entry has already been added, so a size of 1 means this is the first collision;
        // later ones leave the velocity alone.
        if (own && velocityOnFirstCollision && collisions.size() == 1)
            own->setVelocity(*velocityOnFirstCollision);
    }
    void OnTriggerEnter(Collider& other) override {
        enters.emplace_back(&other);
        note("enter", &other);
    }
    void OnTriggerExit(Collider& other) override {
        exits.emplace_back(&other);
        note("exit", &other);
    }

private:
    // Writes the receiver first: "ball enter A" means that the ball's recorder was told about A.
    // Both sides of a pair normally write a line, so one meeting gives two lines in the shared
    // log.
    void note(const char* what, Collider* other) {
        if (log)
            log->push_back(gameObject()->name() + " " + what + " " + other->gameObject()->name());
        // The number comes from a StepCounter in the scene. In a test without one the counter
        // stays 0, and so do all the step numbers.
        if (logSteps) logSteps->push_back(*step);
    }
};

// Counts the fixed steps: FixedUpdate runs at the start of each.
class StepCounter : public Behaviour<StepCounter> {
public:
    int* steps = nullptr;
    // Since the count goes up at the start of a step, events sent later in that step carry its
    // number. The pointer must be set before the first frame runs.
    void FixedUpdate() override { ++*steps; }
};

// Moves its object into another place the first time it enters a trigger.
class TeleportOnEnter : public Behaviour<TeleportOnEnter> {
public:
    Vec3 destination;
    bool done = false;
    void OnTriggerEnter(Collider&) override {
        // Arriving at the destination may enter another trigger and call this again; the flag
        // makes that second call leave the transform alone.
        if (done) return;
        done = true;
        // The move is made from inside the event handler, so the physics learns of the new place
        // only after this step's overlaps were found.
        transform()->setPosition(destination);
    }
};

// googletest builds a new fixture for each test, so every test, and every parameter of one, starts
// with its own engine, an empty log and a step count of 0.
class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        // Drops log lines while a test runs. The body runs after the members are built, so this
        // takes hold once the engine exists.
        log::setSink([](log::Level, std::string_view) {});
    }
    // The sink is set through a free function and not through the engine, so it would outlast the
    // fixture if it were not cleared here.
    ~PhysicsTest() override { log::setSink({}); }

    Physics& physics() { return engine.physics(); }

    // Makes a dynamic ball with gravity on. With the default radius its centre rests 0.5 above
    // whatever holds it, the offset many of the expected heights below are built from.
    GameObject* ball(const std::string& name, Vec3 position, float radius = 0.5f) {
        GameObject* go = engine.createObject(name);
        go->transform()->setPosition(position);
        go->addComponent<Rigidbody>();
        go->addComponent<SphereCollider>()->setRadius(radius);
        return go;
    }
    // A ball that ignores gravity.
    GameObject* floatingBall(const std::string& name, Vec3 position, float radius = 0.5f) {
        GameObject* go = ball(name, position, radius);
        go->getComponent<Rigidbody>()->setUseGravity(false);
        return go;
    }
    // Makes a box without a Rigidbody, so it stays where its transform puts it. The collider keeps
    // its default size and the scale gives the full extents: scale y 1 at y 0 puts the top at 0.5.
    GameObject* box(const std::string& name, Vec3 position, Vec3 scale) {
        GameObject* go = engine.createObject(name);
        go->transform()->setPosition(position);
        go->transform()->setLocalScale(scale);
        go->addComponent<BoxCollider>();
        return go;
    }
    // Makes a round obstacle without a Rigidbody. Rays and moving bodies meet it, but triggers do
    // not report it.
    GameObject* pin(const std::string& name, Vec3 position, float radius = 0.3f) {
        GameObject* go = engine.createObject(name);
        go->transform()->setPosition(position);
        go->addComponent<SphereCollider>()->setRadius(radius);
        return go;
    }
    GameObject* triggerBox(const std::string& name, Vec3 position, Vec3 scale) {
        GameObject* go = box(name, position, scale);
        go->getComponent<BoxCollider>()->setTrigger(true);
        return go;
    }
    // Hooks a recorder to the fixture's shared log, so lines from several objects stand in the
    // order in which they were sent. The object owns the recorder; the returned pointer is good
    // only while the object lives.
    Recorder* record(GameObject* go) {
        Recorder* r = go->addComponent<Recorder>();
        r->log = &events;
        r->logSteps = &eventSteps;
        r->step = &steps;
        return r;
    }
    // Frames until `done` holds (at most `maxFrames`); whether it came to hold.
    template <typename F>
    bool runUntil(F&& done, int maxFrames = 600) {
        // The condition is tested before each frame and once more after the last. If it already
        // holds no frame is run, and the default limit of 600 frames is 10 s of game time.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            engine.frame(kFrame);
        }
        return done();
    }
    // Only x and y of the point are used: the ray always starts at z -10 and runs towards +z. A
    // collider at z 0 is therefore hit at distance 10 and one at z 1 at distance 11.
    static Ray intoBoard(Vec3 at) { return Ray{{at.x, at.y, -10}, {0, 0, 1}}; }

    Engine engine;
    std::vector<std::string> events;
    std::vector<int> eventSteps;
    int steps = 0;
};

// Returns v.size() when the string is missing, so callers must check the result against the size
// before they compare positions.
size_t indexOf(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<size_t>(std::find(v.begin(), v.end(), s) - v.begin());
}

// --- collision events ------------------------------------------------------------------------

// A parameter name for a number of units or degrees: 2.35 reads "2_35", -20 "Minus20".
std::string numberName(float v) {
    std::ostringstream out;
    // The sign is taken off here and spelled out below, because googletest allows only letters,
    // digits and underscores in parameter names.
    out << std::fabs(v);
    std::string text = out.str();
    for (char& c : text)
        if (c == '.') c = '_';
    return (v < 0 ? "Minus" : "") + text;
}

// The parameter is the gap between the underside of the ball and the top of the box.
class DropHeight : public PhysicsTest, public ::testing::WithParamInterface<float> {};

// Whatever the height (the contact starting in the regular step or in a continuous sub-step),
// the handler sees the velocity the solver left: a bounce off a fully bouncy box goes up.
TEST_P(DropHeight, CollisionEnterSeesThePostContactVelocity) {
    GameObject* ground = box("ground", {0, 0, 0}, {10, 1, 1});
    ground->getComponent<BoxCollider>()->setBounciness(1);
    Recorder* groundSeen = record(ground);
    // Half the box, the ball's radius and then the gap: for 2.35 the centre starts at y 3.35.
    GameObject* b = ball("ball", {0, 0.5f + 0.5f + GetParam(), 0});
    Recorder* seen = record(b);

    ASSERT_TRUE(runUntil([&] { return !seen->collisions.empty(); }));
    const SeenCollision& c = seen->collisions.front();
    EXPECT_TRUE(c.other.refersTo(ground->getComponent<BoxCollider>()));
    EXPECT_FALSE(c.otherBody);
    // The shortest drop, 0.3, lands at about sqrt(2 * 9.81 * 0.3) = 2.4, so a full bounce clears
    // 1.0 at every height, while a velocity read before the solver ran would be negative.
    EXPECT_GT(c.ownVelocity.y, 1.0f) << "the handler saw the ball still falling";
    // Relative velocity is the other side's minus this one's, taken after the bounce. The box
    // stands still, which leaves just the ball's own velocity negated.
    EXPECT_TRUE(nearlyEqual(c.relativeVelocity, -c.ownVelocity, 1e-4f));
    ASSERT_FALSE(c.contacts.empty());
    for (const ContactPoint& p : c.contacts) {
        EXPECT_NEAR(p.point.y, 0.5f, 0.03f) << "contact off the box top";
        EXPECT_NEAR(p.point.x, 0.0f, 0.05f);
        EXPECT_TRUE(nearlyEqual(p.normal, {0, 1, 0}, 1e-3f))
            << "normal points from the box to the ball";
    }
    // The box hears of the same contact, with the ball's body and the opposite normal.
    ASSERT_EQ(groundSeen->collisions.size(), 1u);
    const SeenCollision& g = groundSeen->collisions.front();
    EXPECT_TRUE(g.other.refersTo(b->getComponent<SphereCollider>()));
    EXPECT_TRUE(g.otherBody.refersTo(b->getComponent<Rigidbody>()));
    ASSERT_FALSE(g.contacts.empty());
    EXPECT_TRUE(nearlyEqual(g.contacts.front().normal, {0, -1, 0}, 1e-3f));
    // And after the event the ball rises.
    float y = b->transform()->position().y;
    engine.frames(6);
    EXPECT_GT(b->transform()->position().y, y);
}

INSTANTIATE_TEST_SUITE_P(Physics, DropHeight,
                         ::testing::Values(0.3f, 0.9f, 1.7f, 2.35f, 3.0f, 5.1f, 8.0f),
                         [](const auto& info) { return "From" + numberName(info.param); });

TEST_F(PhysicsTest, VelocitySetInCollisionHandlerTakesEffectInTheFollowingSteps) {
    box("ground", {0, 0, 0}, {40, 1, 1});
    GameObject* b = ball("ball", {0, 2, 0});
    Recorder* seen = record(b);
    // Replaces the whole velocity, so the downward part is cleared along with the sideways push.
    seen->velocityOnFirstCollision = Vec3{5, 0, 0};

    ASSERT_TRUE(runUntil([&] { return !seen->collisions.empty(); }));
    auto* rb = b->getComponent<Rigidbody>();
    // This is read after the frame has ended, so it also shows that nothing later in the frame
    // wrote over the handler's value.
    EXPECT_NEAR(rb->velocity().x, 5.0f, 1e-4f);
    float x0 = b->transform()->position().x;
    engine.frames(30);  // 0.5 s
    EXPECT_GT(rb->velocity().x, 3.0f);
    // Without friction 0.5 s at 5 would cover 2.5; the lower bound leaves room for the ground to
    // slow the ball.
    EXPECT_GT(b->transform()->position().x - x0, 1.5f);
    EXPECT_NEAR(b->transform()->position().y, 1.0f, 0.05f) << "still on the ground";
}

TEST_F(PhysicsTest, ABallRestingOnTheGroundCollidesOnce) {
    box("ground", {0, 0, 0}, {10, 1, 1});
    Recorder* seen = record(ball("ball", {0, 1.5f, 0}));
    // Three seconds cover the fall of 0.5 and a long rest. A contact that was dropped and made
    // again while the ball lies still would show up as a second collision.
    engine.frames(180);
    EXPECT_EQ(seen->collisions.size(), 1u);
}

// --- trigger events ----------------------------------------------------------------------------

TEST_F(PhysicsTest, WithinAStepTriggerEntersComeBeforeExits) {
    // Both zones reach 1 to each side, at x 0 and x 10, so the ball can never be in both. The jump
    // makes leaving A and entering B fall into the same step.
    GameObject* a = triggerBox("A", {0, 0, 0}, {2, 2, 1});
    GameObject* bTrig = triggerBox("B", {10, 0, 0}, {2, 2, 1});
    record(a);
    record(bTrig);
    GameObject* b = floatingBall("ball", {0, 0, 0}, 0.3f);
    record(b);
    b->addComponent<TeleportOnEnter>()->destination = {10, 0, 0};
    engine.createObject("clock")->addComponent<StepCounter>()->steps = &steps;

    ASSERT_TRUE(runUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"A enter ball", "ball enter A"}));
    // Both enter lines come from the step in which the ball was moved, so the last one gives its
    // number.
    const int teleportStep = eventSteps.back();
    events.clear();
    eventSteps.clear();
    // Three frames are 0.05 s, enough for at least two steps of 0.02 s. The four lines expected
    // are enter and exit, each told to the ball and to a zone.
    ASSERT_TRUE(runUntil([&] { return events.size() >= 4; }, 3));
    EXPECT_EQ(events.size(), 4u);
    // All four in the very next step.
    EXPECT_EQ(eventSteps, std::vector<int>(4, teleportStep + 1));
    // Taking the later of the two enters and the earlier of the two exits makes one comparison
    // cover all four orderings. Sides may be told in any order as long as both enters come first.
    size_t lastEnter = std::max(indexOf(events, "B enter ball"), indexOf(events, "ball enter B"));
    size_t firstExit = std::min(indexOf(events, "A exit ball"), indexOf(events, "ball exit A"));
    // A missing line has the index events.size(). Checking the larger index of each pair proves
    // both lines are there before the order is compared.
    ASSERT_LT(lastEnter, events.size());
    ASSERT_LT(std::max(indexOf(events, "A exit ball"), indexOf(events, "ball exit A")),
              events.size());
    EXPECT_LT(lastEnter, firstExit) << ::testing::PrintToString(events);
}

// A ball gliding by tween is kinematic and moves only by its transform; the fall trigger it
// glides through has no body of its own.
TEST_F(PhysicsTest, KinematicBodyMovedByItsTransformEntersAndLeavesATrigger) {
    GameObject* fall = triggerBox("fall", {5, 0, 0}, {1, 1, 1});
    Recorder* fallSeen = record(fall);
    GameObject* b = ball("ball", {0, 0, 0}, 0.25f);
    auto* rb = b->getComponent<Rigidbody>();
    // With the ball kinematic and the zone without a body, neither side is dynamic, yet the
    // overlap still has to be reported.
    rb->setKinematic(true);
    rb->setUseGravity(false);
    Recorder* ballSeen = record(b);

    for (int i = 0; i <= 100; ++i) {
        // Moves 0.1 a frame from x 0 to 10. The zone spans 4.5 to 5.5 and the radius is 0.25, so
        // they overlap from about 4.25 to 5.75, and frame 50 is in the middle.
        b->transform()->setPosition({0.1f * static_cast<float>(i), 0, 0});
        engine.frame(kFrame);
        if (i == 50) {  // at x = 5, well inside
            ASSERT_EQ(fallSeen->enters.size(), 1u);
            EXPECT_TRUE(fallSeen->enters[0].refersTo(b->getComponent<SphereCollider>()));
            ASSERT_EQ(ballSeen->enters.size(), 1u);
            EXPECT_TRUE(ballSeen->enters[0].refersTo(fall->getComponent<BoxCollider>()));
            EXPECT_TRUE(fallSeen->exits.empty());
        }
    }
    ASSERT_EQ(fallSeen->exits.size(), 1u);
    EXPECT_TRUE(fallSeen->exits[0].refersTo(b->getComponent<SphereCollider>()));
    ASSERT_EQ(ballSeen->exits.size(), 1u);
    EXPECT_EQ(fallSeen->enters.size(), 1u);
    EXPECT_EQ(ballSeen->enters.size(), 1u);
    EXPECT_TRUE(nearlyEqual(b->transform()->position(), {10, 0, 0}))
        << "physics moved a kinematic body";
}

// A trigger without a body of its own that the game moves onto a ball holding still (a
// floating one or a kinematic one) and away again reports it entering and leaving once each.
class TriggerMovedOntoABall : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TriggerMovedOntoABall, EntersAndLeavesOnce) {
    GameObject* zone = triggerBox("zone", {6, 0, 0}, {1, 1, 1});
    Recorder* zoneSeen = record(zone);
    GameObject* b = floatingBall("ball", {0, 0, 0}, 0.25f);
    b->getComponent<Rigidbody>()->setKinematic(GetParam());
    // Lets the physics take in both objects at their first places, so that the later move is a
    // change to a known collider and not its creation.
    engine.frames(10);
    ASSERT_TRUE(zoneSeen->enters.empty());
    // The zone now spans x -0.3 to 0.7 and covers the ball at 0. The ball itself is never touched,
    // so the enter must come from noticing that a collider without a body has moved.
    zone->transform()->setPosition({0.2f, 0, 0});
    engine.frames(10);
    ASSERT_EQ(zoneSeen->enters.size(), 1u);
    EXPECT_TRUE(zoneSeen->enters[0].refersTo(b->getComponent<SphereCollider>()));
    EXPECT_TRUE(zoneSeen->exits.empty());
    zone->transform()->setPosition({-6, 0, 0});
    engine.frames(10);
    EXPECT_EQ(zoneSeen->exits.size(), 1u);
    EXPECT_EQ(zoneSeen->enters.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Physics, TriggerMovedOntoABall, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Kinematic" : "Floating"; });

TEST_F(PhysicsTest, TriggersDoNotReportCollidersWithoutABody) {
    Recorder* zone = record(triggerBox("zone", {0, 0, 0}, {4, 4, 1}));
    Recorder* wall = record(box("wall", {0, 0, 0}, {1, 1, 1}));
    GameObject* p = pin("pin", {6, 0, 0});
    Recorder* pinSeen = record(p);
    engine.frames(10);
    // Here the pin overlaps both the zone and the wall, whose corner is at 0.5, 0.5. None of the
    // three has a Rigidbody, so not one line may be logged.
    p->transform()->setPosition({0.5f, 0.5f, 0});  // a pin moved into the zone
    engine.frames(10);
    p->transform()->setPosition({6, 0, 0});
    engine.frames(10);
    EXPECT_TRUE(events.empty()) << ::testing::PrintToString(events);
    EXPECT_TRUE(zone->enters.empty() && wall->enters.empty() && pinSeen->enters.empty());
    EXPECT_TRUE(wall->collisions.empty() && pinSeen->collisions.empty());

    // A body in the same place is reported.
    floatingBall("ball", {1, 1, 0}, 0.2f);
    // The ball at 1, 1 with radius 0.2 lies in the zone but clear of the wall, which ends at 0.5.
    // It shows the silence above was due to the missing body and not to a dead trigger.
    engine.frames(3);
    EXPECT_EQ(zone->enters.size(), 1u);
}

struct RemovalCase {
    const char* name;
    // A plain function pointer, so the cases can be written only as lambdas that capture nothing;
    // they get the objects as arguments.
    void (*remove)(GameObject* ball, GameObject* basket);
};

// Each parameter is one way for the ball or the basket to drop out while they overlap: switched
// off or destroyed, as a whole object, as a collider alone or through a parent.
class RemovalInsideTrigger : public PhysicsTest,
                             public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalInsideTrigger, SendsNoExit) {
    GameObject* basket = triggerBox("basket", {0, 0, 0}, {3, 3, 1});
    Recorder* basketSeen = record(basket);
    GameObject* b = floatingBall("ball", {0, 0, 0}, 0.3f);
    Recorder* ballSeen = record(b);
    engine.frames(3);
    ASSERT_EQ(basketSeen->enters.size(), 1u);
    ASSERT_EQ(ballSeen->enters.size(), 1u);

    GetParam().remove(b, basket);
    engine.frames(20);
    // Checks the fixture's log and not the recorders, since some cases destroy the object a
    // recorder sits on. The two enter lines from before the removal must still be the whole log,
    // so neither side heard an exit.
    EXPECT_EQ(events, (std::vector<std::string>{"basket enter ball", "ball enter basket"}));
}

INSTANTIATE_TEST_SUITE_P(
    Physics, RemovalInsideTrigger,
    ::testing::Values(
        RemovalCase{"DeactivateBall", [](GameObject* b, GameObject*) { b->setActive(false); }},
        RemovalCase{"DestroyBall", [](GameObject* b, GameObject*) { engine().destroy(b); }},
        RemovalCase{"DeactivateBasket", [](GameObject*, GameObject* t) { t->setActive(false); }},
        RemovalCase{"DestroyBasket", [](GameObject*, GameObject* t) { engine().destroy(t); }},
        RemovalCase{"DisableBallCollider",
                    [](GameObject* b, GameObject*) {
                        // Only the collider is switched off; the ball's object, its body and its
                        // recorder stay active and could still be told of an exit.
                        b->getComponent<SphereCollider>()->setEnabled(false);
                    }},
        RemovalCase{
            "DestroyBasketCollider",
            [](GameObject*, GameObject* t) { engine().destroy(t->getComponent<BoxCollider>()); }},
        RemovalCase{"DeactivateBallsParent",
                    [](GameObject* b, GameObject*) {
                        // The holder is made after the overlap began, and the ball's own active
                        // flag is never changed: it goes inactive only through its new parent. The
                        // free function engine() is used because the fixture's member is out of
                        // reach here.
                        GameObject* holder = engine().createObject("holder");
                        b->transform()->setParent(holder->transform());
                        holder->setActive(false);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// A ball that grows or shrinks inside the basket, or a basket retuned while the ball is in it,
// is still the same stay: no second enter, no exit.
TEST_F(PhysicsTest, ReshapingInsideATriggerIsOneStay) {
    GameObject* basket = triggerBox("basket", {0, 0, 0}, {3, 3, 1});
    record(basket);
    GameObject* b = floatingBall("ball", {0, 0, 0}, 0.3f);
    record(b);
    engine.frames(3);
    ASSERT_EQ(events.size(), 2u);
    for (int i = 1; i <= 30; ++i) {
        // The scale climbs from 1.02 to 1.6, taking the radius from 0.3 to 0.48, well within the
        // basket's half width of 1.5. The size changes every frame, so each rebuild of the shape
        // must keep the overlap alive.
        b->transform()->setLocalScale(Vec3::one() * (1.0f + 0.02f * static_cast<float>(i)));
        engine.frame(kFrame);
    }
    basket->transform()->setLocalScale({3.5f, 3.5f, 1});
    engine.frames(3);
    EXPECT_EQ(events.size(), 2u) << ::testing::PrintToString(events);
}

// A ball gliding in by tween and released inside the fall trigger stays in it.
TEST_F(PhysicsTest, TurningKinematicOrBackInsideATriggerIsOneStay) {
    record(triggerBox("fall", {0, 0, 0}, {4, 4, 1}));
    GameObject* b = floatingBall("ball", {0, 0, 0}, 0.3f);
    record(b);
    auto* rb = b->getComponent<Rigidbody>();
    rb->setKinematic(true);
    engine.frames(3);
    ASSERT_EQ(events.size(), 2u) << ::testing::PrintToString(events);
    // With gravity off and no velocity the ball stays put when it turns dynamic, so any new line
    // could come only from the change of kind.
    rb->setKinematic(false);
    engine.frames(3);
    rb->setKinematic(true);
    engine.frames(3);
    EXPECT_EQ(events.size(), 2u) << ::testing::PrintToString(events);
    // Leaving still counts.
    b->transform()->setPosition({10, 0, 0});
    engine.frames(2);
    // Two enters and two exits. The exits also prove that the stay was still being tracked after
    // the changes of kind, and had not just gone silent.
    EXPECT_EQ(events.size(), 4u) << ::testing::PrintToString(events);
}

// A trigger reshaped so that the ball is no longer in it reports the ball leaving.
TEST_F(PhysicsTest, TriggerShrunkAwayFromABallReportsTheExit) {
    GameObject* zone = triggerBox("zone", {0, 0, 0}, {4, 4, 1});
    record(zone);
    record(floatingBall("ball", {1.5f, 0, 0}, 0.3f));
    engine.frames(2);
    ASSERT_EQ(events.size(), 2u);
    // The zone's half width goes from 2 to 0.5 while the ball's nearest point stays at x 1.2.
    // Nothing moves, so the exit must come from the reshaping alone.
    zone->transform()->setLocalScale({1, 1, 1});
    engine.frames(2);
    EXPECT_EQ(events, (std::vector<std::string>{"zone enter ball", "ball enter zone",
                                                "zone exit ball", "ball exit zone"}));
}

// A ring trigger is crossed on its band, which touches the ball with more than one edge.
TEST_F(PhysicsTest, BallCrossingARingTriggerEntersAndLeavesOnce) {
    GameObject* ring = engine.createObject("ring");
    auto* rc = ring->addComponent<RingCollider>();
    rc->setRadius(3);
    // Each of the 64 edges is about 0.29 long and the ball is 0.8 across, so it touches several
    // edges at a time. These must count as one overlap with the ring, not one per edge.
    rc->setSegments(64);
    rc->setTrigger(true);
    record(ring);
    GameObject* b = floatingBall("ball", {0, 1.5f, 0}, 0.4f);
    record(b);
    // Across a vertex of the ring, where two edges meet.
    b->getComponent<Rigidbody>()->setVelocity({0, 3, 0});
    // Fifty frames at speed 3 carry the ball 2.5 up, from 1.5 to 4.0. It touches the band at about
    // 2.6 and is clear of it at about 3.4.
    engine.frames(50);
    EXPECT_EQ(events, (std::vector<std::string>{"ring enter ball", "ball enter ring",
                                                "ring exit ball", "ball exit ring"}));
}

// --- kinematic bodies, velocities and impulses ---------------------------------------------------

TEST_F(PhysicsTest, KinematicBodyStopsIgnoresVelocityAndRestartsFromRest) {
    GameObject* b = ball("ball", {0, 10, 0});
    auto* rb = b->getComponent<Rigidbody>();
    engine.frames(30);
    ASSERT_LT(rb->velocity().y, -3.0f);

    // After 0.5 s of falling the speed is near 4.9. Turning kinematic must clear it, or it would
    // come back when the body is made dynamic again below.
    rb->setKinematic(true);
    EXPECT_TRUE(nearlyEqual(rb->velocity(), Vec3::zero()));
    Vec3 held = b->transform()->position();
    engine.frames(30);
    EXPECT_TRUE(nearlyEqual(b->transform()->position(), held)) << "a kinematic body kept falling";

    // Velocity and impulse given to a kinematic body are dropped, not stored for later: the check
    // after setKinematic(false) would reveal a kept 3 sideways or 5 upwards.
    rb->setVelocity({3, 0, 0});
    EXPECT_TRUE(nearlyEqual(rb->velocity(), Vec3::zero()));
    rb->addImpulse({0, 5, 0});
    EXPECT_TRUE(nearlyEqual(rb->velocity(), Vec3::zero()));
    engine.frames(30);
    EXPECT_TRUE(nearlyEqual(b->transform()->position(), held));

    rb->setKinematic(false);
    EXPECT_TRUE(nearlyEqual(rb->velocity(), Vec3::zero())) << "dynamic again, but not from rest";
    engine.frames(3);  // two or three steps of gravity, nothing sideways
    EXPECT_LT(rb->velocity().y, 0.0f);
    // Three frames are 0.05 s, which holds two or three steps of 0.02 s. Three steps of gravity
    // from rest give at most 3 * 9.81 * 0.02 = 0.59, far below the speed the ball had before it
    // was stopped.
    EXPECT_GT(rb->velocity().y, -3 * 9.81f * 0.02f - 1e-3f);
    EXPECT_NEAR(rb->velocity().x, 0.0f, 1e-5f);
    EXPECT_NEAR(b->transform()->position().x, held.x, 1e-5f);
}

struct ImpulseCase {
    // With 0 the test never calls setMass and expects the body to report a mass of 1.
    float mass;  // 0: the default
    Vec3 impulse;
    bool afterFirstStep;
};

class Impulse : public PhysicsTest, public ::testing::WithParamInterface<ImpulseCase> {};

TEST_P(Impulse, ChangesVelocityByImpulseOverMass) {
    const ImpulseCase& ic = GetParam();
    GameObject* b = floatingBall("ball", {0, 0, 0});
    auto* rb = b->getComponent<Rigidbody>();
    if (ic.mass > 0) rb->setMass(ic.mass);
    const float mass = ic.mass > 0 ? ic.mass : 1.0f;
    EXPECT_FLOAT_EQ(rb->mass(), mass);
    rb->setVelocity({1, 1, 0});
    // Two frames are enough for at least one step. The other cases push a body that has never been
    // stepped, where velocity and impulse must add up just the same.
    if (ic.afterFirstStep) engine.frames(2);
    rb->addImpulse(ic.impulse);
    // For mass 2 and impulse 2, 4 the start of 1, 1 becomes 2, 3. The impulse is added to the
    // velocity set before and does not replace it.
    Vec3 expected = Vec3{1, 1, 0} + ic.impulse / mass;
    EXPECT_TRUE(nearlyEqual(rb->velocity(), expected, 1e-4f))
        << rb->velocity().x << ", " << rb->velocity().y;
    engine.frames(5);
    // Gravity is off and no damping is set, so the velocity must still be the same after several
    // steps; only the tolerance is wider.
    EXPECT_TRUE(nearlyEqual(rb->velocity(), expected, 1e-3f))
        << rb->velocity().x << ", " << rb->velocity().y;
}

INSTANTIATE_TEST_SUITE_P(
    Physics, Impulse,
    ::testing::Values(ImpulseCase{0, {2, 0, 0}, false}, ImpulseCase{0, {2, 0, 0}, true},
                      ImpulseCase{2, {2, 4, 0}, false}, ImpulseCase{2, {2, 4, 0}, true},
                      ImpulseCase{0.5f, {-1, 0, 0}, true}, ImpulseCase{4, {0, -8, 0}, true}),
    [](const auto& info) {
        const ImpulseCase& c = info.param;
        // Gives names such as Mass0_5PushMinus1By0AfterTheFirstStep. Names within a suite must
        // differ, so a new case has to differ in mass, x, y or timing.
        return "Mass" + (c.mass == 0 ? std::string("Default") : numberName(c.mass)) + "Push" +
               numberName(c.impulse.x) + "By" + numberName(c.impulse.y) +
               (c.afterFirstStep ? "AfterTheFirstStep" : "BeforeIt");
    });

// --- colliders follow their transforms -----------------------------------------------------------

struct PlatformChange {
    const char* name;
    Vec3 position, scale;
    float angle;  // about z
    Vec3 newPosition, newScale;
    float newAngle;
};

class PlatformChanged : public PhysicsTest, public ::testing::WithParamInterface<PlatformChange> {};

// The ball is dropped where the platform is not; between frames the platform is changed so
// that it is under the ball, which lands on it.
TEST_P(PlatformChanged, BallLandsWhereThePlatformNowIs) {
    const PlatformChange& pc = GetParam();
    GameObject* platform = box("platform", pc.position, pc.scale);
    // Rotation about the forward axis turns the box within the board's plane, so the angle changes
    // its footprint: turned by 90 degrees, a 4 by 0.5 box is 0.5 wide and 4 tall.
    platform->transform()->setRotation(Quat::angleAxis(pc.angle, Vec3::forward()));
    GameObject* b = ball("ball", {0, 3, 0});
    Recorder* seen = record(b);
    engine.frames(2);
    ASSERT_LT(b->transform()->position().y, 3.0f);

    // Position, scale and rotation are written one after another with no frame between, so the
    // physics meets only the finished placement.
    platform->transform()->setPosition(pc.newPosition);
    platform->transform()->setLocalScale(pc.newScale);
    platform->transform()->setRotation(Quat::angleAxis(pc.newAngle, Vec3::forward()));
    engine.frames(120);
    ASSERT_FALSE(seen->collisions.empty()) << "the ball fell past the platform";
    EXPECT_TRUE(seen->collisions.front().other.refersTo(platform->getComponent<BoxCollider>()));
    // This holds because newAngle is 0 in every case listed; a tilted end placement would need
    // another formula. For "MovedUp" the top is 1 + 0.5 = 1.5 and the ball comes to rest at 2.0.
    float top = pc.newPosition.y + 0.5f * pc.newScale.y;
    ASSERT_FALSE(seen->collisions.front().contacts.empty());
    EXPECT_NEAR(seen->collisions.front().contacts.front().point.y, top, 0.03f);
    EXPECT_NEAR(b->transform()->position().y, top + 0.5f, 0.03f);
    EXPECT_EQ(seen->collisions.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, PlatformChanged,
    ::testing::Values(
        PlatformChange{"Moved", {10, 0, 0}, {4, 1, 1}, 0, {0, 0, 0}, {4, 1, 1}, 0},
        PlatformChange{"MovedUp", {0, -20, 0}, {4, 1, 1}, 0, {0, 1, 0}, {4, 1, 1}, 0},
        PlatformChange{"Turned", {3, 0, 0}, {4, 0.5f, 1}, 90, {3, 0, 0}, {8, 0.5f, 1}, 0},
        PlatformChange{"Scaled", {0, 0, 0}, {0.05f, 1, 1}, 0, {0, 0, 0}, {6, 1, 1}, 0},
        PlatformChange{"FromZeroSize", {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0}, {6, 1, 1}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, PlatformTurnedUnderARestingBallCarriesOnWithItsContact) {
    GameObject* platform = box("platform", {0, 0, 0}, {8, 1, 1});
    GameObject* b = ball("ball", {0, 1.2f, 0});
    Recorder* seen = record(b);
    engine.frames(60);
    ASSERT_EQ(seen->collisions.size(), 1u);
    // Tilted little by little: the ball rolls off downhill, to the right.
    for (int i = 1; i <= 20; ++i) {
        // Nothing touches the ball itself. It can start rolling only if a change to a collider
        // without a body also reaches a ball that has come to rest on it.
        platform->transform()->setRotation(
            Quat::angleAxis(-1.0f * static_cast<float>(i), Vec3::forward()));
        engine.frame(kFrame);
    }
    engine.frames(120);
    EXPECT_GT(b->transform()->position().x, 1.0f);
}

// Pins on a board that moves: the pins go with it.
TEST_F(PhysicsTest, CollidersFollowTheirParent) {
    GameObject* board = engine.createObject("board");
    GameObject* shelf = engine.createObject("shelf", board->transform());
    // The collider sits on the child, while only the parent is moved from here on. The shelf must
    // pick up its new place through the hierarchy.
    shelf->transform()->setLocalScale({4, 1, 1});
    shelf->addComponent<BoxCollider>();
    board->transform()->setPosition({20, 0, 0});
    GameObject* b = ball("ball", {0, 3, 0});
    engine.frames(2);
    board->transform()->setPosition({0, -1, 0});
    // No frame has run since the board moved, so ray casts must see the new transforms at once.
    // The shelf reaches 2 to each side of the board, which puts x 1.5 on it.
    EXPECT_TRUE(physics().raycast(intoBoard({1.5f, -1, 0}), 100));
    EXPECT_FALSE(physics().raycast(intoBoard({20, 0, 0}), 100));
    engine.frames(120);
    // The shelf's centre is at y -1 and its top at -0.5; the radius of 0.5 brings the ball's
    // centre to 0.
    EXPECT_NEAR(b->transform()->position().y, -0.5f + 0.5f, 0.03f);
}

TEST_F(PhysicsTest, PlatformReshapedUnderARestingBallIsOneContact) {
    GameObject* platform = box("platform", {0, 0, 0}, {8, 1, 1});
    Recorder* platformSeen = record(platform);
    GameObject* b = ball("ball", {0, 1.2f, 0});
    engine.frames(60);
    ASSERT_EQ(platformSeen->collisions.size(), 1u);
    for (int i = 1; i <= 20; ++i) {
        // The width grows from 8.1 to 10 while the height stays 1, so the surface under the ball
        // never moves. Changing scale and friction every frame must not end the contact, or the
        // platform would record a new collision.
        platform->transform()->setLocalScale({8.0f + 0.1f * static_cast<float>(i), 1, 1});
        platform->getComponent<BoxCollider>()->setFriction(0.2f + 0.01f * static_cast<float>(i));
        engine.frame(kFrame);
    }
    engine.frames(30);
    EXPECT_NEAR(b->transform()->position().y, 1.0f, 0.03f);
    EXPECT_EQ(platformSeen->collisions.size(), 1u);
}

struct ZeroSizeCase {
    const char* name;
    bool sphere;
};

// Both shapes reach up to y 1 at scale one, the sphere by its radius of 1 and the box by its
// height of 2, so the same numbers serve for both.
class ZeroSize : public PhysicsTest, public ::testing::WithParamInterface<ZeroSizeCase> {};

TEST_P(ZeroSize, ColliderTakesNoPartUntilItHasASizeAgain) {
    GameObject* obstacle = engine.createObject("obstacle");
    if (GetParam().sphere)
        obstacle->addComponent<SphereCollider>()->setRadius(1.0f);
    else
        obstacle->addComponent<BoxCollider>()->setSize({2, 2, 1});
    obstacle->transform()->setLocalScale(Vec3::zero());
    Recorder* obstacleSeen = record(obstacle);

    // Cast before any frame has run: a collider of no size must be left out of queries from the
    // start.
    EXPECT_FALSE(physics().raycast(intoBoard({0, 0, 0}), 100));
    GameObject* b = ball("ball", {0, 3, 0}, 0.3f);
    engine.frames(90);
    // Free fall for 1.5 s covers about 11, so an unhindered ball is far below -3 by now, while a
    // stopped one would be near 0 or above.
    EXPECT_LT(b->transform()->position().y, -3.0f) << "a zero-size collider stopped the ball";
    EXPECT_TRUE(obstacleSeen->collisions.empty());

    obstacle->transform()->setLocalScale(Vec3::one());
    // The point is off centre so that a collider left as a mere dot would be missed. It lies about
    // 0.71 from the middle, inside the circle of radius 1 as well as the box.
    auto hit = physics().raycast(intoBoard({0.5f, 0.5f, 0}), 100);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->collider.refersTo(obstacle->getComponent<Collider>()));
    b->transform()->setPosition({0, 3, 0});
    // The ball has been falling for 1.5 s; without this it would start its second drop at nearly
    // 15 downwards.
    b->getComponent<Rigidbody>()->setVelocity(Vec3::zero());
    engine.frames(90);
    EXPECT_NEAR(b->transform()->position().y, 1.0f + 0.3f, 0.05f);
    EXPECT_EQ(obstacleSeen->collisions.size(), 1u);

    // Shrinks the obstacle under a ball at rest on it, so a contact that already exists has to end
    // too.
    obstacle->transform()->setLocalScale(Vec3::zero());
    engine.frames(90);
    EXPECT_LT(b->transform()->position().y, -3.0f);
}

INSTANTIATE_TEST_SUITE_P(Physics, ZeroSize,
                         ::testing::Values(ZeroSizeCase{"Sphere", true},
                                           ZeroSizeCase{"Box", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A collider placed beyond any board (a position or size out of a float's range, or far out
// of the world) takes no part, like one of no size, until it is placed on the board again.
struct WildPlacementCase {
    const char* name;
    bool sphere;
    Vec3 position;
    Vec3 scale;
};

// Differs from ZeroSize in what takes the collider out of play: either its position or its scale
// is infinite or very large, and the physics has to go on stepping the ball beside it.
class WildPlacement : public PhysicsTest,
                      public ::testing::WithParamInterface<WildPlacementCase> {};

TEST_P(WildPlacement, ColliderTakesNoPartUntilItIsBackOnTheBoard) {
    GameObject* obstacle = engine.createObject("obstacle");
    if (GetParam().sphere)
        obstacle->addComponent<SphereCollider>()->setRadius(1.0f);
    else
        obstacle->addComponent<BoxCollider>()->setSize({2, 2, 1});
    obstacle->transform()->setPosition(GetParam().position);
    obstacle->transform()->setLocalScale(GetParam().scale);
    Recorder* obstacleSeen = record(obstacle);
    GameObject* b = ball("ball", {0, 3, 0}, 0.3f);
    engine.frames(90);
    EXPECT_LT(b->transform()->position().y, -3.0f);
    EXPECT_TRUE(obstacleSeen->collisions.empty());

    // Each case spoils only one of the two values, but both are reset so that the same lines serve
    // for all of them.
    obstacle->transform()->setPosition(Vec3::zero());
    obstacle->transform()->setLocalScale(Vec3::one());
    b->transform()->setPosition({0, 3, 0});
    b->getComponent<Rigidbody>()->setVelocity(Vec3::zero());
    engine.frames(90);
    EXPECT_NEAR(b->transform()->position().y, 1.0f + 0.3f, 0.05f);
    EXPECT_EQ(obstacleSeen->collisions.size(), 1u);
}

constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Physics, WildPlacement,
    ::testing::Values(WildPlacementCase{"PositionBeyondAFloat", true, {0, -kInf, 0}, {1, 1, 1}},
                      WildPlacementCase{"ScaleBeyondAFloat", false, {0, 0, 0}, {kInf, 1, 1}},
                      WildPlacementCase{"PositionFarOutOfTheWorld", true, {1e20f, 0, 0}, {1, 1, 1}},
                      WildPlacementCase{"ScaleOfAThousandMillion", false, {0, 0, 0}, {1e9f, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a rope: a box turned to look along the board ------------------------------------------------

class Rope : public PhysicsTest, public ::testing::WithParamInterface<float> {
protected:
    // Length is the scale along the box's own z. Looking along the board lays that axis into the
    // plane, so what is normally a box's depth becomes the long side of its footprint.
    static constexpr float kLength = 4.0f;
    static constexpr float kWidth = 0.2f;
    Vec3 center{1, -2, 0};
    // The unit direction at the parameter's angle, counted in degrees from the x axis.
    Vec3 axis() const {
        float a = GetParam() * kDeg2Rad;
        return {std::cos(a), std::sin(a), 0};
    }
    GameObject* rope() {
        GameObject* r = box("rope", center, {kWidth, kWidth, kLength});
        // Only the direction to the target matters; the factor 3 just puts it clear of the rope's
        // own position.
        r->transform()->lookAt(center + axis() * 3.0f);
        return r;
    }
};

TEST_P(Rope, FootprintIsLengthByWidthAlongItsDirection) {
    GameObject* r = rope();
    ASSERT_TRUE(nearlyEqual(r->transform()->forward(), axis(), 1e-4f));
    engine.frames(1);
    // The rope's direction turned by a quarter, so along and side are coordinates measured in the
    // rope's own frame at any angle.
    Vec3 across{-axis().y, axis().x, 0};
    struct Probe {
        float along, side;
        bool hit;
    };
    // The half length is 2 and the half width 0.1, so 0.45 of the length (1.8) hits and 0.55 (2.2)
    // misses. The last two catch a wrong angle: 1.5 from the middle, one degree shifts the edge by
    // 0.026. Turned too far one way the miss at 0.13 becomes a hit, and the other way the hit at
    // 0.08 becomes a miss.
    const Probe probes[] = {{0, 0, true},
                            {0.45f * kLength, 0, true},
                            {-0.45f * kLength, 0, true},
                            {0.55f * kLength, 0, false},
                            {-0.55f * kLength, 0, false},
                            {0, 0.07f, true},
                            {0, -0.07f, true},
                            {0, 0.15f, false},
                            {0, -0.15f, false},
                            {1.5f, 0.13f, false},
                            {-1.5f, -0.08f, true}};
    for (const Probe& p : probes) {
        Vec3 at = center + axis() * p.along + across * p.side;
        auto hit = physics().raycast(intoBoard(at), 100);
        EXPECT_EQ(static_cast<bool>(hit), p.hit) << "along " << p.along << " side " << p.side;
        if (hit) {
            EXPECT_NEAR(hit->distance, 10.0f, 1e-4f);
        }
    }
}

TEST_P(Rope, BallBouncesOffIt) {
    GameObject* r = rope();
    r->getComponent<BoxCollider>()->setBounciness(0.8f);
    Recorder* ropeSeen = record(r);
    // Dropped from above a point of the rope a little off its middle.
    Vec3 target = center + axis() * 0.3f;
    // The rope reaches at most 2 from its middle in any direction, so starting 4 above puts the
    // ball over it at every angle.
    GameObject* b = ball("ball", {target.x, center.y + kLength, 0}, 0.15f);
    Recorder* seen = record(b);

    ASSERT_TRUE(runUntil([&] { return !seen->collisions.empty(); }, 240));
    ASSERT_EQ(ropeSeen->collisions.size(), 1u);
    const SeenCollision& c = seen->collisions.front();
    EXPECT_TRUE(c.other.refersTo(r->getComponent<BoxCollider>()));
    ASSERT_FALSE(c.contacts.empty());
    Vec3 across{-axis().y, axis().x, 0};
    for (const ContactPoint& p : c.contacts) {
        Vec3 d = p.point - center;
        float along = d.x * axis().x + d.y * axis().y;
        float side = d.x * across.x + d.y * across.y;
        EXPECT_LE(std::fabs(along), 0.5f * kLength + 0.02f);
        // The sign of side depends on the angle: at 180 degrees the across direction points down
        // and the upper face has a negative side. The absolute value accepts either face.
        EXPECT_NEAR(std::fabs(side), 0.5f * kWidth, 0.03f) << "contact not on the rope's surface";
    }
    // Bounced off, not through: the ball's velocity now points away from the rope's surface.
    Vec3 n = c.contacts.front().normal;
    // The normal points from the rope to the ball, so a positive product means that the ball is
    // moving away from the face it hit, whatever the rope's tilt.
    EXPECT_GT(c.ownVelocity.x * n.x + c.ownVelocity.y * n.y, 0.5f);
    // It never ends up inside the rope.
    for (int i = 0; i < 60; ++i) {
        engine.frame(kFrame);
        Vec3 d = b->transform()->position() - center;
        float along = d.x * axis().x + d.y * axis().y;
        float side = d.x * across.x + d.y * across.y;
        // Touching the surface, the ball's centre is 0.1 + 0.15 = 0.25 from the rope's axis.
        // Failing only below 0.2 tolerates a small overlap but not a ball that sinks in.
        EXPECT_FALSE(std::fabs(along) < 0.5f * kLength && std::fabs(side) < 0.5f * kWidth + 0.1f);
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, Rope,
                         ::testing::Values(0.0f, 10.0f, 30.0f, 45.0f, 150.0f, 180.0f, 200.0f,
                                           -20.0f),
                         [](const auto& info) { return "Turned" + numberName(info.param); });

// A rope the ball lies on is built once: the ball hears of it once.
class LevelRope : public Rope {};

TEST_P(LevelRope, BallRestingOnItCollidesOnce) {
    GameObject* r = rope();
    r->getComponent<BoxCollider>()->setFriction(1);
    Recorder* ropeSeen = record(r);
    GameObject* b = ball("ball", {center.x, center.y + 0.6f, 0}, 0.3f);
    // Friction and damping keep the ball from rolling off the sloping cases within the 1.5 s of
    // the test.
    b->getComponent<Rigidbody>()->setDamping(2, 2);
    engine.frames(90);
    EXPECT_EQ(ropeSeen->collisions.size(), 1u);
    // Lying on the rope's upper side: a rope's half width and a ball's radius off its axis.
    Vec3 d = b->transform()->position() - center;
    Vec3 across{-axis().y, axis().x, 0};
    EXPECT_NEAR(std::fabs(d.x * across.x + d.y * across.y), 0.5f * kWidth + 0.3f, 0.03f);
    // The distance above has lost its sign, so this rules out a ball hanging below the rope.
    EXPECT_GT(d.y, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Physics, LevelRope, ::testing::Values(0.0f, 5.0f, 180.0f, 190.0f),
                         [](const auto& info) { return "Turned" + numberName(info.param); });

// --- layers --------------------------------------------------------------------------------------

struct SelfIgnoringCase {
    bool ignore;
    bool late;  // the layer comes after twenty others, past the first sixteen
};

class SelfIgnoringLayer : public PhysicsTest,
                          public ::testing::WithParamInterface<SelfIgnoringCase> {};

TEST_P(SelfIgnoringLayer, BallsPassThroughEachOtherOnlyWhenTheirLayerIgnoresItself) {
    const bool ignore = GetParam().ignore;
    // Uses up twenty names first, so "Balls" gets a number of 16 or more. Masks and pair settings
    // must work up there as they do for the first few layers.
    if (GetParam().late)
        for (int i = 0; i < 20; ++i) physics().layer("Layer" + std::to_string(i));
    int balls = physics().layer("Balls");
    EXPECT_EQ(balls >= 16, GetParam().late);
    // Asking for a known name returns the number it already has and does not make another layer.
    EXPECT_EQ(physics().layer("Balls"), balls);
    EXPECT_EQ(physics().layerName(balls), "Balls");
    if (ignore) physics().ignoreLayerCollision(balls, balls);
    EXPECT_EQ(physics().layersCollide(balls, balls), !ignore);
    // Ignoring a layer against itself must leave its pairing with layer 0 as it was; the wall at
    // the end relies on that.
    EXPECT_TRUE(physics().layersCollide(balls, 0));

    GameObject* a = floatingBall("a", {-2, 0, 0});
    GameObject* b = floatingBall("b", {2, 0, 0});
    a->setLayer(balls);
    b->setLayer(balls);
    a->getComponent<Rigidbody>()->setVelocity({4, 0, 0});
    b->getComponent<Rigidbody>()->setVelocity({-4, 0, 0});
    Recorder* aSeen = record(a);
    // The balls close at 8 across a gap of 3, so they would touch after about 0.38 s. Left alone
    // for the full second, each ends near 2 on the opposite side.
    engine.frames(60);
    if (ignore) {
        EXPECT_GT(a->transform()->position().x, 1.5f);
        EXPECT_LT(b->transform()->position().x, -1.5f);
        EXPECT_TRUE(aSeen->collisions.empty());
    } else {
        EXPECT_LT(a->transform()->position().x, 0.0f);
        EXPECT_GT(b->transform()->position().x, 0.0f);
        EXPECT_EQ(aSeen->collisions.size(), 1u);
    }
    // Both still collide with the Default layer.
    box("wall", {0, -3, 0}, {20, 1, 1});
    a->getComponent<Rigidbody>()->setUseGravity(true);
    engine.frames(120);
    // The wall's top is at -2.5, and the radius of 0.5 brings the centre to -2.0.
    EXPECT_NEAR(a->transform()->position().y, -2.0f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, SelfIgnoringLayer,
    ::testing::Values(SelfIgnoringCase{true, false}, SelfIgnoringCase{false, false},
                      SelfIgnoringCase{true, true}, SelfIgnoringCase{false, true}),
    [](const auto& info) {
        return std::string(info.param.ignore ? "IgnoresItself" : "MeetsItself") +
               (info.param.late ? "OnALateLayer" : "");
    });

TEST_F(PhysicsTest, LayerMovedIntoAnIgnoredPairStopsColliding) {
    int ghosts = physics().layer("Ghosts");
    // Objects that are given no layer are on layer 0, as the ground is here.
    physics().ignoreLayerCollision(ghosts, 0);
    box("ground", {0, 0, 0}, {10, 1, 1});
    GameObject* b = ball("ball", {0, 1.5f, 0});
    engine.frames(60);
    ASSERT_NEAR(b->transform()->position().y, 1.0f, 0.05f);
    // The layer changes while the ball lies on the ground, so the existing contact must be dropped
    // as well; filtering only new contacts would leave the ball resting there.
    b->setLayer(ghosts);
    engine.frames(60);
    EXPECT_LT(b->transform()->position().y, -1.0f);
    // The third argument set to false undoes the ignoring, so the pair collides again.
    physics().ignoreLayerCollision(ghosts, 0, false);
    EXPECT_TRUE(physics().layersCollide(ghosts, 0));
    b->transform()->setPosition({0, 1.5f, 0});
    b->getComponent<Rigidbody>()->setVelocity(Vec3::zero());
    engine.frames(60);
    EXPECT_NEAR(b->transform()->position().y, 1.0f, 0.05f);
}

// --- depth -------------------------------------------------------------------------------------

// A ball falling in front of the board (z -2) passes a trigger and a floor standing on it and
// is caught only by a trigger deep enough to reach it; on the board it meets all three.
TEST_F(PhysicsTest, CollidersMeetOnlyWhereTheirDepthsOverlap) {
    struct Case {
        float z;
        bool onBoard;
    };
    // Side by side, far enough apart not to meet each other.
    struct Lane {
        Case c;
        GameObject *ball = nullptr, *shallow = nullptr, *floor = nullptr, *deep = nullptr;
        Recorder* seen = nullptr;
    };
    std::vector<Lane> lanes;
    float x = 0;
    // The ball's radius of 0.2 counts in depth too. At z 0.6 it spans 0.4 to 0.8 and still meets a
    // box of depth 1, which ends at 0.5. At z -2 it is clear of that box but inside the deep
    // trigger, which reaches from -10 to 10.
    for (Case c : {Case{-2, false}, Case{0, true}, Case{0.6f, true}, Case{-6, false}}) {
        Lane lane{c};
        lane.ball = ball("ball", {x, 0, c.z}, 0.2f);
        lane.seen = record(lane.ball);
        lane.shallow = triggerBox("shallow", {x, -1, 0}, {2, 0.5f, 1});
        lane.floor = box("floor", {x, -4, 0}, {2, 0.5f, 1});
        lane.deep = triggerBox("deep", {x, -6, 0}, {2, 0.5f, 20});
        lanes.push_back(lane);
        // Each lane is 2 wide and they are 10 apart, so the balls cannot wander into each other's
        // boxes.
        x += 10;
    }
    engine.frames(120);
    auto entered = [](const Lane& lane, GameObject* go) {
        // Counts instead of searching, so that a trigger entered twice fails as well.
        return std::count(lane.seen->enters.begin(), lane.seen->enters.end(),
                          Ref<Collider>(go->getComponent<Collider>()));
    };
    for (const Lane& lane : lanes) {
        SCOPED_TRACE("ball at z " + std::to_string(lane.c.z));
        if (lane.c.onBoard) {
            EXPECT_EQ(entered(lane, lane.shallow), 1);
            EXPECT_FALSE(lane.seen->collisions.empty()) << "it lands on the floor";
            // The floor's top is at -3.75, above the deep trigger at -6, so a ball that lands
            // never gets down to it.
            EXPECT_EQ(entered(lane, lane.deep), 0) << "the floor holds it";
        } else {
            EXPECT_EQ(entered(lane, lane.shallow), 0);
            EXPECT_TRUE(lane.seen->collisions.empty());
            EXPECT_EQ(entered(lane, lane.deep), 1);
            EXPECT_LT(lane.ball->transform()->position().y, -8) << "it fell past the floor";
        }
    }
}

// A body that moves to the depth of a trigger it stands in enters it at the next step, and
// leaves it when it moves away again.
TEST_F(PhysicsTest, ABodyMovedToAnotherDepthEntersAndLeavesWhatItStandsIn) {
    GameObject* b = floatingBall("ball", {0, 0, -3});
    Recorder* seen = record(b);
    GameObject* zone = triggerBox("zone", {0, 0, 0}, {4, 4, 1});
    engine.frames(5);
    EXPECT_TRUE(seen->enters.empty());
    // Only z changes; in the plane the ball has stood inside the zone all along. The step
    // therefore has to look at depth again even when the planar position is the same.
    b->transform()->setPosition({0, 0, 0});
    // Two frames are 0.033 s, enough for at least one step of 0.02 s.
    engine.frames(2);
    ASSERT_EQ(seen->enters.size(), 1u);
    EXPECT_TRUE(seen->enters[0].refersTo(zone->getComponent<Collider>()));
    EXPECT_TRUE(seen->exits.empty());
    b->transform()->setPosition({0, 0, -3});
    engine.frames(2);
    EXPECT_EQ(seen->exits.size(), 1u);
    EXPECT_EQ(seen->enters.size(), 1u);
}

TEST_F(PhysicsTest, RaycastRespectsTheLayerMask) {
    int pins = physics().layer("Pins");
    GameObject* p = pin("pin", {0, 0, 0});
    p->setLayer(pins);
    GameObject* ground = box("ground", {0, 0, 1}, {10, 10, 1});
    engine.frames(1);

    auto hit = physics().raycast(intoBoard({0, 0, 0}), 100);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->collider.refersTo(p->getComponent<SphereCollider>()));
    hit = physics().raycast(intoBoard({0, 0, 0}), 100, layerBit(pins));
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->collider.refersTo(p->getComponent<SphereCollider>()));
    // With its layer masked out the pin does not block the ray either, which goes on to the ground
    // behind it.
    hit = physics().raycast(intoBoard({0, 0, 0}), 100, kAllLayers & ~layerBit(pins));
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->collider.refersTo(ground->getComponent<BoxCollider>()));
    EXPECT_NEAR(hit->distance, 11.0f, 1e-4f);
    EXPECT_FALSE(
        physics().raycast(intoBoard({0, 0, 0}), 100, layerBit(physics().layer("Nothing"))));
    EXPECT_FALSE(physics().raycast(intoBoard({0, 0, 0}), 100, 0));
}

// --- ray casts -----------------------------------------------------------------------------------

class RaycastOrder : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

// Run with both creation orders, so that a cast returning the first collider it comes upon instead
// of the nearest one fails in one of them.
TEST_P(RaycastOrder, HitsTheNearestColliderAtItsDepth) {
    GameObject* p = nullptr;
    GameObject* ground = nullptr;
    if (GetParam()) {
        p = pin("pin", {1, 2, 0});
        ground = box("ground", {0, 0, 1}, {10, 10, 1});
    } else {
        ground = box("ground", {0, 0, 1}, {10, 10, 1});
        p = pin("pin", {1, 2, 0});
    }
    engine.frames(1);
    auto hit = physics().raycast(intoBoard({1, 2, 0}), 100);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->collider.refersTo(p->getComponent<SphereCollider>()));
    EXPECT_EQ(hit->gameObject(), p);
    EXPECT_NEAR(hit->distance, 10.0f, 1e-4f);
    EXPECT_TRUE(nearlyEqual(hit->point, {1, 2, 0}));

    // Too short to reach anything.
    EXPECT_FALSE(physics().raycast(intoBoard({1, 2, 0}), 9.9f));
    // Beside the pin the ground is next.
    hit = physics().raycast(intoBoard({3, 2, 0}), 100);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->collider.refersTo(ground->getComponent<BoxCollider>()));
    // The box is 1 deep, so its front face is 10.5 from the start of the ray, yet the distance is
    // 11: a hit is measured to the depth of the object's own position.
    EXPECT_NEAR(hit->distance, 11.0f, 1e-4f);
    EXPECT_NEAR(hit->point.z, 1.0f, 1e-5f);
    // For the same reason a reach of 10.5 finds nothing here.
    EXPECT_FALSE(physics().raycast(intoBoard({3, 2, 0}), 10.5f));
    // From behind the ground, the ground comes first.
    hit = physics().raycast(Ray{{1, 2, 10}, {0, 0, -1}}, 100);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->collider.refersTo(ground->getComponent<BoxCollider>()));
    // Going towards -z from 10, the ground at z 1 is 9 away and the pin at z 0 is 10 away.
    EXPECT_NEAR(hit->distance, 9.0f, 1e-4f);
    // Off the board: nothing.
    EXPECT_FALSE(physics().raycast(intoBoard({30, 2, 0}), 100));
    // A slanted ray reaches the pin at its depth.
    Vec3 from{-4, 2, -10};
    // The ray moves 5 in x over 10 in z, so it is over the pin only at the pin's own depth.
    // Testing the plane position at another depth would miss it; the length is sqrt(25 + 100),
    // about 11.18.
    Vec3 dir = (Vec3{1, 2, 0} - from).normalized();
    hit = physics().raycast(Ray{from, dir}, 100);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->collider.refersTo(p->getComponent<SphereCollider>()));
    EXPECT_NEAR(hit->distance, (Vec3{1, 2, 0} - from).length(), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Physics, RaycastOrder, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "PinMadeFirst" : "GroundMadeFirst");
});

TEST_F(PhysicsTest, RaycastCanLeaveTriggersOut) {
    GameObject* zone = triggerBox("zone", {0, 0, 0}, {2, 2, 1});
    GameObject* ground = box("ground", {0, 0, 1}, {10, 10, 1});
    engine.frames(1);
    auto hit = physics().raycast(intoBoard({0, 0, 0}), 100);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->collider.refersTo(zone->getComponent<BoxCollider>()));
    // The last argument leaves triggers out, and the ray then passes through the zone to the
    // ground behind.
    hit = physics().raycast(intoBoard({0, 0, 0}), 100, kAllLayers, false);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->collider.refersTo(ground->getComponent<BoxCollider>()));
}

TEST_F(PhysicsTest, RaycastFromScreenHitsWhatTheMainCameraShowsThere) {
    GameObject* camObject = engine.createObject("camera");
    // The tag is what makes this the main camera; raycastFromScreen takes no camera and depends on
    // it.
    camObject->setTag("MainCamera");
    camObject->transform()->setPosition({0, 0, -20});
    Camera* cam = camObject->addComponent<Camera>();
    ASSERT_EQ(Camera::main(), cam);

    const Vec3 places[] = {{0, 0, 0}, {3, 4, 0}, {-2, -5, 0}, {4, -7, 0}, {-3, 6, 2}};
    std::vector<GameObject*> pins;
    for (size_t i = 0; i < std::size(places); ++i)
        pins.push_back(pin("pin" + std::to_string(i), places[i], 0.4f));
    engine.frames(1);
    for (size_t i = 0; i < pins.size(); ++i) {
        Vec3 s = cam->worldToScreenPoint(places[i]);
        // A positive z means that the point lies in front of the camera, so x and y are a real
        // place on the screen.
        ASSERT_GT(s.z, 0.0f);
        // Goes from world to screen and back through a ray, so the hit must be the pin the screen
        // point came from. The last place has z 2, which checks that the ray is followed to the
        // right depth.
        auto hit = physics().raycastFromScreen({s.x, s.y}, kAllLayers, 1000);
        ASSERT_TRUE(hit) << "pin " << i;
        EXPECT_EQ(hit->gameObject(), pins[i]);
        EXPECT_NEAR(hit->point.x, places[i].x, 1e-2f);
        EXPECT_NEAR(hit->point.y, places[i].y, 1e-2f);
        EXPECT_NEAR(hit->point.z, places[i].z, 1e-3f);
        // The mask and the distance still apply.
        EXPECT_FALSE(physics().raycastFromScreen({s.x, s.y}, 0, 1000));
        // The camera stands 20 in front of the board, so a reach of 10 ends before any pin.
        EXPECT_FALSE(physics().raycastFromScreen({s.x, s.y}, kAllLayers, 10));
    }
    Vec3 empty = cam->worldToScreenPoint({1.5f, -1.5f, 0});
    EXPECT_FALSE(physics().raycastFromScreen({empty.x, empty.y}, kAllLayers, 1000));

    camObject->setTag("Untagged");
    // The camera component still converts points, but with its tag gone there is no main camera to
    // cast from, and the result is empty instead of an error.
    Vec3 s = cam->worldToScreenPoint(places[0]);
    EXPECT_FALSE(physics().raycastFromScreen({s.x, s.y}, kAllLayers, 1000)) << "no main camera";
}

// --- fast balls, rings --------------------------------------------------------------------------

struct FastCase {
    const char* name;
    // Every case has a speed of 200, which is 4 units in a step of 0.02 s, against a wall 0.05
    // thick and a ball 0.2 across. Checking only where the ball stands after each step would miss
    // the wall.
    Vec3 start, velocity;
    Vec3 wallPosition, wallScale;
};

class FastBall : public PhysicsTest, public ::testing::WithParamInterface<FastCase> {};

TEST_P(FastBall, DoesNotTunnelThroughAThinWall) {
    const FastCase& fc = GetParam();
    GameObject* wall = box("wall", fc.wallPosition, fc.wallScale);
    Recorder* wallSeen = record(wall);
    GameObject* b = ball("ball", fc.start, 0.1f);
    b->getComponent<Rigidbody>()->setUseGravity(false);
    b->getComponent<Rigidbody>()->setVelocity(fc.velocity);
    // The side of the wall the ball starts on.
    auto side = [&](Vec3 p) {
        // The wall's thinner extent tells which way it faces, so the result is a signed distance
        // across it. It is above zero on one side and below zero on the other.
        Vec3 d = p - fc.wallPosition;
        return fc.wallScale.x < fc.wallScale.y ? d.x : d.y;
    };
    const float startSide = side(fc.start);
    for (int i = 0; i < 60; ++i) {
        engine.frame(kFrame);
        // The product stays positive while the ball is on its starting side, whichever sign that
        // side has. It is checked after every frame so that passing through and coming back cannot
        // go unnoticed.
        ASSERT_GT(side(b->transform()->position()) * startSide, 0.0f)
            << "through the wall at frame " << i;
    }
    // Gravity is off, so nothing brings the ball back after its first contact.
    EXPECT_EQ(wallSeen->collisions.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, FastBall,
    ::testing::Values(FastCase{"Down", {0, 3, 0}, {0, -200, 0}, {0, 0, 0}, {6, 0.05f, 1}},
                      FastCase{"Sideways", {-3, 0, 0}, {200, 0, 0}, {0, 0, 0}, {0.05f, 6, 1}},
                      FastCase{
                          "Slanted", {-1.5f, 2.5f, 0}, {120, -160, 0}, {0, 0, 0}, {8, 0.05f, 1}},
                      FastCase{"Close", {0, 0.2f, 0}, {0, -200, 0}, {0, 0, 0}, {6, 0.05f, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RingCase {
    const char* name;
    Vec3 center;
    float radius;
    Vec3 start, velocity;
    float bounciness;
};

// The ring has no body and is hollow: the ball lives inside it and meets the band from within,
// under gravity, for five seconds.
class Ring : public PhysicsTest, public ::testing::WithParamInterface<RingCase> {};

TEST_P(Ring, KeepsABallBouncingInside) {
    const RingCase& rc = GetParam();
    GameObject* ring = engine.createObject("ring");
    ring->transform()->setPosition(rc.center);
    auto* rcol = ring->addComponent<RingCollider>();
    rcol->setRadius(rc.radius);
    rcol->setBounciness(rc.bounciness);
    GameObject* b = ball("ball", rc.start, 0.25f);
    b->getComponent<Rigidbody>()->setVelocity(rc.velocity);
    Recorder* seen = record(b);

    float farthest = 0;
    for (int i = 0; i < 300; ++i) {  // 5 s
        engine.frame(kFrame);
        Vec3 d = b->transform()->position() - rc.center;
        // Keeps the largest distance seen, so a ball that slips out for a moment fails even if it
        // ends up inside.
        farthest = std::max(farthest, std::sqrt(d.x * d.x + d.y * d.y));
    }
    // At a clean contact the centre of the ball is 0.25 short of the radius, so reaching the
    // radius itself means that the ball is half through the band.
    EXPECT_LT(farthest, rc.radius) << "the ball left the ring";
    EXPECT_FALSE(seen->collisions.empty());
    EXPECT_TRUE(seen->collisions.front().other.refersTo(rcol));
}

INSTANTIATE_TEST_SUITE_P(
    Physics, Ring,
    ::testing::Values(RingCase{"Dropped", {0, 0, 0}, 3, {0, 0, 0}, {0, 0, 0}, 0.5f},
                      RingCase{"Thrown", {0, 0, 0}, 3, {0.5f, 1, 0}, {6, -4, 0}, 0.9f},
                      RingCase{"Fast", {5, -2, 0}, 2, {5.5f, -2, 0}, {-15, 10, 0}, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, RingIsHitOnItsBandNotAcrossItsMiddle) {
    GameObject* ring = engine.createObject("ring");
    ring->addComponent<RingCollider>()->setRadius(3);
    engine.frames(1);
    // The middle of a ring is open, unlike that of a sphere of the same radius; a ray there must
    // find nothing, while one at 0, 3 lies right on the band.
    EXPECT_FALSE(physics().raycast(intoBoard({0, 0, 0}), 100));
    auto hit = physics().raycast(intoBoard({0, 3, 0}), 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject(), ring);
}

}  // namespace
}  // namespace pb
