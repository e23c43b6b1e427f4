// Costs of the runtime's core that every board pays each frame: making and removing balls,
// many live tweens, many routines waiting on time or on the next frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/core/Routines.h"
#include "pb/physics/Collider.h"
#include "pb/physics/Physics.h"
#include "pb/physics/Rigidbody.h"
#include "pb/tween/Tweens.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The runtime's log stays quiet while benchmarks run (each engine says hello).
void quietLog() {
    pb::log::setLevel(pb::log::Level::Warn);
}

// --- a ball as the board spawns it ---------------------------------------------------------

// How a ball looks: its glow child and the colour it pulses with.
class BallLook : public pb::Behaviour<BallLook> {
public:
    pb::Ref<pb::GameObject> glow;
    pb::Color tint{1.0f, 0.8f, 0.2f};
    float pulseSeconds = 0.4f;
    int colorIndex = 3;
};

// What a ball is worth when it lands in a cup.
class BallValue : public pb::Behaviour<BallValue> {
public:
    pb::Ref<pb::Transform> glowTransform;
    int coins = 1;
    float multiplier = 1.5f;
    bool golden = false;
};

pb::GameObject* makeBallTemplate(pb::Engine& engine) {
    pb::GameObject* ball = engine.createTemplate("Ball");
    ball->addComponent<pb::SphereCollider>()->setRadius(0.5f);
    auto* body = ball->addComponent<pb::Rigidbody>();
    body->setKinematic(true);
    body->setUseGravity(false);
    pb::GameObject* glow = engine.createObject("Glow", ball->transform());
    glow->transform()->setLocalScale({1.4f, 1.4f, 1.0f});
    auto* look = ball->addComponent<BallLook>();
    look->glow = glow;
    auto* value = ball->addComponent<BallValue>();
    value->glowTransform = glow->transform();
    value->coins = 5;
    return ball;
}

// A clone's references must lead to its own glow, not the template's.
bool cloneIsWired(const pb::GameObject* clone) {
    auto* look = clone->getComponent<BallLook>();
    auto* value = clone->getComponent<BallValue>();
    if (!look || !value || clone->transform()->childCount() != 1) return false;
    pb::Transform* glow = clone->transform()->child(0);
    return look->glow.get() == glow->gameObject() && value->glowTransform.get() == glow;
}

pb::Vec3 spawnPoint(int64_t i) {
    return {-4.5f + static_cast<float>(i % 10), 7.0f + static_cast<float>(i % 7) * 0.25f, 0.0f};
}

// One clone made and destroyed per iteration; every kFrameEvery clones a frame runs, which
// builds their physics shapes and removes the destroyed ones.
void BM_InstantiateDestroyBall(benchmark::State& state) {
    quietLog();
    constexpr int64_t kFrameEvery = 16;
    pb::Engine engine;
    pb::GameObject* ball = makeBallTemplate(engine);
    {
        pb::GameObject* probe = engine.instantiate(ball);
        if (!cloneIsWired(probe)) return state.SkipWithError("clone references not remapped");
        engine.destroy(probe);
        engine.frame(kFrame);
    }
    int64_t n = 0;
    for (auto _ : state) {
        pb::InstantiateArgs args;
        args.position = spawnPoint(n);
        pb::GameObject* clone = engine.instantiate(ball, args);
        engine.destroy(clone);
        if (++n % kFrameEvery == 0) engine.frame(kFrame);
    }
    engine.frame(kFrame);
    if (engine.physics().bodyCount() != 0) state.SkipWithError("destroyed balls kept their bodies");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InstantiateDestroyBall);

// A burst: 100 clones, one frame, then all 100 destroyed (removed during the next frame).
void BM_InstantiateDestroy100Balls(benchmark::State& state) {
    quietLog();
    constexpr int kBurst = 100;
    pb::Engine engine;
    pb::GameObject* ball = makeBallTemplate(engine);
    std::vector<pb::GameObject*> clones(kBurst);
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i) {
            pb::InstantiateArgs args;
            args.position = spawnPoint(i);
            clones[i] = engine.instantiate(ball, args);
        }
        engine.frame(kFrame);
        for (pb::GameObject* clone : clones) engine.destroy(clone);
    }
    engine.frame(kFrame);
    if (engine.physics().bodyCount() != 0) state.SkipWithError("destroyed balls kept their bodies");
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_InstantiateDestroy100Balls);

// --- tweens --------------------------------------------------------------------------------

std::vector<pb::Transform*> makePegs(pb::Engine& engine, int count) {
    std::vector<pb::Transform*> pegs;
    pegs.reserve(count);
    for (int i = 0; i < count; ++i) {
        pb::GameObject* go = engine.createObject("Peg " + std::to_string(i));
        go->transform()->setPosition(
            {static_cast<float>(i % 100) * 0.1f, static_cast<float>(i / 100) * 0.1f, 0.0f});
        pegs.push_back(go->transform());
    }
    return pegs;
}

