// On a screen wider or taller than the interface, the veils and backdrops reach over the bars
// beside or above it: the tap-to-play veil, the reward pop-up's dimming and the win panel
// leave nothing of the screen as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "content/Content.h"
#include "flow/SavedKeys.h"
#include "offers/PopUpManager.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/input/Input.h"
#include "pb/render/OffscreenRenderer.h"
#include "pb/services/Services.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct CoverCase {
    const char* name;
    int width, height;
    pb::Vec2 bar;  // a point on a bar, in screen pixels from the bottom-left corner
    // Shows the cover over the started game; null: the tap-to-play veil, shown at the start.
    std::function<void(pb::Engine&)> open;
};

class ScreenCover : public ::testing::TestWithParam<CoverCase> {
protected:
    void SetUp() override {
        pb::log::setLevel(pb::log::Level::Error);
        pb::EngineConfig config;
        config.screenWidth = GetParam().width;
        config.screenHeight = GetParam().height;
        engine = std::make_unique<pb::Engine>(config);
        content::registerAll(*engine);
        pb::prefs().setInt(keys::kTutorial, 1);
        engine->loadScene(content::kBootScene);
        engine->frames(3);
        ASSERT_EQ(engine->activeSceneName(), "Game");
    }
    void TearDown() override {
        engine.reset();
        pb::log::setLevel(pb::log::Level::Info);
    }
    float brightnessOnTheBar() {
        pb::OffscreenRenderer out(GetParam().width, GetParam().height);
        EXPECT_TRUE(out.render());
        const pb::Color c = out.pixelAtScreen(GetParam().bar);
        return c.r + c.g + c.b;
    }
    void dismissTapToPlay() {
        engine->input().keyDown(pb::Key::Space);
        engine->frame(kFrame);
    }

    std::unique_ptr<pb::Engine> engine;
};

TEST_P(ScreenCover, ReachesOverTheBars) {
    const CoverCase& c = GetParam();
    float covered = 0, bare = 0;
    if (!c.open) {
        covered = brightnessOnTheBar();
        dismissTapToPlay();
        bare = brightnessOnTheBar();
    } else {
        dismissTapToPlay();
        bare = brightnessOnTheBar();
        c.open(*engine);
        engine->frames(40);  // past the pop-up's growth
        covered = brightnessOnTheBar();
    }
    EXPECT_LT(covered, bare * 0.8f) << "the bar shows as it was";
}

void openPopUp(pb::Engine&) {
    PopUpManager::instance.get()->ShowPopUp(AdManager::RewardType::money);
}
void completeLevel(pb::Engine& engine) {
    engine.input().keyDown(pb::Key::C);
    engine.frame(kFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ScreenCover,
    ::testing::Values(CoverCase{"TapToPlayOnAWideScreen", 1600, 1200, {60, 600}, nullptr},
                      CoverCase{"TapToPlayOnATallScreen", 1080, 2520, {540, 2480}, nullptr},
                      CoverCase{"PopUpOnAWideScreen", 1600, 1200, {60, 600}, openPopUp},
                      CoverCase{"WinPanelOnAWideScreen", 1600, 1200, {60, 600}, completeLevel},
                      CoverCase{"WinPanelOnATallScreen", 1080, 2520, {540, 40}, completeLevel}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
