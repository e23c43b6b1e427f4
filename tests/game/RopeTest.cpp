// Ropes on the board: length check and collider, counting, saving and restoring their pins,
// the shake of a hit, the reset and the cloner look.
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
#include "content/Layers.h"
#include "flow/ReferansHolder.h"
#include "flow/SavedKeys.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/physics/Collider.h"
#include "pb/physics/Rigidbody.h"
#include "pb/render/LineRenderer.h"
#include "pb/services/Services.h"

namespace {

// A board with a registry, a thrower that only keeps the rope bookkeeping, and pins. One per
// case: every case runs on its own engine.
struct Board {
    Board() {
        // The sink holds a pointer to this Board, so it must not outlive it. Lines below Warn are
        // dropped, which lets a test check the exact number of warnings.
        pb::log::setSink([this](pb::log::Level level, std::string_view line) {
            if (level >= pb::log::Level::Warn) warnings.emplace_back(line);
        });
        pb::prefs().setInt(keys::kTutorial, 1);
        engine.createObject("Registry")->addComponent<ReferansHolder>();
        thrower = engine.createObject("Thrower")->addComponent<BallThrower>();
        thrower->setEnabled(false);  // no throwing, no saving: the ropes' counters only
    }
    // Members are destroyed in reverse order, so warnings goes before the engine does. Taking the
    // sink out here, before any member is destroyed, keeps a warning logged during the engine's
    // teardown from being written into a dead vector.
    ~Board() { pb::log::setSink({}); }

    // Pins at the given places, listed in this order under one container.
    void makePins(const std::vector<pb::Vec3>& places) {
        pb::GameObject* root = engine.createObject("Pins");
        // The container stays inactive while it is being filled, so the pins and their list come
        // alive together in the last line, when the list is complete.
        root->setActive(false);
        for (size_t i = 0; i < places.size(); ++i) {
            pb::GameObject* go = engine.createObject("Pin" + std::to_string(i), root->transform());
            go->setTag("Pin");
            go->setLayer(content::layers::pin());
            go->transform()->setPosition(places[i]);
            go->addComponent<pb::SphereCollider>()->setRadius(0.4f);
            go->addComponent<Pin>();
            pinObjects.push_back(go);
        }
        Pins* list = root->addComponent<Pins>();
        // The list takes the order of pinObjects, so an index into one is an index into the other,
        // and it is also the pin number found in the saved keys. Call makePins once per Board: a
        // second call would append to pinObjects and list the earlier pins again under the new
        // container.
        for (pb::GameObject* p : pinObjects) list->pins.emplace_back(p);
        root->setActive(true);
    }
    Pin* pin(int i) const { return pinObjects[static_cast<size_t>(i)]->getComponent<Pin>(); }
    pb::Vec3 pinAt(int i) const {
        return pinObjects[static_cast<size_t>(i)]->transform()->position();
    }

    // A rope built like the rope template: two handles, rigs on a straight line, a line, a
    // collider child and its three materials. It starts at the next frame.
    Rope* makeRope(pb::Vec3 a, pb::Vec3 b, int rigCount = 5) {
        // The 3 is the force that the shake case reckons with. The x and y of the last vector are
        // the collider's cross-section, which stay as given, while its z is replaced by the rope's
        // length, as the length case checks.
        gametest::TestRopeLook look{normal,   wrong, cloner,         templateMaterial,
                                    rigCount, 3,     {0.2f, 0.3f, 1}};
        return gametest::buildTestRope(engine, a, b, look);
    }
    Handle* handle(Rope* rope, int i) const {
        return rope->handles[static_cast<size_t>(i)].get()->gameObject()->getComponent<Handle>();
    }
    pb::Vec3 handleAt(Rope* rope, int i) const {
        return rope->handles[static_cast<size_t>(i)].get()->position();
    }
    // The board's starting rope: its handles stand on two pins from the editor.
    Rope* makeStartingRope(int pinA, int pinB) {
        // Needs makePins first, and has to run before the first frame, because the save at the
        // rope's start takes the pins from the handle fields set below.
        Rope* rope = makeRope(pinAt(pinA), pinAt(pinB));
        for (int i = 0; i < 2; ++i) {
            int p = i == 0 ? pinA : pinB;
            handle(rope, i)->firstSet = true;
            handle(rope, i)->currentPin = pinObjects[static_cast<size_t>(p)];
            // The handle's pin and the pin's own flag are two separate records of the same fact.
            // Both are set by hand here, since nothing has been dropped on the pin to set them.
            pin(p)->isFull = true;
        }
        return rope;
    }
    // Writes the three keys as if an earlier session had left them. The index is the one the rope
    // will get at its start, so set ropeTotalCount to match, and call this before the frame in
    // which the rope is meant to load it.
    static void save(int index, int saved, int a, int b) {
        pb::prefs().setInt(keys::rope(index), saved);
        pb::prefs().setInt(keys::ropeHandle1(index), a);
        pb::prefs().setInt(keys::ropeHandle2(index), b);
    }
    // Asks for the state in the hierarchy, so it is also false when a parent of the collider's
    // object is switched off.
    static bool colliderOn(Rope* rope) {
        return rope->ropeCollider.get()->gameObject()->activeInHierarchy();
    }
    // The raw pointer is for comparing identity: two materials of the same colour still count as
    // different.
    const pb::Material* lineMaterial(Rope* rope) const {
        return rope->lineRenderer.get()->material().get();
    }

