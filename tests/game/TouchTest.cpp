// Handles dragged by the pointer: grabs, drags over pins and the ground, drops on free and
// full pins, the count of a newly set rope, touches that begin on the interface, haptics.
#include <gtest/gtest.h>

#include "TestRope.h"

#include <memory>
#include <string>
#include <vector>

#include "balls/BallThrower.h"
#include "board/Handle.h"
#include "board/Pin.h"
#include "board/Pins.h"
#include "board/Rope.h"
#include "board/TouchManager.h"
#include "content/Layers.h"
#include "flow/GameManager.h"
#include "flow/ReferansHolder.h"
#include "flow/SavedKeys.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/input/Input.h"
#include "pb/physics/Collider.h"
#include "pb/physics/Rigidbody.h"
#include "pb/render/Camera.h"
#include "pb/render/LineRenderer.h"
#include "pb/services/Services.h"
#include "pb/ui/Canvas.h"
#include "pb/ui/Image.h"
#include "pb/ui/RectTransform.h"
#include "tutorial/TutorialManager.h"

namespace {

// Drives a touch manager with simulated pointer events on a small hand-built board and checks
// where handles end, which pins are full, what is saved and how many haptic pulses were given.
// TouchBoard owns the engine and builds the scene; each test adds ropes to it and runs one frame
// so that they start before any touch. Press, move and release each queue one pointer event and
// run one frame, and dragHandle chains them into a whole drag. The table tests build a new
// TouchBoard for each case, so no pin, rope or counter carries over.
constexpr double kFrame = 1.0 / 60.0;

// The board of a level as touch input sees it: the main camera, the registry, a thrower that
// only keeps the rope bookkeeping, five pins, the ground behind them and the touch manager.
//   P0 (-3, 3)   P1 (0, 3)   P2 (3, 3)
//        P3 (-2, -1)   P4 (2, -1)
struct TouchBoard {
    // Builds the scene in the order the tests rely on: camera first, then registry and thrower,
    // the pins, the ground and last the touch manager with its three layer masks. Log output is
    // swallowed while the board exists; the destructor gives the sink back, since it is global and
    // would otherwise stay silent for later tests.
    TouchBoard() {
        pb::log::setSink([](pb::log::Level, std::string_view) {});
        pb::prefs().setInt(keys::kTutorial, 1);
        pb::GameObject* cam = engine.createObject("Main Camera");
        cam->setTag("MainCamera");
        cam->transform()->setPosition({0, 0, -20});
        camera = cam->addComponent<pb::Camera>();

        engine.createObject("Registry")->addComponent<ReferansHolder>();
        thrower = engine.createObject("Thrower")->addComponent<BallThrower>();
        thrower->setEnabled(false);  // no throwing, no saving: the rope counters only

        pb::GameObject* pinRoot = engine.createObject("Pins");
        // The root stays inactive while the pins are created and put into the list, and is
        // switched on once all five are in place. A pin's index in the list equals its number in
        // the sketch above, and the saved pin numbers checked later are these indices.
        pinRoot->setActive(false);
        const pb::Vec3 places[] = {{-3, 3, 0}, {0, 3, 0}, {3, 3, 0}, {-2, -1, 0}, {2, -1, 0}};
        Pins* list = pinRoot->addComponent<Pins>();
        for (size_t i = 0; i < std::size(places); ++i) {
            pb::GameObject* go =
                engine.createObject("Pin" + std::to_string(i), pinRoot->transform());
            go->setTag("Pin");
            go->setLayer(content::layers::pin());
            go->transform()->setPosition(places[i]);
            go->addComponent<pb::SphereCollider>()->setRadius(0.4f);
            go->addComponent<Pin>();
            pins.push_back(go);
            list->pins.emplace_back(go);
        }
        pinRoot->setActive(true);

        pb::GameObject* ground = engine.createObject("Ground");
        ground->setTag("Ground");
        ground->setLayer(content::layers::ground());
        ground->transform()->setPosition({0, 0, 1});
        ground->addComponent<pb::BoxCollider>()->setSize({40, 60, 1});

        touch = engine.createObject("TouchManager")->addComponent<TouchManager>();
        touch->handleLayer = content::layers::handleMask();
        touch->dragLayer = content::layers::dragMask();
        touch->pinLayer = content::layers::pinMask();
    }
    ~TouchBoard() { pb::log::setSink({}); }

