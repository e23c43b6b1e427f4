// The whole game headless, from the boot scene, as `pinbounce --headless` plays it:
// - BM_HeadlessPlay: game seconds a wall second (`times_real_time`) on two saved games, a
//   level-1 board with 50 balls and 6 ropes, and a late board (level 10) with 1,000 owned balls
//   and 20 ropes;
// - BM_FrameWithQueuedBalls: a frame with N balls waiting in the throw queue against the same
//   frame with none, the two boards measured in turn in one run (`ratio`);
// - BM_WholeFrame1000BallsInFlight: the late board with all its 1,000 balls in the air, one
//   frame's update, physics and draw list against the 3.33 ms of 300 frames a second;
// - BM_SoundOnBusyBoard: the level-1 board's frames with the sound mixed through the loopback
//   device (each frame's samples rendered in the frame) against the same board muted, in turn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "balls/BallBehaviour.h"
#include "balls/BallThrower.h"
#include "board/Rope.h"
#include "content/Content.h"
#include "economy/IncrementalManager.h"
#include "flow/ReferansHolder.h"
#include "flow/SavedKeys.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/input/Input.h"
#include "pb/physics/Collider.h"
#include "pb/physics/Physics.h"
#include "pb/physics/Rigidbody.h"
#include "pb/prefs/PreferenceStore.h"
#include "pb/render/OffscreenRenderer.h"
#include "pb/render/Renderer.h"
#include "pb/services/Services.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
using Clock = std::chrono::steady_clock;

struct SavedGame {
    int level = 1;
    int ballLevel = 1;
    int balls = 50;
    int ropes = 6;  // the board's starting rope and the ones restored on pins
};

// Pin pairs of the first board layout for the restored ropes, each pair about 2 to 2.6 apart.
constexpr int kRopePins[][2] = {
    {3, 13}, {8, 11}, {9, 12}, {16, 18}, {17, 19}, {22, 24}, {21, 23}, {10, 15}, {20, 25}, {4, 5},
    {1, 10}, {3, 6},  {1, 5},  {8, 9},   {10, 11}, {13, 15}, {12, 14}, {19, 20}, {15, 16}};

void seed(pb::PreferenceStore& store, const SavedGame& game) {
    store.setInt(keys::kTutorial, 1);
    store.setInt(keys::kSceneSaved, game.level);
    for (int n = 1; n <= 10; ++n)
        store.setInt(keys::ballCount(n), n == game.ballLevel ? game.balls : 0);
    for (int i = 1; i < game.ropes; ++i) {
        store.setInt(keys::rope(i), 1);
        store.setInt(keys::ropeHandle1(i), kRopePins[i - 1][0]);
        store.setInt(keys::ropeHandle2(i), kRopePins[i - 1][1]);
    }
    store.setInt(keys::kLoadedRopeCount, game.ropes);
    store.setInt(keys::kNewRopeLevel, game.ropes - 1);  // no rope owed besides those
}

// A headless game in its play scene, the tap-to-play overlay dismissed.
struct Game {
    std::unique_ptr<pb::Engine> engine;

    explicit Game(const SavedGame& saved, pb::EngineConfig config = {}) {
        pb::log::setLevel(pb::log::Level::Error);
        engine = std::make_unique<pb::Engine>(std::move(config));
        content::registerAll(*engine);
        seed(pb::prefs(), saved);
        engine->loadScene(content::kBootScene);
        engine->frames(2);
        engine->input().keyDown(pb::Key::Space);
        engine->frame(kFrame);
    }
    ~Game() {
        engine.reset();
        pb::log::setLevel(pb::log::Level::Info);
    }
    BallThrower* thrower() const { return ReferansHolder::instance.get()->ballThrower.get(); }
};

const SavedGame kLevel1Board{1, 1, 50, 6};
const SavedGame kLateBoard{10, 10, 1000, 20};

