// Portal pairs: a ball entering one leaves from the other, once per entry.
#include <gtest/gtest.h>

#include <vector>

#include "balls/BallBehaviour.h"
#include "board/Portal.h"
#include "board/PortalPatrent.h"
#include "flow/SavedKeys.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/physics/Collider.h"
#include "pb/physics/Physics.h"
#include "pb/physics/Rigidbody.h"
#include "pb/render/TrailRenderer.h"
#include "pb/services/Services.h"

namespace {

// One frame is one physics step, so every trigger report is seen right after its step.
constexpr double kStep = 0.02;

// A pair with portal 0 at (-4, 0) facing down and portal 1 at (4, 4) facing up, and things
// that move through them without gravity.
struct PortalBoard {
    PortalBoard() {
        pb::log::setSink([](pb::log::Level, std::string_view) {});
        pb::prefs().setInt(keys::kTutorial, 1);
        engine.physics().setGravity({0, 0, 0});
        pb::GameObject* root = engine.createObject("Portals");
        root->setActive(false);
        pair = root->addComponent<PortalPatrent>();
        const pb::Vec3 places[] = {{-4, 0, 0}, {4, 4, 0}};
        const pb::Vec3 facing[] = {{0, -1, 0}, {0, 1, 0}};
        for (int i = 0; i < 2; ++i) {
            pb::GameObject* go =
                engine.createObject("Portal" + std::to_string(i), root->transform());
            go->transform()->setPosition(places[i]);
            go->transform()->setRotation(pb::Quat::lookRotation(facing[i], {0, 0, -1}));
            auto* trigger = go->addComponent<pb::SphereCollider>();
            trigger->setRadius(1);
            trigger->setTrigger(true);
            go->addComponent<Portal>();
            pair->portals[static_cast<size_t>(i)] = go->transform();
            portals.push_back(go);
        }
        root->setActive(true);
    }
    ~PortalBoard() { pb::log::setSink({}); }

    // A ball (or, with another tag, anything else) at `at` moving with `velocity`.
    pb::GameObject* makeMover(const char* tag, pb::Vec3 at, pb::Vec3 velocity) {
        pb::GameObject* go = engine.createObject(tag);
        go->setTag(tag);
        go->transform()->setPosition(at);
        auto* body = go->addComponent<pb::Rigidbody>();
        body->setUseGravity(false);
        go->addComponent<pb::SphereCollider>()->setRadius(0.2f);
        go->addComponent<pb::TrailRenderer>()->setTime(5);
        if (std::string_view(tag) == "Ball") go->addComponent<BallBehaviour>()->force = 8;
        body->setVelocity(velocity);
        return go;
    }
    static pb::Rigidbody* body(pb::GameObject* go) { return go->getComponent<pb::Rigidbody>(); }
    bool listed(pb::GameObject* ball) const {
        for (const auto& b : pair->balls)
            if (b.refersTo(ball)) return true;
        return false;
    }
    // Steps until the object is within `radius` of `place`, at most `maxSteps`.
    bool stepUntilNear(pb::GameObject* go, pb::Vec3 place, float radius, int maxSteps = 200) {
        for (int i = 0; i < maxSteps; ++i) {
            engine.frame(kStep);
            if (pb::distance(go->transform()->position(), place) < radius) return true;
        }
        return false;
    }