    // A rope built like the rope template; it starts at the next frame.
    Rope* makeRope(pb::Vec3 a, pb::Vec3 b) {
        gametest::TestRopeLook look{normal, wrong, cloner, nullptr, 4, 1, {0.2f, 0.2f, 1}};
        return gametest::buildTestRope(engine, a, b, look);
    }
    // A rope standing on two pins from the editor.
    Rope* makeSetRope(int pinA, int pinB) {
        // Puts the rope into the state that two finished drops would leave: both handles marked as
        // set, each holding its pin, and both pins full. This has to happen before the next frame,
        // because the rope starts then and is counted from this state.
        Rope* rope = makeRope(pinAt(pinA), pinAt(pinB));
        for (int i = 0; i < 2; ++i) {
            int p = i == 0 ? pinA : pinB;
            handle(rope, i)->firstSet = true;
            handle(rope, i)->currentPin = pins[static_cast<size_t>(p)];
            pin(p)->isFull = true;
        }
        return rope;
    }

    Pin* pin(int i) const { return pins[static_cast<size_t>(i)]->getComponent<Pin>(); }
    pb::Vec3 pinAt(int i) const { return pins[static_cast<size_t>(i)]->transform()->position(); }
    static Handle* handle(Rope* rope, int i) {
        return rope->handles[static_cast<size_t>(i)].get()->gameObject()->getComponent<Handle>();
    }
    static pb::Vec3 handleAt(Rope* rope, int i) {
        return rope->handles[static_cast<size_t>(i)].get()->position();
    }
    // Whether the rope blocks balls is read from the collider's object being active in the
    // hierarchy, not from the collider component itself.
    static bool colliderOn(Rope* rope) {
        return rope->ropeCollider.get()->gameObject()->activeInHierarchy();
    }
    // A running total, so tests take it before a step and compare the difference.
    int pulses() const { return pb::haptics().lightImpactCount(); }

    // The pointer, at the screen position of a board point; one frame each.
    pb::Vec2 screen(pb::Vec3 world) const {
        // Goes through the camera so that a test can name board positions; the depth is dropped
        // because the pointer has only x and y.
        pb::Vec3 s = camera->worldToScreenPoint(world);
        return {s.x, s.y};
    }
    void press(pb::Vec3 world) {
        engine.input().pointerDown(screen(world));
        engine.frame(kFrame);
    }
    void move(pb::Vec3 world) {
        engine.input().pointerMove(screen(world));
        engine.frame(kFrame);
    }
    void release(pb::Vec3 world) {
        engine.input().pointerUp(screen(world));
        engine.frame(kFrame);
    }
    // Press on a handle, go over the ground to the target and let go there.
    void dragHandle(Rope* rope, int i, pb::Vec3 target) {
        // Takes four frames: press, ground, target, release. The stop on the ground matters, since
        // reaching a pin from the ground is what gives its pulse. For P0 at (-3, 3) the stop is
        // (-1.5, 1.5), well outside the 0.4 radius of every pin.
        press(handleAt(rope, i));
        move({target.x + 1.5f, target.y - 1.5f, 0});  // the ground beside it
        move(target);
        release(target);
    }

