// The physics step of a busy board: 100, 1,000 or 5,000 balls falling through 30 tilted
// ropes, once through the runtime and once on a bare Box2D world holding the same bodies with
// the same filter (Box2D's own category and mask bits keep the balls from meeting each other).
// The difference is what the runtime adds around Box2D (syncing transforms in and out, the
// contact filter, events).
//
// Balls do not collide with each other. A ball that falls out of the bottom of the board goes
// back to the top at its own column, so the number of falling balls and contacts stays steady.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/physics/Collider.h"
#include "pb/physics/Physics.h"
#include "pb/physics/Rigidbody.h"
#include "platform/physics/PhysicsImpl.h"

namespace {

constexpr float kBallRadius = 0.175f;
constexpr float kStep = 0.02f;
constexpr int kWarmUpSteps = 100;
// The board is 10 wide and 16 tall; balls enter above the top and leave below the bottom.
constexpr float kBoardHalfWidth = 5.0f;
constexpr float kTop = 8.5f;
constexpr float kBottom = -8.5f;
constexpr float kRopeLength = 3.0f;
constexpr float kRopeThickness = 0.2f;
constexpr float kFriction = 0.2f;         // a collider's default
constexpr float kAngularDamping = 0.05f;  // a rigid body's default
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

struct Rope {
    float x, y, angleDegrees;
};

// Ten rows of three ropes, tilted +-20 degrees in a checkerboard, every other row shifted.
std::vector<Rope> ropes() {
    std::vector<Rope> out;
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 3; ++col) {
            float shift = row % 2 == 0 ? -0.6f : 0.6f;
            out.push_back({-3.3f + 3.3f * static_cast<float>(col) + shift,
                           -6.75f + 1.5f * static_cast<float>(row),
                           (row + col) % 2 == 0 ? 20.0f : -20.0f});
        }
    return out;
}

float fraction(float v) {
    return v - std::floor(v);
}

// Where ball i enters the board (its column), and where it starts (anywhere on the board, so
// the run begins close to its steady state).
float columnOf(int i) {
    return (kBoardHalfWidth - 0.3f) * (2.0f * fraction(static_cast<float>(i) * 0.618034f) - 1.0f);
}
float startHeightOf(int i) {
    return kBottom + (kTop - kBottom) * fraction(static_cast<float>(i) * 0.754877f);
}

// --- through the runtime -------------------------------------------------------------------

int64_t gBallHits = 0;

// What a game ball listens for: a hit on a rope (the game plays a sound).
class BallHits : public pb::Behaviour<BallHits> {
public:
    void OnCollisionEnter(const pb::Collision&) override { ++gBallHits; }
};

class RuntimeBoard {
public:
    explicit RuntimeBoard(int balls) : balls(balls) {
        pb::log::setLevel(pb::log::Level::Warn);
        engine_ = std::make_unique<pb::Engine>();
        pb::Physics& physics = engine_->physics();
        const int ballLayer = physics.layer("Balls");
        physics.ignoreLayerCollision(ballLayer, ballLayer);
        for (const Rope& r : ropes()) {
            pb::GameObject* go = engine_->createObject("Rope");
            go->transform()->setPosition({r.x, r.y, 0.0f});
            go->transform()->setLocalEulerAngles({0.0f, 0.0f, r.angleDegrees});
            go->addComponent<pb::BoxCollider>()->setSize({kRopeLength, kRopeThickness, 0.2f});
        }
        for (int i = 0; i < balls; ++i) {
            pb::GameObject* go = engine_->createObject("Ball");
            go->setLayer(ballLayer);
            go->transform()->setPosition({columnOf(i), startHeightOf(i), 0.0f});
            go->addComponent<pb::SphereCollider>()->setRadius(kBallRadius);
            auto* body = go->addComponent<pb::Rigidbody>();
            body->setMass(1.0f);
            go->addComponent<BallHits>();
            balls_.push_back(go->transform());
            bodies_.push_back(body);
        }
        for (int i = 0; i < kWarmUpSteps; ++i) step();
    }

    // What the engine does for the physics in each fixed step, and the board's respawn rule.
    void step() {
        pb::Physics& physics = engine_->physics();
        physics.step(kStep);
        physics.deliverEvents();
        for (int i = 0; i < balls; ++i) {
            pb::Transform* t = balls_[i];
            if (t->position().y >= kBottom) continue;
            t->setPosition({columnOf(i), kTop, 0.0f});
            bodies_[i]->setVelocity({});
            ++respawns_;
        }
    }

    size_t bodyCount() const { return engine_->physics().bodyCount(); }
    // Box2D's own measure of its last world step inside the runtime's step, in milliseconds.
    float worldStepMs() const { return engine_->physics().impl().world.GetProfile().step; }
    int64_t respawns() const { return respawns_; }

    const int balls;

private:
    int64_t respawns_ = 0;
    std::unique_ptr<pb::Engine> engine_;
    std::vector<pb::Transform*> balls_;
    std::vector<pb::Rigidbody*> bodies_;
};

// --- on bare Box2D -------------------------------------------------------------------------

constexpr uint16 kRopeBits = 0x0001;
constexpr uint16 kBallBits = 0x0002;