    pb::Engine engine;  // first: everything below lives in it
    BallThrower* thrower = nullptr;
    std::vector<pb::GameObject*> pinObjects;
    std::vector<std::string> warnings;
    // Differs from the three materials below, so a line still wearing the template's fails every
    // material check.
    std::shared_ptr<pb::Material> templateMaterial =
        pb::Material::make("template", pb::Color::white());
    std::shared_ptr<pb::Material> normal = pb::Material::make("normal", pb::Color::green());
    std::shared_ptr<pb::Material> wrong = pb::Material::make("wrong", {1, 0, 0});
    std::shared_ptr<pb::Material> cloner = pb::Material::make("cloner", {0, 0, 1}, "stripes");
};

TEST(RopeLength, LimitIsInclusiveAndATooLongRopeStillCountsAndSaves) {
    struct Case {
        const char* name;
        float secondPinX;
        bool tooLong;
    };
    const Case cases[] = {{"exactly the limit", 4.0f, false}, {"a hair farther", 4.01f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board b;
        b.makePins({{0, 0, 0}, {c.secondPinX, 0, 0}});
        Rope* rope = b.makeStartingRope(0, 1);
        // One frame is enough for the rope's start, its save and its length check.
        b.engine.frames(1);

        EXPECT_EQ(rope->isLong, c.tooLong);
        EXPECT_EQ(b.lineMaterial(rope), c.tooLong ? b.wrong.get() : b.normal.get());
        EXPECT_EQ(Board::colliderOn(rope), !c.tooLong);
        if (!c.tooLong) {
            pb::Transform* col = rope->ropeCollider.get();
            // With handles at x = 0 and x = 4 the collider sits halfway, at 2, looks along (0 - 4)
            // / 4 = -1, and is stretched to the full 4 units in z.
            EXPECT_TRUE(pb::nearlyEqual(col->position(), {2, 0, 0}));
            EXPECT_TRUE(pb::nearlyEqual(col->forward(), {-1, 0, 0})) << "faces the first handle";
            EXPECT_TRUE(pb::nearlyEqual(col->localScale(), {0.2f, 0.3f, 4}));
        }
        // Counted as the starting rope and saved at its start, long or not.
        EXPECT_TRUE(rope->isLoadEffected);
        EXPECT_EQ(b.thrower->loadedRopeCount, 1);
        EXPECT_EQ(pb::prefs().getInt(keys::rope(0)), 1);
        // The fallback of -1 matters: pin 0 is a valid number, so with a fallback of 0 a missing
        // key would pass for a saved one.
        EXPECT_EQ(pb::prefs().getInt(keys::ropeHandle1(0), -1), 0);
        EXPECT_EQ(pb::prefs().getInt(keys::ropeHandle2(0), -1), 1);
    }
}

TEST(RopeLength, LineFollowsTheRigsLocalPositions) {
    Board b;
    b.makePins({{0, 0, 0}, {3, 0, 0}});
    Rope* rope = b.makeStartingRope(0, 1);
    // Off the origin, the local and world positions of the rigs under the rope differ, so a line
    // fed with world positions would fail below.
    rope->transform()->setPosition({1, 2, 0});
    b.engine.frames(1);
    pb::LineRenderer* line = rope->lineRenderer.get();
    ASSERT_EQ(line->positionCount(), 5);
    // Moved after the rope has started, so the line has to be refreshed by a later frame and not
    // only filled at the start.
    rope->rigs[2].get()->setLocalPosition({1.5f, -0.7f, 0});
    b.engine.frames(1);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_TRUE(pb::nearlyEqual(line->position(static_cast<int>(k)),
                                    rope->rigs[k].get()->localPosition()))
            << "point " << k;
}

TEST(RopeCounting, IndicesInStartOrderAndOnlyTheStartingRopeCountsItself) {
    struct Case {
        const char* name;
        bool afterReset;
        int counted;
    };
    const Case cases[] = {{"starting rope", false, 1}, {"first rope after a reset", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board b;
        // Neither rope has a saved position or a set handle.
        Rope* first = b.makeRope({-2, -6, 0}, {2, -6, 0});
        // Has to be set before the first frame, because the rope takes its index and decides
        // whether to count itself when it starts.
        first->isFistAfterReset = c.afterReset;
        Rope* second = b.makeRope({-2, -8, 0}, {2, -8, 0});
        second->isFistAfterReset = c.afterReset;
        b.engine.frames(1);

        EXPECT_EQ(first->index, 0);
        EXPECT_EQ(second->index, 1);
        EXPECT_EQ(b.thrower->ropeTotalCount, 2);
        ASSERT_EQ(b.thrower->ropes.size(), 2u);
        EXPECT_TRUE(b.thrower->ropes[0].refersTo(first->gameObject()));
        EXPECT_TRUE(b.thrower->ropes[1].refersTo(second->gameObject()));
        // The second rope is not counted in either case, so the expected total doubles as the
        // expected flag of the first one.
        EXPECT_EQ(first->isLoadEffected, c.counted == 1);
        EXPECT_FALSE(second->isLoadEffected);
        EXPECT_EQ(b.thrower->loadedRopeCount, c.counted);
        EXPECT_FALSE(pb::prefs().hasKey(keys::rope(0))) << "nothing to save for unset ropes";
    }
}

TEST(RopeCounting, StartingRopeThatStartsBeforeItsPinsSavesTheirPlaces) {
    Board b;
    Rope* rope = b.makeRope({0, 0, 0}, {3, 0, 0});  // created, and so started, first
    // The pin at index 0 is left free on purpose. The handles stand on pins 1 and 2, so neither a
    // zero left by default nor the handle's own number can pass for the right answer.
    b.makePins({{-3, 0, 0}, {0, 0, 0}, {3, 0, 0}});
    for (int i = 0; i < 2; ++i) {
        b.handle(rope, i)->firstSet = true;
        b.handle(rope, i)->currentPin = b.pinObjects[static_cast<size_t>(i + 1)];
        b.pin(i + 1)->isFull = true;
    }
    b.engine.frames(1);
    EXPECT_EQ(pb::prefs().getInt(keys::rope(0)), 1);
    EXPECT_EQ(pb::prefs().getInt(keys::ropeHandle1(0), -1), 1);
    EXPECT_EQ(pb::prefs().getInt(keys::ropeHandle2(0), -1), 2);
}

TEST(RopeRestore, SavedPositionRestoresOntoItsPinsAndTheStartSkipsOneSave) {
    enum class Before { NoPins, OtherPins, SamePins };
    struct Case {
        const char* name;
        Before before;
    };
    const Case cases[] = {{"handles on no pin", Before::NoPins},
                          {"handles named other pins", Before::OtherPins},
                          {"handles already named the saved pins", Before::SamePins}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board b;
        // The next rope takes the current total as its index, so it becomes 1 and reads the keys
        // saved under 1 below.
        b.thrower->ropeTotalCount = 1;  // the starting rope took index 0
        b.makePins({{-2, 0, 0}, {0, 0, 0}, {2, 0, 0}, {0, 3, 0}});
        // Saved as set, with a marker the save itself never writes (it writes 1).
        Board::save(1, 5, 2, 0);

        Rope* rope = b.makeRope({-2, -6, 0}, {2, -6, 0});
        // Pins 1 and 3 start out taken, and the restore has to free them when it moves the handles
        // away.
        if (c.before == Before::OtherPins) {
            b.handle(rope, 0)->currentPin = b.pinObjects[1];
            b.handle(rope, 1)->currentPin = b.pinObjects[3];
            b.pin(1)->isFull = b.pin(3)->isFull = true;
        } else if (c.before == Before::SamePins) {
            // Here the pins to let go of are the same as the pins to take. A restore that freed
            // the old ones after filling the new ones would leave both marked empty.
            b.handle(rope, 0)->currentPin = b.pinObjects[2];
            b.handle(rope, 1)->currentPin = b.pinObjects[0];
            b.pin(2)->isFull = b.pin(0)->isFull = true;
        }
        b.engine.frames(1);

        EXPECT_EQ(rope->index, 1);
        EXPECT_TRUE(pb::nearlyEqual(b.handleAt(rope, 0), b.pinAt(2)));
        EXPECT_TRUE(pb::nearlyEqual(b.handleAt(rope, 1), b.pinAt(0)));
        EXPECT_TRUE(b.handle(rope, 0)->firstSet && b.handle(rope, 1)->firstSet);
        EXPECT_TRUE(b.handle(rope, 0)->currentPin.refersTo(b.pinObjects[2]));
        EXPECT_TRUE(b.handle(rope, 1)->currentPin.refersTo(b.pinObjects[0]));
        EXPECT_TRUE(b.pin(2)->isFull);
        EXPECT_TRUE(b.pin(0)->isFull);
        EXPECT_FALSE(b.pin(1)->isFull);
        EXPECT_FALSE(b.pin(3)->isFull);
        EXPECT_TRUE(Board::colliderOn(rope));
        EXPECT_TRUE(rope->isLoadEffected);
        EXPECT_EQ(b.thrower->loadedRopeCount, 1);
        EXPECT_FALSE(rope->isLoaded) << "the skipped save clears it";
        EXPECT_EQ(pb::prefs().getInt(keys::rope(1)), 5) << "the save at the start wrote nothing";

        // The start used up the one skipped save, so this call goes through and the marker 5 turns
        // into 1.
        rope->SavePosition();
        EXPECT_EQ(pb::prefs().getInt(keys::rope(1)), 1) << "the next save writes";
        EXPECT_EQ(pb::prefs().getInt(keys::ropeHandle1(1)), 2);
        EXPECT_EQ(pb::prefs().getInt(keys::ropeHandle2(1)), 0);
    }
}

TEST(RopeRestore, SavedPinOutsideTheBoardLeavesTheRopeUnplaced) {
    struct Case {
        const char* name;
        int a, b;
    };
    // With four pins the valid numbers are 0 to 3, so 4 is the first one past the end. In the
    // second case the first number is good and only the other is bad: both must be checked before
    // either handle is placed, or pin 1 would end up full.
    const Case cases[] = {
        {"first past the end", 4, 0}, {"second negative", 1, -1}, {"both far out", 1000, 99999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board b;
        b.makePins({{-3, 0, 0}, {0, 0, 0}, {3, 0, 0}, {0, 3, 0}});
        b.thrower->ropeTotalCount = 1;
        Board::save(1, 1, c.a, c.b);
        Rope* rope = b.makeRope({-2, -6, 0}, {2, -6, 0});
        b.engine.frames(1);

        EXPECT_EQ(b.warnings.size(), 1u);
        EXPECT_TRUE(pb::nearlyEqual(b.handleAt(rope, 0), {-2, -6, 0}));
        EXPECT_TRUE(pb::nearlyEqual(b.handleAt(rope, 1), {2, -6, 0}));
        EXPECT_FALSE(b.handle(rope, 0)->firstSet || b.handle(rope, 1)->firstSet);
        for (int p = 0; p < 4; ++p) EXPECT_FALSE(b.pin(p)->isFull) << "pin " << p;
        EXPECT_FALSE(rope->isLoadEffected);
        EXPECT_FALSE(rope->isLoaded);
        EXPECT_EQ(b.thrower->loadedRopeCount, 0);
        // The rope is 4 units long, which is within the limit, so the collider is off because the
        // rope has no place and not because of its length.
        EXPECT_FALSE(Board::colliderOn(rope));
        b.engine.frames(3);
        EXPECT_EQ(b.warnings.size(), 1u) << "one line, not one per frame";
    }
}

TEST(RopeShake, HitPushesEachRigByItsDistanceFromTheContact) {
    // force 3, contact at the origin, the ball leaving along +y.
    struct Case {
        pb::Vec3 rig;
        pb::Vec3 velocity;
    };
    // The expected velocities follow force * (distance - 1) along the ball's direction: 3 * (0 -
    // 1) = -3 at the contact, 3 * (0.5 - 1) = -1.5 at half a unit, and 3 * (3 - 1) = 6 at three
    // units. Only the distance counts, not the side the rig is on.
    const Case cases[] = {
        {{0, 0, 0}, {0, -3, 0}},  // at the contact: pushed against the ball, fully
        {{0.5f, 0, 0}, {0, -1.5f, 0}}, {{1, 0, 0}, {0, 0, 0}},  // one unit away: nothing
        {{0, 2, 0}, {0, 3, 0}},  // two units away: force along the ball's direction
        {{-3, 0, 0}, {0, 6, 0}},
    };
    Board b;
    Rope* rope = b.makeRope({-4, 0, 0}, {4, 0, 0}, static_cast<int>(std::size(cases)));
    for (size_t k = 0; k < std::size(cases); ++k) {
        pb::Transform* rig = rope->rigs[k].get();
        rig->setPosition(cases[k].rig);
        auto* body = rig->gameObject()->getComponent<pb::Rigidbody>();
        // A kinematic body does not answer to forces, and gravity would add a velocity of its own
        // during the frame below, so both are switched off.
        body->setKinematic(false);
        body->setUseGravity(false);
    }
    b.engine.frames(1);
    // The frame that starts the rope must leave the rigs where they were put and at rest.
    // Otherwise the distances in the table would be wrong, so these are asserts and stop the case.
    for (size_t k = 0; k < std::size(cases); ++k) {
        ASSERT_TRUE(pb::nearlyEqual(rope->rigs[k].get()->position(), cases[k].rig)) << k;
        ASSERT_TRUE(pb::nearlyEqual(
            rope->rigs[k].get()->gameObject()->getComponent<pb::Rigidbody>()->velocity(), {}));
    }

    // The velocities are read right after this call with no frame in between, so the push has to
    // show at once. A frame here would let joints and handles disturb the values.
    rope->AddForce({0, 0, 0}, {0, 1, 0});
    for (size_t k = 0; k < std::size(cases); ++k) {
        pb::Vec3 v = rope->rigs[k].get()->gameObject()->getComponent<pb::Rigidbody>()->velocity();
        EXPECT_TRUE(pb::nearlyEqual(v, cases[k].velocity, 1e-3f))
            << "rig " << k << " got " << v.x << ", " << v.y;
    }
}

TEST(RopeReset, ForgetsTheRopeAndOwesItAgain) {
    struct Case {
        const char* name;
        bool onPins;
        bool counted;
        int loadedAfter;
    };
    // A rope waiting to be placed was never counted: taking it off the board keeps the count.
    const Case cases[] = {{"set rope on two pins", true, true, 0},
                          {"counted rope on no pin", false, true, 0},
                          {"rope waiting to be placed", false, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board b;
        b.makePins({{-3, 0, 0}, {0, 0, 0}, {3, 0, 0}});
        b.thrower->ropeTotalCount = 2;
        // Set by hand to stand for a rope already counted, so that a reset has something to take
        // off. The rope made below has index 2 and unset handles, and so does not add itself.
        b.thrower->loadedRopeCount = 1;
        Rope* rope = b.makeRope({-2, -6, 0}, {2, -6, 0});
        b.engine.frames(1);
        ASSERT_EQ(rope->index, 2);
        if (c.onPins) {
            for (int i = 0; i < 2; ++i) {
                b.handle(rope, i)->firstSet = true;
                b.handle(rope, i)->currentPin = b.pinObjects[static_cast<size_t>(i)];
                b.pin(i)->isFull = true;
            }
            rope->SavePosition();
            ASSERT_EQ(pb::prefs().getInt(keys::rope(2)), 1);
        } else {
            // Written after the rope has started, so it is not loaded. It only puts keys in the
            // store for the reset to delete.
            Board::save(2, 1, 0, 1);
        }
        // This flag decides whether the reset lowers loadedRopeCount: from 1 to 0 if the rope was
        // counted, and left at 1 if not.
        rope->isLoadEffected = c.counted;
        // The rope pointer dangles once the object is gone, so what follows the reset asks through
        // this reference, which reads as null after the removal.
        pb::Ref<pb::GameObject> object(rope->gameObject());

        rope->ResetMe();
        EXPECT_FALSE(pb::prefs().hasKey(keys::rope(2)));
        EXPECT_FALSE(pb::prefs().hasKey(keys::ropeHandle1(2)));
        EXPECT_FALSE(pb::prefs().hasKey(keys::ropeHandle2(2)));
        for (int p = 0; p < 3; ++p) EXPECT_FALSE(b.pin(p)->isFull) << "pin " << p;
        EXPECT_EQ(b.thrower->loadedRopeCount, c.loadedAfter);
        // The rope is owed again in all three cases, whether it was counted or not.
        EXPECT_EQ(b.thrower->ropeCount, 1);
        EXPECT_TRUE(object.get()->destroyPending());
        b.engine.frames(1);
        EXPECT_FALSE(object.get()) << "removed at the end of the frame";
    }
}

TEST(RopeCloner, TextureSlidesAndATooLongClonerStillShowsWrong) {
    Board b;
    b.makePins({{0, 0, 0}, {3, 0, 0}, {6, 0, 0}});
    Rope* rope = b.makeStartingRope(0, 1);
    b.engine.frames(1);
    rope->SetMeDouble();
    b.engine.runFor(1.0);
    EXPECT_TRUE(rope->doubleRope);
    EXPECT_EQ(b.lineMaterial(rope), b.cloner.get());
    // Read from the engine instead of assuming 1.0, because whole frames need not add up to
    // exactly one second. The slide is half a unit per second, so the offset is about 0.5 here.
    float t = static_cast<float>(b.engine.time().time());
    // Guards the next check: with a clock stuck at 0, an offset that did not move would match as
    // well.
    EXPECT_GT(t, 0.9f);
    EXPECT_NEAR(b.cloner->mainTextureOffset.x, 0.5f * t, 1e-4f);
    EXPECT_EQ(b.cloner->mainTextureOffset.y, 0);

    // The other handle stays at x = 0. The rope is still a cloner, so this shows that the wrong
    // material wins over the cloner's.
    rope->handles[1].get()->setPosition(b.pinAt(2));  // 6 units: too long
    b.engine.frames(1);
    EXPECT_EQ(b.lineMaterial(rope), b.wrong.get());
    EXPECT_TRUE(rope->isLong);
}

TEST(RopeRigs, SetRigsLaysTheInnerRigsEvenlyBetweenTheHandles) {
    Board b;
    Rope* rope = b.makeRope({-2, 1, 0}, {4, 4, 0}, 4);
    // The rope is built with its rigs already on a straight line, so they are all thrown off it
    // first. Otherwise a SetRigs that did nothing would pass.
    for (auto& r : rope->rigs) r.get()->setPosition({9, 9, 0});
    rope->SetRigs();
    EXPECT_TRUE(pb::nearlyEqual(rope->rigs[0].get()->position(), {9, 9, 0})) << "ends stay";
    // Four rigs make three equal steps from (-2, 1) to (4, 4), each (6 / 3, 3 / 3) = (2, 1). Rig 1
    // therefore lands on (0, 2) and rig 2 on (2, 3).
    EXPECT_TRUE(pb::nearlyEqual(rope->rigs[1].get()->position(), {0, 2, 0}));
    EXPECT_TRUE(pb::nearlyEqual(rope->rigs[2].get()->position(), {2, 3, 0}));
    EXPECT_TRUE(pb::nearlyEqual(rope->rigs[3].get()->position(), {9, 9, 0}));
}

}  // namespace
