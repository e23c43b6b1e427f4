// Distance joints: the links a rope's rigs hang by.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "pb/physics/DistanceJoint.h"
#include "pb/physics/Rigidbody.h"

namespace {

// Hangs a weight from a kinematic anchor by a distance joint, runs the simulation and measures how
// far the weight has gone. makeChain builds the pair for both tests; the pointers it returns hold
// only as long as the engine keeps the objects.
struct Chain {
    pb::GameObject* anchor;
    pb::GameObject* weight;
};

Chain makeChain(pb::Engine& engine, float maxLength) {
    auto* anchor = engine.createObject("anchor");
    anchor->addComponent<pb::Rigidbody>()->setKinematic(true);
    auto* weight = engine.createObject("weight");
    // Starts inside the link length of 1 that the tests use, so the link is slack until the weight
    // has fallen.
    weight->transform()->setPosition({0.5f, 0, 0});
    weight->addComponent<pb::Rigidbody>();
    auto* joint = weight->addComponent<pb::DistanceJoint>();
    joint->connectedBody = anchor->getComponent<pb::Rigidbody>();
    joint->maxLength = maxLength;
    return {anchor, weight};
}

TEST(DistanceJoint, AWeightHangsWithinTheLinkLengthAndFollowsAMovedAnchor) {
    pb::Engine engine;
    Chain c = makeChain(engine, 1.0f);
    engine.runFor(3.0);
    pb::Vec3 w = c.weight->transform()->position();
    EXPECT_LE(pb::distance(w, c.anchor->transform()->position()), 1.05f);
    EXPECT_LT(w.y, -0.8f) << "it hangs below the anchor";
    c.anchor->transform()->setPosition({4, 2, 0});  // moved by the game, as a tween would
    engine.runFor(3.0);
    EXPECT_LE(pb::distance(c.weight->transform()->position(), {4, 2, 0}), 1.05f);
}

TEST(DistanceJoint, SurvivesItsBodiesGoingAway) {
    pb::Engine engine;
    Chain c = makeChain(engine, 1.0f);
    engine.frames(5);
    c.anchor->setActive(false);  // the body and its joint go; the link waits for it
    engine.runFor(0.5);
    float fallen = c.weight->transform()->position().y;
    // With the anchor at height 0 and a link of 1, a weight still held could not get this low.
    EXPECT_LT(fallen, -1.0f);
    c.anchor->setActive(true);
    engine.frames(5);
    engine.destroy(c.anchor);
    engine.frames(5);
    SUCCEED();
}

}  // namespace