    pb::Engine engine;  // first: everything below lives in it
    pb::Camera* camera = nullptr;
    BallThrower* thrower = nullptr;
    TouchManager* touch = nullptr;
    std::vector<pb::GameObject*> pins;
    std::shared_ptr<pb::Material> normal = pb::Material::make("normal", pb::Color::green());
    std::shared_ptr<pb::Material> wrong = pb::Material::make("wrong", {1, 0, 0});
    std::shared_ptr<pb::Material> cloner = pb::Material::make("cloner", {0, 0, 1});
};

TEST(TouchPlacement, NewRopeIsCountedWhenItsSecondHandleLands) {
    TouchBoard b;
    // This rope is made first and so takes index 0, which leaves index 1 and the keys of rope 1 to
    // the rope under test.
    Rope* starting = b.makeSetRope(3, 4);
    Rope* rope = b.makeRope({-2, -6, 0}, {2, -6, 0});
    b.engine.frames(1);
    ASSERT_EQ(rope->index, 1);
    ASSERT_EQ(b.thrower->loadedRopeCount, 1) << "the starting rope";
    // The disabled thrower sends nothing, so the test fills in by hand what a delivery would have
    // left. The flag starts false so that its change to true after the second handle can be seen.
    b.thrower->currentRope = rope->gameObject();  // the rope the thrower sent last
    b.thrower->canCreateRope = false;

    // First handle: on its pin, but the rope is neither counted nor given a collider.
    int before = b.pulses();
    b.dragHandle(rope, 0, b.pinAt(0));
    EXPECT_EQ(b.pulses() - before, 3) << "grab, the pin, the drop";
    EXPECT_TRUE(pb::nearlyEqual(TouchBoard::handleAt(rope, 0), b.pinAt(0)));
    EXPECT_TRUE(b.pin(0)->isFull);
    EXPECT_TRUE(TouchBoard::handle(rope, 0)->currentPin.refersTo(b.pins[0]));
    EXPECT_TRUE(TouchBoard::handle(rope, 0)->firstSet);
    // One placed handle is not enough: the pin is full and the handle set, but the collider, the
    // count, the permission for the next rope and the saving all wait for the second one.
    EXPECT_FALSE(TouchBoard::colliderOn(rope));
    EXPECT_FALSE(rope->isLoadEffected);
    EXPECT_EQ(b.thrower->loadedRopeCount, 1);
    EXPECT_FALSE(b.thrower->canCreateRope);
    EXPECT_FALSE(pb::prefs().hasKey(keys::rope(1))) << "only a set rope saves";
    EXPECT_FALSE(b.touch->currentHandle.get());

    // Second handle: collider, counted once, the next rope may come, both pins saved.
    b.dragHandle(rope, 1, b.pinAt(1));
    EXPECT_TRUE(pb::nearlyEqual(TouchBoard::handleAt(rope, 1), b.pinAt(1)));
    EXPECT_TRUE(b.pin(1)->isFull);
    ASSERT_TRUE(TouchBoard::colliderOn(rope));
    // The collider spans the two pins: its position is the midpoint of (-3, 3) and (0, 3), which
    // is (-1.5, 3), and its z scale is their distance, 3.
    EXPECT_TRUE(pb::nearlyEqual(rope->ropeCollider.get()->position(), {-1.5f, 3, 0}));
    EXPECT_NEAR(rope->ropeCollider.get()->localScale().z, 3, 1e-4f);
    EXPECT_TRUE(rope->isLoadEffected);
    EXPECT_EQ(b.thrower->loadedRopeCount, 2);
    EXPECT_TRUE(b.thrower->canCreateRope);
    EXPECT_EQ(pb::prefs().getInt(keys::rope(1)), 1);
    // The default of -1 tells a missing key from pin 0, which is a valid saved value here.
    EXPECT_EQ(pb::prefs().getInt(keys::ropeHandle1(1), -1), 0);
    EXPECT_EQ(pb::prefs().getInt(keys::ropeHandle2(1), -1), 1);

    // Moving a handle of a counted rope does not count it again.
    b.dragHandle(rope, 1, b.pinAt(2));
    EXPECT_EQ(b.thrower->loadedRopeCount, 2);
    // Moving a set handle frees the old pin, fills the new one and overwrites the saved index,
    // here from 1 to 2, while the count stays at 2.
    EXPECT_FALSE(b.pin(1)->isFull);
    EXPECT_TRUE(b.pin(2)->isFull);
    EXPECT_EQ(pb::prefs().getInt(keys::ropeHandle2(1), -1), 2);
    EXPECT_TRUE(starting->isLoadEffected);
}

TEST(TouchPlacement, DropsOnFullPinsAndBesideThePinsReturnTheHandle) {
    // The starting rope stands on P3 and P4; its second handle is dragged from P4. Another
    // rope holds P0 and P1.
    struct Case {
        const char* name;
        pb::Vec3 target;
        pb::Vec3 endsAt;
        bool colliderAfter;
        int savedSecondPin;  // -1: nothing saved by the drop
    };
    // The last row is the special one. P3 to P2 is 5 across and 4 up, about 6.4 units against the
    // 4 the rope started with. The handle still stays on the pin and the pin is saved, but the
    // collider remains off. In the first two rows the handle goes back to P4 and nothing is
    // written.
    const Case cases[] = {
        {"onto a pin held by another rope", {-3, 3, 0}, {2, -1, 0}, true, -1},
        {"beside every pin", {0, -5, 0}, {2, -1, 0}, true, -1},
        {"back onto its own pin", {2, -1, 0}, {2, -1, 0}, true, 4},
        {"onto a free pin too far away", {3, 3, 0}, {3, 3, 0}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchBoard b;
        Rope* rope = b.makeSetRope(3, 4);
        Rope* other = b.makeSetRope(0, 1);
        b.engine.frames(1);
        ASSERT_TRUE(TouchBoard::colliderOn(rope));
        // Clears the keys of rope 0 after the start, so that whatever is found under them at the
        // end was written by the drop.
        for (const char* key : {"Rope0", "Rope0Handle1", "Rope0Handle2"})
            pb::prefs().deleteKey(key);

        b.press(TouchBoard::handleAt(rope, 1));
        EXPECT_FALSE(TouchBoard::colliderOn(rope)) << "a held handle's rope lets balls pass";
        EXPECT_FALSE(b.pin(4)->isFull) << "freed while held";
        // The point (0, -5) is away from every pin, so the handle has really left P4 before it
        // goes to the target, even in the row that returns to it.
        b.move({0, -5, 0});
        b.move(c.target);
        b.release(c.target);

        EXPECT_TRUE(pb::nearlyEqual(TouchBoard::handleAt(rope, 1), c.endsAt));
        EXPECT_EQ(TouchBoard::colliderOn(rope), c.colliderAfter);
        EXPECT_TRUE(b.pin(0)->isFull && b.pin(1)->isFull) << "the other rope's pins stay full";
        EXPECT_TRUE(TouchBoard::handle(other, 0)->currentPin.refersTo(b.pins[0]));
        EXPECT_TRUE(b.pin(3)->isFull);
        // P4 is free afterwards only if the handle settled on another pin. A saved pin of 2 means
        // it moved away; 4 means it was put back, and -1 means the drop was refused, and in both
        // of these P4 is full again.
        bool movedAway = c.savedSecondPin >= 0 && c.savedSecondPin != 4;
        EXPECT_EQ(b.pin(4)->isFull, !movedAway);
        if (c.savedSecondPin < 0) {
            EXPECT_FALSE(pb::prefs().hasKey(keys::rope(0)));
        } else {
            EXPECT_EQ(pb::prefs().getInt(keys::rope(0)), 1);
            EXPECT_EQ(pb::prefs().getInt(keys::ropeHandle1(0), -1), 3);
            EXPECT_EQ(pb::prefs().getInt(keys::ropeHandle2(0), -1), c.savedSecondPin);
        }
        // Two set ropes stand on the board, yet the count is 1, and neither picking up the handle
        // nor dropping it changes that.
        EXPECT_EQ(b.thrower->loadedRopeCount, 1) << "counted once, at its start, as rope 0";
    }
}

// Runs one drag per row with the tutorial flag on or off. While it is on, both the handle and the
// pin must be the targets; once it is off, a drop moves the stage on even when the pin is full and
// the handle goes back, as the last row shows.
TEST(TouchTutorial, OnlyTheTargetsAreAcceptedAndAcceptedDropsAdvanceTheStage) {
    struct Case {
        const char* name;
        bool tutorial;
        int grabbed;  // handle index
        int dropPin;
        bool moved;     // the handle was grabbed and dragged at all
        int endsOnPin;  // -1: back where it was grabbed
        int stages;
    };
    // The tutorial points at handle 0 and pin P0; P2 is held by another rope.
    const Case cases[] = {
        {"another handle cannot be grabbed", true, 1, 0, false, -1, 0},
        {"a drop beside the target pin returns", true, 0, 1, true, -1, 0},
        {"the target pin takes the target handle", true, 0, 0, true, 0, 1},
        {"after the tutorial any pin advances", false, 1, 1, true, 1, 1},
        {"after the tutorial a full pin advances too", false, 1, 2, true, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchBoard b;
        auto* game = b.engine.createObject("GameManager")->addComponent<GameManager>();
        game->setEnabled(false);  // its flags only
        game->isTutorial = c.tutorial;
        TutorialManager* tutorial =
            b.engine.createObject("Tutorial")->addComponent<TutorialManager>();
        Rope* rope = b.makeRope({-2, -6, 0}, {2, -6, 0});
        rope->isFistAfterReset = true;
        b.makeSetRope(2, 4);
        b.engine.frames(1);
        // The targets are set by hand after the frame in which the components start, and the stage
        // is read as a baseline, so the rows state only how far it advances.
        tutorial->targetHandle = rope->handles[0].get()->gameObject();
        tutorial->targetPin = b.pins[0];
        int stage = tutorial->stage;
        pb::Vec3 grabbedAt = TouchBoard::handleAt(rope, c.grabbed);

        int before = b.pulses();
        b.dragHandle(rope, c.grabbed, b.pinAt(c.dropPin));
        // The grab itself gives a pulse, so no pulse at all means the handle was not picked up.
        // The end position alone could not show this, because a refused drop also ends where it
        // began.
        EXPECT_EQ(b.pulses() > before, c.moved);
        pb::Vec3 expected = c.endsOnPin < 0 ? grabbedAt : b.pinAt(c.endsOnPin);
        EXPECT_TRUE(pb::nearlyEqual(TouchBoard::handleAt(rope, c.grabbed), expected));
        EXPECT_EQ(TouchBoard::handle(rope, c.grabbed)->firstSet, c.endsOnPin >= 0);
        EXPECT_EQ(tutorial->stage - stage, c.stages);
        EXPECT_TRUE(b.pin(2)->isFull);
    }
}

// The same drag is made twice, once with a panel over the handle and once without. The second run
// is the control: it shows that the panel, and not a bad drag, is what stops the first.
TEST(TouchInterface, TouchThatBeginsOverTheInterfaceGrabsNothing) {
    for (bool overInterface : {true, false}) {
        SCOPED_TRACE(overInterface ? "over a panel" : "over the board");
        TouchBoard b;
        Rope* rope = b.makeRope({-2, -6, 0}, {2, -6, 0});
        rope->isFistAfterReset = true;
        b.engine.frames(1);
        if (overInterface) {
            pb::GameObject* canvas = b.engine.createObject("Canvas");
            canvas->addComponent<pb::Canvas>();
            canvas->addComponent<pb::RectTransform>();
            pb::GameObject* panel = b.engine.createObject("Panel", canvas->transform());
            auto* rt = panel->addComponent<pb::RectTransform>();
            // With both anchors in the lower left corner the anchored position counts from there,
            // as the pointer's screen position does, so the panel is centred on the handle.
            rt->setAnchors({0, 0}, {0, 0});
            rt->setSizeDelta({300, 300});
            rt->setAnchoredPosition(b.screen(TouchBoard::handleAt(rope, 0)));
            panel->addComponent<pb::Image>();
        }
        int before = b.pulses();
        b.dragHandle(rope, 0, b.pinAt(3));

        if (overInterface) {
            EXPECT_TRUE(pb::nearlyEqual(TouchBoard::handleAt(rope, 0), {-2, -6, 0}));
            EXPECT_FALSE(b.pin(3)->isFull);
            EXPECT_FALSE(TouchBoard::handle(rope, 0)->firstSet);
            // An unchanged pulse count rules out a handle that was grabbed and then returned to
            // its place.
            EXPECT_EQ(b.pulses(), before);
        } else {
            EXPECT_TRUE(pb::nearlyEqual(TouchBoard::handleAt(rope, 0), b.pinAt(3)));
            EXPECT_TRUE(b.pin(3)->isFull);
        }
        EXPECT_FALSE(b.touch->currentHandle.get());
    }
}

TEST(TouchHaptics, OnePulsePerPinReachedFromTheGround) {
    struct Case {
        const char* name;
        std::vector<pb::Vec3> path;
        int pulses;
        pb::Vec3 endsAt;
    };
    // The ground lies one unit behind the board: the pointer's ray meets it 1.05 times as far
    // from the middle as the board point under the pointer.
    const pb::Vec3 ground1{-1.5f, 1, 0}, ground2{1.5f, 1, 0}, ground3{4.5f, 1, 0};
    // The second path shifts by about 0.22 from the pin's centre, inside its 0.4 radius, so the
    // handle stays at the centre and no new pulse comes. The third goes straight from pin to pin:
    // the handle follows to P2, but without ground between them only the first pin pulses.
    const Case cases[] = {
        {"three pins with the ground between",
         {ground1, {-3, 3, 0}, ground1, {0, 3, 0}, ground2, {3, 3, 0}, ground3},
         3,
         ground3 * 1.05f},
        {"moving about on one pin",
         {ground1, {-3, 3, 0}, {-2.8f, 3.1f, 0}, {-3.2f, 2.9f, 0}},
         1,
         {-3, 3, 0}},
        {"from pin to pin without the ground",
         {ground1, {-3, 3, 0}, {0, 3, 0}, {3, 3, 0}},
         1,
         {3, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchBoard b;
        Rope* rope = b.makeRope({-2, -6, 0}, {2, -6, 0});
        rope->isFistAfterReset = true;
        b.engine.frames(1);
        b.press(TouchBoard::handleAt(rope, 0));
        ASSERT_TRUE(b.touch->currentHandle.refersTo(rope->handles[0].get()->gameObject()));
        // Read after the press, so the pulse of the grab is left out. The pointer is not released
        // either: the position checked below is that of a handle still held.
        int before = b.pulses();
        for (pb::Vec3 p : c.path) b.move(p);
        EXPECT_EQ(b.pulses() - before, c.pulses);
        EXPECT_TRUE(pb::nearlyEqual(TouchBoard::handleAt(rope, 0), c.endsAt, 1e-3f));
    }
}

TEST(TouchReach, TheWholeVisibleBoardAndTheGroundBehindItAreInReach) {
    // Points near the corners of the view: the rays to them are longer than to the middle.
    TouchBoard b;
    Rope* rope = b.makeRope({-5, -9, 0}, {-2, -9, 0});
    rope->isFistAfterReset = true;
    b.engine.frames(1);
    b.press(TouchBoard::handleAt(rope, 0));
    ASSERT_TRUE(b.touch->currentHandle.get()) << "a handle low at the side can be grabbed";
    // The ray from the camera to (5.5, 10) is about 23 units long at the board, against 20 to the
    // middle, and 1.05 times that at the ground. A reach measured for the middle alone would lose
    // the handle here; instead it must follow to (5.775, 10.5).
    for (pb::Vec3 p : {pb::Vec3{5.5f, 10, 0}, pb::Vec3{-5.5f, -10, 0}, pb::Vec3{5, -9, 0}}) {
        b.move(p);
        EXPECT_TRUE(pb::nearlyEqual(TouchBoard::handleAt(rope, 0), p * 1.05f, 1e-3f))
            << "ground at " << p.x << ", " << p.y;
    }
    // After the far corners the same grab must still end normally, with the handle taken by a pin.
    b.move(b.pinAt(2));
    b.release(b.pinAt(2));
    EXPECT_TRUE(b.pin(2)->isFull);
}

}  // namespace