    pb::Engine engine;  // first: everything below lives in it
    PortalPatrent* pair = nullptr;
    std::vector<pb::GameObject*> portals;
};

TEST(PortalPair, PortalsKnowTheirPlaceAndPartner) {
    PortalBoard b;
    b.engine.frames(1);
    for (int i = 0; i < 2; ++i) {
        Portal* p = b.portals[static_cast<size_t>(i)]->getComponent<Portal>();
        EXPECT_EQ(p->index, i);
        EXPECT_TRUE(p->portalPatrent.refersTo(b.pair));
        EXPECT_TRUE(p->otherPortal.refersTo(b.portals[static_cast<size_t>(1 - i)]->transform()));
    }
}

TEST(PortalPair, OneEntryMakesOneJumpOutOfThePartner) {
    struct Case {
        const char* name;
        int entry;
        pb::Vec3 start, velocity;
    };
    const Case cases[] = {{"into portal 0", 0, {-8, 0, 0}, {6, 0, 0}},
                          {"into portal 1", 1, {4, 10, 0}, {0, -6, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortalBoard b;
        pb::GameObject* ball = b.makeMover("Ball", c.start, c.velocity);
        pb::Transform* exit = b.portals[static_cast<size_t>(1 - c.entry)]->transform();
        pb::Vec3 entryPlace = b.portals[static_cast<size_t>(c.entry)]->transform()->position();
        b.engine.frames(3, kStep);
        ASSERT_FALSE(ball->getComponent<pb::TrailRenderer>()->points().empty());

        // Step until the jump: the ball stands at the partner's centre, moving along its
        // forward axis at the ball's own speed, and its trail starts there.
        ASSERT_TRUE(b.stepUntilNear(ball, exit->position(), 1e-3f));
        EXPECT_TRUE(
            pb::nearlyEqual(PortalBoard::body(ball)->velocity(), exit->forward() * 8, 1e-3f));
        for (const pb::TrailPoint& p : ball->getComponent<pb::TrailRenderer>()->points())
            EXPECT_LT(pb::distance(p.position, exit->position()), 0.5f) << "no streak across";
        EXPECT_TRUE(b.listed(ball));

        // The next step reports the enter of the exit portal and the leave of the entry one.
        b.engine.frame(kStep);
        EXPECT_FALSE(b.listed(ball));
        EXPECT_LT(pb::distance(ball->transform()->position(), exit->position()), 1.0f);

        // It flies on out of the partner and is never sent back.
        for (int i = 0; i < 50; ++i) {
            b.engine.frame(kStep);
            EXPECT_GT(pb::distance(ball->transform()->position(), entryPlace), 2.0f)
                << "step " << i;
        }
        pb::Vec3 expected =
            exit->position() + exit->forward() * (8 * 51 * static_cast<float>(kStep));
        EXPECT_TRUE(pb::nearlyEqual(ball->transform()->position(), expected, 0.05f));
        EXPECT_TRUE(b.pair->balls.empty());
    }
}

TEST(PortalPair, ThingsThatAreNotBallsPassThrough) {
    PortalBoard b;
    pb::GameObject* box = b.makeMover("Untagged", {-8, 0, 0}, {6, 0, 0});
    for (int i = 0; i < 120; ++i) {
        b.engine.frame(kStep);
        pb::Vec3 p = box->transform()->position();
        EXPECT_NEAR(p.y, 0, 1e-3f);
        EXPECT_NEAR(p.x, -8 + 6 * kStep * (i + 1), 1e-2f);
    }
    EXPECT_GT(box->transform()->position().x, 0) << "went through portal 0";
    EXPECT_TRUE(b.pair->balls.empty());
}

TEST(PortalPair, BallThatLingersInTheExitCanEnterAgainAfterLeaving) {
    PortalBoard b;
    pb::GameObject* ball = b.makeMover("Ball", {-8, 0, 0}, {6, 0, 0});
    pb::Transform* exit = b.portals[1]->transform();
    pb::Vec3 entryPlace = b.portals[0]->transform()->position();
    ASSERT_TRUE(b.stepUntilNear(ball, exit->position(), 1e-3f));

    // It stops inside the exit portal: no jump however long it stays.
    PortalBoard::body(ball)->setVelocity({});
    b.engine.frames(30, kStep);
    EXPECT_TRUE(pb::nearlyEqual(ball->transform()->position(), exit->position(), 1e-3f));

    // It drifts out of the exit portal and comes back into it: a new entry, a new jump.
    PortalBoard::body(ball)->setVelocity({3, 0, 0});
    b.engine.frames(40, kStep);  // 2.4 units: out of the volume
    EXPECT_TRUE(pb::nearlyEqual(ball->transform()->position(),
                                exit->position() + pb::Vec3{2.4f, 0, 0}, 0.05f))
        << "left without a jump";
    EXPECT_FALSE(b.listed(ball));
    PortalBoard::body(ball)->setVelocity({-6, 0, 0});
    ASSERT_TRUE(b.stepUntilNear(ball, entryPlace, 1e-3f));
    EXPECT_TRUE(pb::nearlyEqual(PortalBoard::body(ball)->velocity(), {0, -8, 0}, 1e-3f));
}

}  // namespace