// One iteration: one second of game time in frames of 1/60 s, after 20 s of play.
void BM_HeadlessPlay(benchmark::State& state) {
    Game game(state.range(0) == 0 ? kLevel1Board : kLateBoard);
    game.engine->runFor(20, kFrame);
    for (auto _ : state) game.engine->runFor(1, kFrame);
    state.counters["times_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) == 0 ? "level 1, 50 balls, 6 ropes"
                                       : "level 10, 1000 balls, 20 ropes");
}
BENCHMARK(BM_HeadlessPlay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The wall time of `frames` frames of `game`.
double secondsOf(Game& game, int frames) {
    auto start = Clock::now();
    game.engine->frames(frames, kFrame);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A level-1 board without balls in play: the throw gate is held shut, then N balls are made
// (queued, inactive). The board without queued balls is measured right after, in turn.
void BM_FrameWithQueuedBalls(benchmark::State& state) {
    const int queued = static_cast<int>(state.range(0));
    constexpr int kFrames = 120;
    auto board = [](int balls) {
        auto game = std::make_unique<Game>(SavedGame{1, 1, 0, 1});
        game->thrower()->canCreate = false;
        game->thrower()->CreateBall(balls, 1);
        game->engine->runFor(1, kFrame);
        return game;
    };
    double withBalls = 0, without = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = board(queued);
        state.ResumeTiming();
        withBalls += secondsOf(*game, kFrames);
        state.PauseTiming();
        game.reset();
        game = board(0);
        state.ResumeTiming();
        without += secondsOf(*game, kFrames);
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["queued_us"] = withBalls / frames * 1e6;
    state.counters["none_us"] = without / frames * 1e6;
    state.counters["ratio"] = without > 0 ? withBalls / without : 0;
}
BENCHMARK(BM_FrameWithQueuedBalls)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Sends every queued ball of the late board into the air over the board, as a throw would
// (active, falling, pushed sideways); the balls that fall out come back to the queue and are
// sent again by the next call.
void launchQueued(BallThrower& thrower, int& serial) {
    auto queued = thrower.pool;
    thrower.pool.clear();
    for (auto& ref : queued) {
        pb::GameObject* ball = ref.get();
        if (!ball) continue;
        ball->setActive(true);
        ++serial;
        float x = -4.5f + static_cast<float>((serial * 37) % 90) / 10.0f;
        float y = 6.0f + static_cast<float>((serial * 13) % 40) / 10.0f;
        ball->transform()->setPosition({x, y, 0});
        if (auto* rb = ball->getComponent<pb::Rigidbody>()) {
            rb->setKinematic(false);
            rb->setUseGravity(true);
            rb->setVelocity({static_cast<float>((serial % 7) - 3), 0, 0});
        }
    }
}

void BM_WholeFrame1000BallsInFlight(benchmark::State& state) {
    Game game(kLateBoard);
    BallThrower& thrower = *game.thrower();
    thrower.canCreate = false;
    pb::OffscreenRenderer out(1080, 1920);
    int serial = 0;
    launchQueued(thrower, serial);
    game.engine->runFor(1, kFrame);
    double inFlight = 0;
    for (auto _ : state) {
        state.PauseTiming();
        launchQueued(thrower, serial);
        inFlight += static_cast<double>(1000 - thrower.pool.size());
        state.ResumeTiming();
        game.engine->frame(kFrame);
        benchmark::DoNotOptimize(out.renderer().record().commands().size());
    }
    state.counters["balls_in_flight"] = inFlight / static_cast<double>(state.iterations());
    state.counters["budget_ms"] = 1000.0 / 300.0;
}
BENCHMARK(BM_WholeFrame1000BallsInFlight)->Unit(benchmark::kMillisecond);

}  // namespace

// The level-1 board (50 balls of level 1, 6 ropes) after 20 s of play, once with its sound
// rendered through the loopback device every frame and once muted (no audio backend), two
// seconds of frames of each in turn; a frame is its update, physics and draw list. One engine runs
// at a time, and with one seed both play the same frames: the difference is the sound's. On top of
// the board's own hits, 100 rope hits a second are struck through the balls' contact handler (their
// earnings and sounds included). A level-1 ball earns 1 a hit, so the earned total counts the hits
// (a basket's triple pay counts three).
void BM_SoundOnBusyBoard(benchmark::State& state) {
    constexpr int kFrames = 120;
    double withSound = 0, without = 0;
    int64_t hits = 0;
    int most = 0;
    auto play = [&](bool sound, double& seconds) {
        pb::EngineConfig config;
        if (sound) config.audio.output = pb::AudioOutput::Loopback;
        Game game(kLevel1Board, config);
        pb::OffscreenRenderer out(1080, 1920);
        game.engine->runFor(20, kFrame);
        IncrementalManager& money = *ReferansHolder::instance.get()->incremenalManager.get();
        const int64_t before = money.totalMoney;
        // Strikes on top of the board's own: five rope hits every third frame, 100 a second.
        BallThrower& thrower = *game.thrower();
        pb::Collision strike;
        for (auto& rope : thrower.ropes)
            if (pb::GameObject* r = rope.get())
                if (pb::Transform* col = r->getComponent<Rope>()->ropeCollider.get())
                    strike.collider = col->gameObject()->getComponent<pb::Collider>();
        strike.contacts.push_back({pb::Vec3{0, 0, 0}, {0, 1, 0}});
        std::vector<BallBehaviour*> balls;
        for (auto& ball : thrower.group(1))
            if (pb::GameObject* b = ball.get()) balls.push_back(b->getComponent<BallBehaviour>());
        state.ResumeTiming();
        const auto start = Clock::now();
        for (int i = 0; i < kFrames; ++i) {
            for (int k = 0; i % 3 == 0 && k < 5 && strike.collider && !balls.empty(); ++k)
                balls[static_cast<size_t>(i + k) % balls.size()]->OnCollisionEnter(strike);
            game.engine->frame(kFrame);
            benchmark::DoNotOptimize(out.renderer().record().commands().size());
            if (sound) most = std::max(most, game.engine->audio().playingVoices());
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        if (sound) hits += money.totalMoney - before;
    };
    for (auto _ : state) {
        state.PauseTiming();
        play(true, withSound);
        play(false, without);
        state.ResumeTiming();
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    const double soundUs = withSound / frames * 1e6, mutedUs = without / frames * 1e6;
    state.counters["sound_frame_us"] = soundUs;
    state.counters["muted_frame_us"] = mutedUs;
    state.counters["audio_us"] = soundUs - mutedUs;
    state.counters["audio_pct_of_60fps_frame"] = (soundUs - mutedUs) / (1e6 / 60) * 100;
    state.counters["audio_pct_of_frame"] = mutedUs > 0 ? (soundUs - mutedUs) / mutedUs * 100 : 0;
    state.counters["hits_per_s"] =
        static_cast<double>(hits) / (static_cast<double>(state.iterations()) * kFrames * kFrame);
    state.counters["most_voices"] = most;
}
BENCHMARK(BM_SoundOnBusyBoard)->Unit(benchmark::kMillisecond)->Iterations(5);
