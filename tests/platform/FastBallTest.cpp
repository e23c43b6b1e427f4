// Fast balls against thin ropes: a ball of the game's size fired at a rope collider (a box the
// game's way: scaled across by its thickness and along by its length, turned by lookAt) at
// speeds from a ball's bounce speed up to several times the fastest a ball reaches, straight on
// and slanted, in the middle and near either end, from either side. Through the runtime's
// physics at the game's fixed step, every ball bounces back and never comes out on the far side.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "pb/core/Engine.h"
#include "pb/core/GameObject.h"
#include "pb/core/Log.h"
#include "pb/core/Time.h"
#include "pb/core/Transform.h"
#include "pb/physics/Collider.h"
#include "pb/physics/Physics.h"
#include "pb/physics/Rigidbody.h"

namespace pb {
namespace {

constexpr float kBallRadius = 0.175f;  // a ball's collider: radius 0.5 at scale 0.35
// From a ball's bounce speed off a rope, past the fastest a ball falls down a whole board, up
// to several times that.
constexpr float kSpeeds[] = {7.5f, 20.0f, 50.0f, 120.0f};
constexpr float kIncidences[] = {0.0f, 40.0f, -40.0f};  // degrees from the rope's normal

struct RopeShape {
    float thickness, length, angleDegrees;
};

std::string shapeName(const RopeShape& s) {
    auto number = [](float v) {
        std::ostringstream out;
        out << std::fabs(v);
        std::string t = out.str();
        for (char& c : t)
            if (c == '.') c = '_';
        return (v < 0 ? "Minus" : "") + t;
    };
    return "Thick" + number(s.thickness) + "Long" + number(s.length) + "Turned" +
           number(s.angleDegrees);
}

class FastBallAtRope : public ::testing::TestWithParam<RopeShape> {
protected:
    FastBallAtRope() {
        log::setSink([](log::Level, std::string_view) {});
    }
    ~FastBallAtRope() override { log::setSink({}); }

    Engine engine;
};

TEST_P(FastBallAtRope, BouncesBackAndNeverComesOutOnTheFarSide) {
    const RopeShape& shape = GetParam();
    const float step = static_cast<float>(Time::kFixedDeltaTime);
    const Vec3 center{0.5f, -1.0f, 0.0f};
    const float a = shape.angleDegrees * kDeg2Rad;
    const Vec3 axis{std::cos(a), std::sin(a), 0};
    const Vec3 normal{-axis.y, axis.x, 0};

    GameObject* rope = engine.createObject("RopeCollider");
    rope->transform()->setPosition(center);
    rope->transform()->setLocalScale({shape.thickness, shape.thickness, shape.length});
    rope->transform()->lookAt(center + axis);
    auto* box = rope->addComponent<BoxCollider>();
    box->setBounciness(0.6f);
    box->setFriction(0);

    // Where along the rope the ball's centre line meets it: the middle and close to each end.
    const float nearEnd = 0.5f * shape.length - 0.1f;
    const float alongs[] = {0.0f, nearEnd, -nearEnd};
    int shots = 0;
    for (float speed : kSpeeds)
        for (float incidence : kIncidences)
            for (float along : alongs)
                for (float side : {1.0f, -1.0f}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "speed " << speed << ", " << incidence
                                 << " degrees from the normal, " << along
                                 << " from the middle, from the " << (side > 0 ? "left" : "right"));
                    const Vec3 n = normal * side;
                    const float i = incidence * kDeg2Rad;
                    const Vec3 direction = -n * std::cos(i) + axis * std::sin(i);
                    const Vec3 target = center + axis * along + n * (0.5f * shape.thickness);
                    // Far enough to arrive part way through a step, not on a step's edge.
                    const float distance = 1.0f + speed * step * 0.37f;
                    GameObject* ball = engine.createObject("Ball");
                    ball->transform()->setPosition(target - direction * distance);
                    ball->transform()->setLocalScale(Vec3::one() * 0.35f);
                    auto* body = ball->addComponent<Rigidbody>();
                    body->setUseGravity(false);
                    body->setFreezeRotation(true);
                    ball->addComponent<SphereCollider>()->setRadius(0.5f);
                    body->setVelocity(direction * speed);

                    auto sideOf = [&](Vec3 p) { return dot(p - center, n); };
                    const int arrival = static_cast<int>(distance / (speed * step)) + 1;
                    for (int frame = 0; frame < arrival + 8; ++frame) {
                        engine.frame(step);
                        ASSERT_GT(sideOf(ball->transform()->position()), 0.0f)
                            << "out on the far side after " << frame + 1 << " steps";
                    }
                    EXPECT_GT(dot(body->velocity(), n), 0.5f * 0.6f * speed * std::cos(i))
                        << "not bounced back";
                    EXPECT_GT(sideOf(ball->transform()->position()),
                              0.5f * shape.thickness + kBallRadius)
                        << "not clear of the rope";
                    Destroy(ball);
                    engine.frame(step);
                    ++shots;
                }
    EXPECT_EQ(shots, 72);
}

// The game's rope collider is 0.2 thick and up to 4.6 long; thinner ones too.
RopeShape shapes[] = {
    {0.2f, 1.2f, 0.0f},  {0.2f, 1.2f, 20.0f},  {0.2f, 1.2f, -45.0f},  {0.2f, 1.2f, 80.0f},
    {0.2f, 3.0f, 0.0f},  {0.2f, 3.0f, 20.0f},  {0.2f, 3.0f, -45.0f},  {0.2f, 3.0f, 80.0f},
    {0.2f, 4.6f, 0.0f},  {0.2f, 4.6f, 20.0f},  {0.2f, 4.6f, -45.0f},  {0.2f, 4.6f, 80.0f},
    {0.05f, 1.2f, 0.0f}, {0.05f, 1.2f, 20.0f}, {0.05f, 1.2f, -45.0f}, {0.05f, 1.2f, 80.0f},
    {0.05f, 3.0f, 0.0f}, {0.05f, 3.0f, 20.0f}, {0.05f, 3.0f, -45.0f}, {0.05f, 3.0f, 80.0f},
    {0.05f, 4.6f, 0.0f}, {0.05f, 4.6f, 20.0f}, {0.05f, 4.6f, -45.0f}, {0.05f, 4.6f, 80.0f},
};

INSTANTIATE_TEST_SUITE_P(Physics, FastBallAtRope, ::testing::ValuesIn(shapes),
                         [](const auto& info) { return shapeName(info.param); });

}  // namespace
}  // namespace pb