class Box2DBoard {
public:
    explicit Box2DBoard(int balls) : balls(balls), world_(b2Vec2(0.0f, -9.81f)) {
        for (const Rope& r : ropes()) {
            b2BodyDef def;
            def.type = b2_staticBody;
            def.position.Set(r.x, r.y);
            def.angle = r.angleDegrees * kDegToRad;
            b2PolygonShape box;
            box.SetAsBox(0.5f * kRopeLength, 0.5f * kRopeThickness);
            b2FixtureDef fd;
            fd.shape = &box;
            fd.density = 1.0f;
            fd.friction = kFriction;
            fd.filter.categoryBits = kRopeBits;
            world_.CreateBody(&def)->CreateFixture(&fd);
        }
        b2CircleShape circle;
        circle.m_radius = kBallRadius;
        for (int i = 0; i < balls; ++i) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(columnOf(i), startHeightOf(i));
            def.allowSleep = false;
            def.angularDamping = kAngularDamping;
            b2FixtureDef fd;
            fd.shape = &circle;
            fd.density = 1.0f / (b2_pi * kBallRadius * kBallRadius);  // a mass of 1
            fd.friction = kFriction;
            fd.filter.categoryBits = kBallBits;
            fd.filter.maskBits = static_cast<uint16>(0xFFFF & ~kBallBits);
            b2Body* body = world_.CreateBody(&def);
            body->CreateFixture(&fd);
            balls_.push_back(body);
        }
        for (int i = 0; i < kWarmUpSteps; ++i) step();
    }

    // The step, then a pass over the bodies reading where they went (as the runtime's
    // write-back does) with the same respawn rule.
    void step() {
        world_.Step(kStep, 8, 3);
        for (int i = 0; i < balls; ++i) {
            b2Body* body = balls_[i];
            const b2Vec2& p = body->GetPosition();
            benchmark::DoNotOptimize(body->GetAngle());
            if (p.y >= kBottom) continue;
            body->SetTransform(b2Vec2(columnOf(i), kTop), body->GetAngle());
            body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
            ++respawns_;
        }
    }

    int contactCount() const { return world_.GetContactCount(); }
    float worldStepMs() const { return world_.GetProfile().step; }
    int64_t respawns() const { return respawns_; }

    const int balls;

private:
    int64_t respawns_ = 0;
    b2World world_;
    std::vector<b2Body*> balls_;
};

// Balls stepped, and how many left the board per step (the same in both when the two
// boards see the same workload).
void reportBalls(benchmark::State& state, int balls, int64_t respawns) {
    state.SetItemsProcessed(state.iterations() * balls);
    state.counters["balls"] = balls;
    state.counters["respawns_per_step"] =
        benchmark::Counter(static_cast<double>(respawns), benchmark::Counter::kAvgIterations);
}

void BM_PhysicsStep_Box2D(benchmark::State& state) {
    Box2DBoard board(static_cast<int>(state.range(0)));
    const int64_t respawnsBefore = board.respawns();
    for (auto _ : state) board.step();
    reportBalls(state, board.balls, board.respawns() - respawnsBefore);
    state.counters["contacts"] = board.contactCount();
}
BENCHMARK(BM_PhysicsStep_Box2D)
    ->ArgName("balls")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond);

void BM_PhysicsStep_Runtime(benchmark::State& state) {
    RuntimeBoard board(static_cast<int>(state.range(0)));
    if (board.bodyCount() != static_cast<size_t>(board.balls))
        return state.SkipWithError("balls have no bodies");
    const int64_t hitsBefore = gBallHits;
    const int64_t respawnsBefore = board.respawns();
    for (auto _ : state) board.step();
    reportBalls(state, board.balls, board.respawns() - respawnsBefore);
    state.counters["hits_per_step"] = benchmark::Counter(
        static_cast<double>(gBallHits - hitsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStep_Runtime)
    ->ArgName("balls")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond);

// Both boards side by side, stepped in turn (which goes first alternates), so the ratio is
// measured under the same conditions. Reported time is the two steps together; the counters
// give each side's time per step and the ratio runtime / Box2D.
void BM_PhysicsStep_RuntimeVsBox2D(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int balls = static_cast<int>(state.range(0));
    RuntimeBoard runtime(balls);
    Box2DBoard bare(balls);
    const int64_t respawnsBefore = runtime.respawns();
    double runtimeSeconds = 0, box2dSeconds = 0;
    double runtimeWorldMs = 0, box2dWorldMs = 0;
    bool runtimeFirst = true;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (runtimeFirst)
            runtime.step();
        else
            bare.step();
        auto t1 = Clock::now();
        if (runtimeFirst)
            bare.step();
        else
            runtime.step();
        auto t2 = Clock::now();
        double first = std::chrono::duration<double>(t1 - t0).count();
        double second = std::chrono::duration<double>(t2 - t1).count();
        runtimeSeconds += runtimeFirst ? first : second;
        box2dSeconds += runtimeFirst ? second : first;
        state.SetIterationTime(first + second);
        runtimeWorldMs += runtime.worldStepMs();
        box2dWorldMs += bare.worldStepMs();
        runtimeFirst = !runtimeFirst;
    }
    reportBalls(state, balls, runtime.respawns() - respawnsBefore);
    state.counters["runtime_us"] =
        benchmark::Counter(runtimeSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["box2d_us"] =
        benchmark::Counter(box2dSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = box2dSeconds > 0 ? runtimeSeconds / box2dSeconds : 0.0;
    // Box2D's own timer around world.Step in each: the work Box2D does, without what surrounds
    // it (the runtime's syncing and events, the bare board's read pass).
    state.counters["runtime_world_us"] =
        benchmark::Counter(runtimeWorldMs * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["box2d_world_us"] =
        benchmark::Counter(box2dWorldMs * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStep_RuntimeVsBox2D)
    ->ArgName("balls")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
