// The frame figures over the game: the F key shows a dark pill with white figures at the right
// edge below the top bars, over the play scene, and takes it away again; the figures come from the
// frames the game runs and draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PlaySceneFixture.h"
#include "pb/core/FrameStats.h"
#include "pb/render/FpsOverlay.h"
#include "pb/render/OffscreenRenderer.h"
#include "pb/render/Renderer.h"

namespace {

using gametest::kFrame;

constexpr int kW = 540, kH = 960;

class FrameFigures : public gametest::PlayScene {
protected:
    // A frame with the F key pressed (or not), drawn.
    void play(bool pressF) {
        if (pressF) engine->input().keyDown(pb::Key::F);
        engine->frame(kFrame);
        ASSERT_TRUE(out.render());
        commands = out.renderer().lastStats().commands;
    }
    // Inside the pill's right end (reference pixels of a 1920-pixel-tall output).
    pb::Color pill() const {
        const float k = static_cast<float>(kH) / 1920.0f;
        return out.pixel(kW - static_cast<int>(40 * k), static_cast<int>(240 * k));
    }
    // White pixels where the figures are written, left of the pill's end.
    int whitePixels() const {
        int n = 0;
        const float k = static_cast<float>(kH) / 1920.0f;
        for (int y = static_cast<int>(190 * k); y < static_cast<int>(290 * k); ++y)
            for (int x = kW / 3; x < kW; ++x) {
                const pb::Color c = out.pixel(x, y);
                n += std::min({c.r, c.g, c.b}) > 0.85f ? 1 : 0;
            }
        return n;
    }

    pb::OffscreenRenderer out{kW, kH};
    size_t commands = 0;
};

TEST_F(FrameFigures, TheFKeyShowsThePillOverTheGameAndTakesItAway) {
    ASSERT_TRUE(out.valid());
    play(false);
    ASSERT_FALSE(engine->frameStats().overlayShown());
    const size_t without = commands;
    const pb::Color under = pill();
    const int whiteUnder = whitePixels();

    play(true);
    EXPECT_TRUE(engine->frameStats().overlayShown());
    EXPECT_GT(commands, without + 1) << "the pill and its text are drawn";
    const pb::Color dark = pill();
    EXPECT_LT(std::max({dark.r, dark.g, dark.b}), 0.3f);
    EXPECT_GT(
        std::fabs(dark.r - under.r) + std::fabs(dark.g - under.g) + std::fabs(dark.b - under.b),
        0.3f);
    EXPECT_GT(whitePixels(), whiteUnder + 50) << "the figures are written in white";

    play(false);
    EXPECT_TRUE(engine->frameStats().overlayShown()) << "it stays until F again";
    play(true);
    EXPECT_FALSE(engine->frameStats().overlayShown());
    EXPECT_EQ(commands, without);
    const pb::Color back = pill();
    EXPECT_LT(
        std::fabs(back.r - under.r) + std::fabs(back.g - under.g) + std::fabs(back.b - under.b),
        0.05f);
}

TEST_F(FrameFigures, TheFiguresAreTheFramesPhases) {
    ASSERT_TRUE(out.valid());
    for (int i = 0; i < 30; ++i) play(false);
    pb::FrameStats& stats = engine->frameStats();
    const pb::FrameStats::Summary shown = stats.shown();
    EXPECT_GT(shown.framesPerSecond, 0);
    for (pb::FramePhase phase : {pb::FramePhase::Update, pb::FramePhase::Physics,
                                 pb::FramePhase::Record, pb::FramePhase::Draw})
        EXPECT_GT(shown.phaseMs[static_cast<size_t>(phase)], 0) << static_cast<int>(phase);
    // The frame's time holds its phases.
    double phases = 0;
    for (double ms : shown.phaseMs) phases += ms;
    EXPECT_GE(shown.frameMs * 1.0001 + 1e-6, phases);

    const pb::FrameStats::Run run = stats.run();
    EXPECT_GE(run.frames, 30);
    EXPECT_GT(run.medianFrameMs, 0);
    EXPECT_GE(run.p99FrameMs, run.medianFrameMs);
    EXPECT_GT(run.threadCpuMsPerFrame, 0);
    EXPECT_GE(run.processCpuMsPerFrame * 1.0001 + 1e-6, run.threadCpuMsPerFrame);
    EXPECT_GT(run.peakHeapBytes, size_t{1} << 20);
    EXPECT_GE(run.peakResidentBytes, run.peakHeapBytes / 2);

    const std::string text = pb::FpsOverlay::text(shown);
    for (const char* word : {"fps", "ms", "update", "physics", "list", "draw", "driver"})
        EXPECT_NE(text.find(word), std::string::npos) << text;
}

}  // namespace
