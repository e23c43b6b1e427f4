// Drawing a busy board at full size without a window: 1,000 balls with their trails, 20 ropes
// with their handles and 100 earnings over the pins. The frame is drawn by the renderer into
// an SDL surface of 1080 x 1920, directly and through SDL's software renderer, and by the
// graphics card through OpenGL ES 2; the walk over the scene is measured on its own.
// The pictures are the game's own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "looks/Looks.h"
#include "pb/backends/gl/GlBackend.h"
#include "pb/backends/sdl/GlOffscreen.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/render/Camera.h"
#include "pb/render/LineRenderer.h"
#include "pb/render/MeshRenderer.h"
#include "pb/render/OffscreenRenderer.h"
#include "pb/render/Renderer.h"
#include "pb/render/TextMesh.h"
#include "pb/render/TrailRenderer.h"
#include "platform/backends/raster/BandWorkers.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kBalls = 1000, kRopes = 20, kEarnings = 100;

// The board: built, then played for a quarter of a second so every trail is full.
struct Board {
    pb::Engine engine;
    std::vector<pb::Transform*> balls;
    std::vector<pb::Vec3> start, velocity;

    Board() {
        pb::log::setLevel(pb::log::Level::Warn);
        looks::registerAll();
        pb::GameObject* cam = engine.createObject("Main Camera");
        cam->setTag("MainCamera");
        cam->transform()->setLocalPosition({0, 0, -20});
        auto* camera = cam->addComponent<pb::Camera>();
        camera->setFieldOfView(53.13f);
        camera->setBackground({{0.42f, 0.36f, 0.95f, 1}, {0.98f, 0.55f, 0.75f, 1}});

        std::vector<std::shared_ptr<pb::Material>> levels;
        for (int level = 1; level <= 10; ++level) {
            float h = static_cast<float>(level) / 10.0f;
            pb::Color c{0.5f + 0.5f * std::cos(6.28f * h),
                        0.5f + 0.5f * std::cos(6.28f * (h + 0.33f)),
                        0.5f + 0.5f * std::cos(6.28f * (h + 0.67f))};
            levels.push_back(pb::Material::make(
                std::string("ball").append(std::to_string(level)), c,
                level >= 8 ? "ball_gem" : (level >= 4 ? "ball_stripe" : "ball")));
        }
        for (int i = 0; i < kBalls; ++i) {
            pb::GameObject* ball = engine.createObject("Ball");
            float fx = static_cast<float>((i * 37) % 100) / 100.0f;
            float fy = static_cast<float>((i * 61) % 100) / 100.0f;
            pb::Vec3 at{-5.0f + 10.0f * fx, -8.0f + 16.0f * fy, 0};
            ball->transform()->setLocalPosition(at);
            ball->transform()->setLocalScale(pb::Vec3::one() * 0.35f);
            auto* mesh = ball->addComponent<pb::MeshRenderer>();
            mesh->setShape(pb::MeshShape::Sphere);
            mesh->setSharedMaterial(levels[static_cast<size_t>(i % 10)]);
            auto* trail = ball->addComponent<pb::TrailRenderer>();
            trail->setTime(0.25f);
            trail->setWidth(0.22f);
            balls.push_back(ball->transform());
            start.push_back(at);
            float angle = static_cast<float>(i) * 2.39996f;
            velocity.push_back(pb::Vec3{std::cos(angle), std::sin(angle), 0} * 6.0f);
        }
        auto rope = pb::Material::make("rope", {0.98f, 0.95f, 0.88f}, "rope");
        auto handle = pb::Material::make("handle", pb::Color::white(), "handle");
        for (int r = 0; r < kRopes; ++r) {
            pb::GameObject* go = engine.createObject("Rope");
            auto* line = go->addComponent<pb::LineRenderer>();
            line->setWidth(0.16f);
            line->setMaterial(rope);
            pb::Vec3 a{-4.0f + static_cast<float>(r % 4) * 2.2f,
                       -7.0f + static_cast<float>(r / 4) * 3.2f, 0};
            pb::Vec3 b = a + pb::Vec3{1.8f, 0.6f, 0};
            std::vector<pb::Vec3> points;
            for (int k = 0; k < 8; ++k) {
                float t = static_cast<float>(k) / 7.0f;
                points.push_back(pb::lerp(a, b, t) - pb::Vec3{0, t * (1 - t), 0});
            }
            line->setPositions(points);
            for (pb::Vec3 end : {a, b}) {
                pb::GameObject* h = engine.createObject("Handle");
                h->transform()->setLocalPosition(end);
                auto* disc = h->addComponent<pb::MeshRenderer>();
                disc->setShape(pb::MeshShape::Disc);
                disc->setSharedMaterial(handle);
                disc->setSortingOrder(2);
            }
        }
        for (int i = 0; i < kEarnings; ++i) {
            pb::GameObject* go = engine.createObject("EarnIndicator");
            go->transform()->setLocalPosition(
                {-4.5f + static_cast<float>(i % 10), -7.5f + static_cast<float>(i / 10) * 1.6f, 0});
            auto* text = go->addComponent<pb::TextMesh>();
            text->setText(std::string("+").append(std::to_string(1 + i % 9)));
            text->setFontSize(0.55f);
            text->setBold(true);
        }
        for (int f = 1; f <= 16; ++f) {
            float t = static_cast<float>(f * kFrame);
            for (size_t i = 0; i < balls.size(); ++i)
                balls[i]->setLocalPosition(start[i] + velocity[i] * t +
                                           pb::Vec3{0, -4.9f * t * t, 0});
            engine.frame(kFrame);
        }
    }
};