// 10,000 move tweens that outlast the run: one frame applies every one of them.
void BM_FrameWith10kTweens(benchmark::State& state) {
    quietLog();
    const int count = static_cast<int>(state.range(0));
    pb::Engine engine;
    auto pegs = makePegs(engine, count);
    auto& tweens = engine.tweens();
    for (pb::Transform* t : pegs)
        tweens.move(t, t->position() + pb::Vec3{0.0f, 3.0f, 0.0f}, 1e6f).setEase(pb::Ease::Linear);
    engine.frame(kFrame);  // the tweens read their start values
    for (auto _ : state) engine.frame(kFrame);
    if (tweens.count() != static_cast<size_t>(count)) state.SkipWithError("tweens ended early");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameWith10kTweens)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// A peg that bobs up and down for ever: each half-bob is a new tween made on completion.
void bob(pb::Transform* t, float baseY, float seconds, bool up) {
    pb::Vec3 p = t->position();
    pb::engine()
        .tweens()
        .move(t, {p.x, baseY + (up ? 0.3f : 0.0f), p.z}, seconds)
        .setEase(pb::Ease::InOutSine)
        .onComplete([t, baseY, seconds, up] { bob(t, baseY, seconds, !up); });
}

// 10,000 short tweens re-created as they complete (about 200 completions a frame).
void BM_FrameWith10kTweensRenewed(benchmark::State& state) {
    quietLog();
    const int count = static_cast<int>(state.range(0));
    pb::Engine engine;
    auto pegs = makePegs(engine, count);
    for (int i = 0; i < count; ++i) {
        pb::Transform* t = pegs[i];
        bob(t, t->position().y, 0.5f + static_cast<float>(i % 60) / 60.0f, true);
    }
    engine.frames(90);  // past the first completions, so they are spread over the frames
    for (auto _ : state) engine.frame(kFrame);
    if (engine.tweens().count() != static_cast<size_t>(count))
        state.SkipWithError("a renewed tween went missing");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameWith10kTweensRenewed)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// --- routines ------------------------------------------------------------------------------

// A component with nothing to do: what 10,000 components cost a frame by themselves.
class Idle : public pb::Behaviour<Idle> {};

// Waits on a timer that never rings during the run.
class Sleeper : public pb::Behaviour<Sleeper> {
public:
    void Start() override { startRoutine(sleep()); }
    int wakes = 0;

private:
    pb::Routine sleep() {
        for (;;) {
            co_await pb::WaitSeconds{1e6f};
            ++wakes;
        }
    }
};

// Steps once every frame.
class Ticker : public pb::Behaviour<Ticker> {
public:
    void Start() override { startRoutine(tick()); }
    int ticks = 0;

private:
    pb::Routine tick() {
        for (;;) {
            co_await pb::NextFrame{};
            ++ticks;
        }
    }
};

template <typename T>
std::vector<T*> makeComponents(pb::Engine& engine, int count) {
    std::vector<T*> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.push_back(engine.createObject("Cup " + std::to_string(i))->addComponent<T>());
    engine.frame(kFrame);  // Start runs and starts the routines
    return out;
}

void BM_FrameWith10kIdleComponents(benchmark::State& state) {
    quietLog();
    const int count = static_cast<int>(state.range(0));
    pb::Engine engine;
    makeComponents<Idle>(engine, count);
    for (auto _ : state) engine.frame(kFrame);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameWith10kIdleComponents)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_FrameWith10kWaitingRoutines(benchmark::State& state) {
    quietLog();
    const int count = static_cast<int>(state.range(0));
    pb::Engine engine;
    auto sleepers = makeComponents<Sleeper>(engine, count);
    if (engine.routines().count() != static_cast<size_t>(count))
        return state.SkipWithError("routines did not start");
    for (auto _ : state) engine.frame(kFrame);
    int wakes = 0;
    for (Sleeper* s : sleepers) wakes += s->wakes;
    if (wakes != 0) state.SkipWithError("a sleeping routine woke");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameWith10kWaitingRoutines)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_FrameWith10kNextFrameRoutines(benchmark::State& state) {
    quietLog();
    const int count = static_cast<int>(state.range(0));
    pb::Engine engine;
    auto tickers = makeComponents<Ticker>(engine, count);
    const int before = tickers.front()->ticks;
    for (auto _ : state) engine.frame(kFrame);
    if (tickers.front()->ticks - before != static_cast<int>(state.iterations()))
        state.SkipWithError("a routine missed a frame");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameWith10kNextFrameRoutines)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace
