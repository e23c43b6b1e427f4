// A rope left alone comes to a standstill (its chain stops being stepped), and whatever moves a
// rope in play sets it swinging again: a ball's hit, a handle moved.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "PlaySceneFixture.h"
#include "board/Rope.h"
#include "pb/physics/Rigidbody.h"

namespace gametest {
namespace {

struct Stir {
    std::string name;
    std::function<void(Rope&)> apply;
};
void PrintTo(const Stir& stir, std::ostream* os) {
    *os << stir.name;
}

// No balls, so nothing strikes the board's starting rope unless the test does.
class RopeRest : public PlayScene, public ::testing::WithParamInterface<Stir> {
protected:
    void seed(pb::PreferenceStore& store) override {
        PlayScene::seed(store);
        store.setInt(keys::ballCount(1), 0);
    }
    Rope* startingRope() const {
        for (const auto& r : thrower()->ropes)
            if (pb::GameObject* go = r.get())
                if (Rope* rope = go->getComponent<Rope>(); rope && rope->index == 0) return rope;
        return nullptr;
    }
    // The inner rigs: the ones that swing (the end ones ride on the handles).
    static bool still(const Rope& rope) {
        for (size_t k = 1; k + 1 < rope.rigs.size(); ++k) {
            auto* body = rope.rigs[k].get()->gameObject()->getComponent<pb::Rigidbody>();
            pb::Vec3 v = body->velocity();
            if (v.x != 0 || v.y != 0) return false;
        }
        return true;
    }
    // Plays until the rope stands still, for at most `seconds` of game time.
    bool comesToRest(const Rope& rope, double seconds) {
        const double end = engine->time().time() + seconds;
        while (engine->time().time() < end) {
            engine->frame(kFrame);
            if (still(rope)) return true;
        }
        return false;
    }
    pb::Vec3 middleRig(const Rope& rope) const {
        return rope.rigs[rope.rigs.size() / 2].get()->position();
    }
};

TEST_P(RopeRest, ARopeAtRestStandsStillUntilItIsStirred) {
    Rope* rope = startingRope();
    ASSERT_TRUE(rope);
    ASSERT_TRUE(comesToRest(*rope, 10)) << "the rope never came to a standstill";
    const pb::Vec3 before = middleRig(*rope);
    engine->frames(30);
    EXPECT_TRUE(pb::nearlyEqual(middleRig(*rope), before)) << "a rope at rest does not drift";

    GetParam().apply(*rope);
    engine->frames(6);
    EXPECT_FALSE(pb::nearlyEqual(middleRig(*rope), before, 1e-3f)) << "the rope did not move";
    EXPECT_TRUE(comesToRest(*rope, 10)) << "the rope did not settle again";
}

INSTANTIATE_TEST_SUITE_P(
    Stirs, RopeRest,
    ::testing::Values(
        Stir{"AHit",
             [](Rope& rope) {
                 rope.AddForce(rope.rigs[rope.rigs.size() / 2].get()->position(), {0, 1, 0});
             }},
        Stir{"AHandleMoved",
             [](Rope& rope) {
                 pb::Transform* h = rope.handles[1].get();
                 h->setPosition(h->position() + pb::Vec3{0, 0.8f, 0});
             }}),
    [](const ::testing::TestParamInfo<Stir>& info) { return info.param.name; });

}  // namespace
}  // namespace gametest