void report(benchmark::State& state, const pb::Renderer& renderer) {
    const auto& s = renderer.lastStats();
    state.counters["commands"] = static_cast<double>(s.commands);
    state.counters["record_ms"] = s.recordMs;
    state.counters["raster_ms"] = s.rasterMs;
    state.counters["copy_ms"] = s.copyMs;
    state.counters["threads"] = pb::BandWorkers::shared().threads();
}

void BM_DrawBoardFrame(benchmark::State& state) {
    Board board;
    pb::OffscreenRenderer out(1080, 1920);
    out.render();  // paints the art and renders the texts once
    for (auto _ : state) {
        out.render();
        benchmark::ClobberMemory();
    }
    report(state, out.renderer());
}
BENCHMARK(BM_DrawBoardFrame)->Unit(benchmark::kMillisecond);

void BM_DrawBoardFrameThroughSdl(benchmark::State& state) {
    Board board;
    pb::OffscreenRenderer out(1080, 1920, pb::OffscreenRenderer::Path::ThroughSoftwareRenderer);
    out.render();
    for (auto _ : state) {
        out.render();
        benchmark::ClobberMemory();
    }
    report(state, out.renderer());
}
BENCHMARK(BM_DrawBoardFrameThroughSdl)->Unit(benchmark::kMillisecond);

// The same frame on the graphics card (needs a display: DISPLAY, a virtual one will do). Each
// frame waits for the card to finish, so the time is the whole frame's; the CPU time is the
// main thread's alone (recording the list and issuing the calls), the driver's threads apart.
void BM_DrawBoardFrameGl(benchmark::State& state) {
    Board board;
    pb::GlOffscreen out(1080, 1920);
    if (!out.valid()) {
        state.SkipWithError(("no OpenGL: " + out.why()).c_str());
        return;
    }
    out.render();
    out.finish();
    for (auto _ : state) {
        out.render();
        out.finish();
    }
    report(state, out.renderer());
    state.counters["draw_calls"] = static_cast<double>(out.backend().counts().drawCalls);
    state.counters["vertices"] = static_cast<double>(out.backend().counts().vertices);
    state.counters["uploads"] = static_cast<double>(out.backend().counts().uploads);
}
BENCHMARK(BM_DrawBoardFrameGl)->Unit(benchmark::kMillisecond);

void BM_RecordBoardFrame(benchmark::State& state) {
    Board board;
    pb::OffscreenRenderer out(1080, 1920);
    out.render();
    for (auto _ : state) {
        const pb::DrawList& list = out.renderer().record();
        benchmark::DoNotOptimize(list.commands().size());
    }
    state.counters["commands"] = static_cast<double>(out.renderer().lastStats().commands);
}
BENCHMARK(BM_RecordBoardFrame)->Unit(benchmark::kMillisecond);

}  // namespace
