// The play scene's effects: a background per layout, the tap-to-play overlay that starts the
// level, and the reset-ropes button.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "PlaySceneFixture.h"
#include "board/Pins.h"
#include "economy/ScreenTextManager.h"
#include "effects/CameraBgSetter.h"
#include "effects/GradiantColorChanger.h"
#include "effects/ResetButton.h"
#include "effects/playButton.h"
#include "flow/SceneManagement.h"
#include "offers/AdManager.h"
#include "pb/ui/Text.h"

namespace {

using gametest::kFrame;

// Collects warnings while it lives.
struct WarnCapture {
    // Holds copies as strings, since the sink is handed only a view of each line.
    std::vector<std::string> lines;
    WarnCapture() {
        // The sink keeps a pointer to this object, so the object has to stay where it was built
        // for as long as it is capturing. Lines below Warn are dropped.
        pb::log::setSink([this](pb::log::Level level, std::string_view line) {
            if (level >= pb::log::Level::Warn) lines.emplace_back(line);
        });
    }
    // The sink must be cleared before lines is destroyed, or the next log call would write through
    // a dangling pointer.
    ~WarnCapture() { pb::log::setSink({}); }
};

// Null when there is no main camera or when the camera has lost the component, so a test that
// destroys the component can use this lookup to confirm that it is gone.
GradiantColorChanger* changer() {
    pb::Camera* camera = pb::Camera::main();
    return camera ? camera->gameObject()->getComponent<GradiantColorChanger>() : nullptr;
}

// --- backgrounds -------------------------------------------------------------------------

struct LayoutRow {
    // Zero picks the LevelData family, anything else LevelDataNew.
    int useNewLevels;
    int layout;  // the layout number in its family
    // Counts from 0 where layout counts from 1, so layout 7 expects index 6.
    int index;   // the gradient its file names
};

class Background : public gametest::PlayScene, public ::testing::WithParamInterface<LayoutRow> {
protected:
    // The fixture's own seed runs first so that the values written here win. Both level lists hold
    // just the one layout, so it comes up whichever list the game draws from: layout 7 gives
    // {"uniqueLevels":[7],"recurringLevels":[7]}.
    void seed(pb::PreferenceStore& store) override {
        gametest::PlayScene::seed(store);
        const LayoutRow& row = GetParam();
        const std::string only = std::to_string(row.layout);
        engine->services().localRemote()->set(keys::remote::kUseNewLevels, row.useNewLevels);
        engine->services().localRemote()->set(
            keys::remote::kLevelOptions,
            R"({"uniqueLevels":[)" + only + R"(],"recurringLevels":[)" + only + "]}");
        // In the old family the saved level number itself selects the layout, so level 2 loads
        // layout 2. In the new family the level stays at 1 and the remote lists above do the
        // choosing.
        store.setInt(keys::kSceneSaved, row.useNewLevels == 0 ? row.layout : 1);
    }
};

TEST_P(Background, EachLayoutShowsItsOwnGradient) {
    const LayoutRow& row = GetParam();
    // Checks the seeding before anything else: with the wrong layout loaded, the gradient checks
    // below would be comparing against the wrong row.
    ASSERT_EQ(SceneManagement::builtLayout(),
              std::string(row.useNewLevels == 0 ? "LevelData/Level" : "LevelDataNew/Level") +
                  std::to_string(row.layout));
    GradiantColorChanger* c = changer();
    ASSERT_TRUE(c);
    // Has to be an assertion that stops the test, because the list is indexed below with
    // row.index, which runs up to 9.
    ASSERT_EQ(c->colors.size(), 10u);
    CameraBgSetter* setter = engine->findObjectOfType<CameraBgSetter>();
    ASSERT_TRUE(setter);
    EXPECT_EQ(setter->index, row.index);
    // The setter's index alone does not prove that the gradient reached the camera, so the
    // camera's background is compared too.
    EXPECT_EQ(pb::Camera::main()->background(), c->colors[static_cast<size_t>(row.index)]);
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, Background,
                         ::testing::Values(LayoutRow{0, 1, 0}, LayoutRow{0, 2, 1},
                                           LayoutRow{0, 3, 2}, LayoutRow{1, 1, 0},
                                           LayoutRow{1, 2, 1}, LayoutRow{1, 3, 2},
                                           LayoutRow{1, 4, 3}, LayoutRow{1, 5, 4},
                                           LayoutRow{1, 6, 5}, LayoutRow{1, 7, 6},
                                           LayoutRow{1, 8, 7}, LayoutRow{1, 9, 8},
                                           LayoutRow{1, 10, 9}),
                         [](const auto& info) {
                             // The family prefix keeps names unique where both families have the
                             // same layout number, as in Old1 and New1.
                             return std::string(info.param.useNewLevels == 0 ? "Old" : "New") +
                                    std::to_string(info.param.layout);
                         });

using Backgrounds = gametest::PlayScene;

TEST_F(Backgrounds, TheGradientsAreAllDifferentAndTwoColoured) {
    GradiantColorChanger* c = changer();
    ASSERT_TRUE(c);
    for (size_t i = 0; i < c->colors.size(); ++i) {
        EXPECT_NE(c->colors[i].top, c->colors[i].bottom) << i;
        // Starting at i + 1 compares each pair once and no gradient with itself; ten gradients
        // make 45 pairs.
        for (size_t j = i + 1; j < c->colors.size(); ++j)
            EXPECT_NE(c->colors[i], c->colors[j]) << i << " and " << j;
    }
}

// Starts from gradient 4 rather than the first or last one, so that clamping a bad index to either
// end of the list would show as a changed background.
TEST_F(Backgrounds, AnIndexOutsideTheListKeepsTheBackground) {
    GradiantColorChanger* c = changer();
    ASSERT_TRUE(c);
    c->ChangeGradint(4);
    const pb::Gradient before = pb::Camera::main()->background();
    // One below the first index, one past the last of ten, and one far outside.
    for (int bad : {-1, 10, 1000}) {
        // Made anew for each index, so the count of one applies to that call alone.
        WarnCapture warnings;
        c->ChangeGradint(bad);
        EXPECT_EQ(warnings.lines.size(), 1u) << bad;
        EXPECT_EQ(pb::Camera::main()->background(), before) << bad;
    }
}

TEST_F(Backgrounds, ASetterWithoutAChangerSaysSoOnceAndChangesNothing) {
    const pb::Gradient before = pb::Camera::main()->background();
    // The component is taken off the camera, and the frame that follows lets the removal take
    // effect before it is checked.
    engine->destroy(changer());
    engine->frame(kFrame);
    ASSERT_FALSE(changer());

    WarnCapture warnings;
    // The index is set before any frame runs, so the setter already has it when it first looks for
    // the changer.
    engine->createObject("LateBackground")->addComponent<CameraBgSetter>()->index = 5;
    // Several frames, so that a setter which warned on each of them would be caught by the count
    // of one.
    engine->frames(3);
    EXPECT_EQ(warnings.lines.size(), 1u);
    EXPECT_EQ(pb::Camera::main()->background(), before);
}

// --- the tap-to-play overlay -------------------------------------------------------------

class TapToPlay : public gametest::PlayScene {
protected:
    // Level 3 is saved so that the level carried by the event must come from the store and cannot
    // pass by being a default of 1.
    void seed(pb::PreferenceStore& store) override {
        gametest::PlayScene::seed(store);
        store.setInt(keys::kSceneSaved, 3);
    }
    bool dismissTapToPlay() const override { return false; }

    // Finds the overlay through its playButton component; null means that it has been removed.
    pb::GameObject* overlay() const {
        playButton* p = engine->findObjectOfType<playButton>();
        return p ? p->gameObject() : nullptr;
    }
    // Returns what has been recorded since the test began, including starts from before a reload
    // of the scene, so counts add up across loads.
    std::vector<pb::ServiceEvent> starts() const {
        return engine->services().events->find("level-analytics", "level_started");
    }
    // Press and release each get a frame of their own, so the game sees the finger down in one
    // frame and lifted in the next.
    void tap(pb::Vec2 screen) {
        engine->input().pointerDown(screen);
        engine->frame(kFrame);
        engine->input().pointerUp(screen);
        engine->frame(kFrame);
    }
};

struct OverlayRow {
    const char* name;
    bool touch;
    bool space;
    // How many level_started events the input must cause. Space takes the overlay away without
    // causing one, which is why this is kept apart from removed.
    size_t reports;
    bool removed;
};

void PrintTo(const OverlayRow& row, std::ostream* os) {
    *os << row.name;
}

class TapToPlayInput : public TapToPlay, public ::testing::WithParamInterface<OverlayRow> {};

TEST_P(TapToPlayInput, ReportsTheLevelStartOnlyForATouch) {
    const OverlayRow& row = GetParam();
    ASSERT_TRUE(overlay());
    // A second without input shows that the scene does not report a start by itself.
    engine->runFor(1);
    EXPECT_TRUE(starts().empty());

    // Touch and key are both set before the same frame, so the TouchWithSpace row tests them
    // arriving together.
    if (row.touch) engine->input().pointerDown({540, 900});
    if (row.space) engine->input().keyDown(pb::Key::Space);
    engine->frame(kFrame);
    engine->input().pointerUp({540, 900});
    engine->frames(3);

    auto sent = starts();
    ASSERT_EQ(sent.size(), row.reports);
    if (!sent.empty()) {
        EXPECT_EQ(sent[0].level, 3);
    }
    EXPECT_EQ(overlay() == nullptr, row.removed);

    // Once the overlay is gone, touches start nothing more; while it stands, the next touch
    // is the first.
    tap({300, 700});
    // After Space the count stays at 0 although a touch follows, because the overlay is already
    // gone. After Nothing this tap is the first touch and brings the count to 1.
    EXPECT_EQ(starts().size(), row.removed ? row.reports : 1u);
}

INSTANTIATE_TEST_SUITE_P(TouchAndSpace, TapToPlayInput,
                         ::testing::Values(OverlayRow{"Touch", true, false, 1, true},
                                           OverlayRow{"Space", false, true, 0, true},
                                           OverlayRow{"TouchWithSpace", true, true, 1, true},
                                           OverlayRow{"Nothing", false, false, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TapToPlay, TheFirstTouchOnlyStartsTheLevel) {
    IncrementalManager* m = money();
    // Enough money for the purchase, so an unchanged balance after the first tap means the overlay
    // took the touch, not that the ball was too dear.
    m->money = 1'000'000;
    const int32_t cash = m->money;
    const int balls = m->newBallLevel;
    pb::GameObject* buy = engine->find("Canvas/NewBallButton");
    ASSERT_TRUE(buy);
    pb::Rect r = buy->getComponent<pb::RectTransform>()->worldRect();
    // Rects are in canvas coordinates while the pointer takes screen coordinates, hence the
    // conversion.
    const pb::Vec2 onBuy = pb::canvasToScreen(r.center());

    tap(onBuy);
    EXPECT_EQ(starts().size(), 1u);
    EXPECT_FALSE(overlay());
    EXPECT_EQ(m->money, cash) << "the first touch bought a ball";
    EXPECT_EQ(m->newBallLevel, balls);

    // The same tap at the same point now buys a ball, which proves that the first one did land on
    // the button.
    tap(onBuy);
    EXPECT_EQ(m->newBallLevel, balls + 1);
    EXPECT_EQ(starts().size(), 1u);
}

TEST_F(TapToPlay, EveryLoadOfThePlaySceneStartsAgain) {
    tap({540, 960});
    ASSERT_EQ(starts().size(), 1u);
    // Events recorded before the reload are kept, so the second start is expected at index 1,
    // again for level 3 since nothing completed the level in between.
    engine->loadScene(SceneManagement::kPlayScene);  // a restart
    engine->frames(2);
    ASSERT_TRUE(overlay());
    tap({540, 960});
    auto sent = starts();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].level, 3);
}

// --- the reset-ropes button --------------------------------------------------------------

class ResetRopesButton : public gametest::PlayScene {
protected:
    size_t claims() const {
        return engine->services().events->find("level-analytics", "reset_ropes_rw_claimed").size();
    }
};

TEST_F(ResetRopesButton, StandsClearOfTheHudTheShopAndThePins) {
    pb::GameObject* go = engine->find("Canvas/ResetRopesButton");
    ASSERT_TRUE(go);
    ASSERT_TRUE(go->getComponent<ResetButton>());
    EXPECT_EQ(go->getComponent<ResetButton>()->myBallThrower.get(), thrower());
    const pb::Rect button = go->getComponent<pb::RectTransform>()->worldRect();
    const pb::Rect screen{0, 0, 1080, 1920};
    // Intersecting with the screen would cut off whatever sticks out, so an unchanged width and
    // height mean that the button lies wholly on it.
    EXPECT_EQ(screen.intersection(button).width, button.width);
    EXPECT_EQ(screen.intersection(button).height, button.height);
    for (const char* other :
         {"Canvas/LevelText", "Canvas/StageBarBack", "Canvas/MoneyPanel", "Canvas/BoostTimer",
          "Canvas/NewBallButton", "Canvas/MergeBallButton", "Canvas/NewRopeButton"}) {
        pb::GameObject* o = engine->find(other);
        ASSERT_TRUE(o) << other;
        pb::Rect r = o->getComponent<pb::RectTransform>()->worldRect();
        // The area is zero as soon as either side is, so rectangles that merely share an edge
        // pass.
        EXPECT_EQ(button.intersection(r).width * button.intersection(r).height, 0) << other;
    }
    // A finger on a pin near the button is not taken by the button.
    for (const auto& pin : ReferansHolder::instance.get()->pins.get()->pins) {
        pb::Vec2 p = screenOf(pin.get()->transform()->position());
        // The button widened by 50 on every side: the origin moves back by 50 and each dimension
        // grows by 100.
        pb::Rect grown{button.x - 50, button.y - 50, button.width + 100, button.height + 100};
        EXPECT_FALSE(grown.contains(p)) << pin.get()->name();
    }
}

TEST_F(ResetRopesButton, WithoutAVideoSaysSoAndChangesNothing) {
    engine->services().localAds()->setModes({pb::AdMode::Never});
    // Waiting first lets the rope counts settle; a delivery after the snapshot would look like an
    // effect of the click.
    engine->runFor(1.5);  // the owed rope is delivered
    BallThrower* t = thrower();
    const int ropeCount = t->ropeCount;
    const int loaded = t->loadedRopeCount;
    const size_t ropes = t->ropes.size();
    // Compares the names of the stored keys, not their values, to show that the click neither adds
    // nor removes an entry.
    const std::vector<std::string> keys = pb::prefs().keys();
    ScreenTextManager* notice = ScreenTextManager::instance.get();
    ASSERT_TRUE(notice);

    click("Canvas/ResetRopesButton");
    EXPECT_EQ(notice->myText.get()->text(), "Ad not ready!");
    // No video may even be attempted, so neither the show nor the claim is recorded.
    EXPECT_TRUE(engine->services().events->find("ads", "rewarded_show").empty());
    EXPECT_EQ(claims(), 0u);
    EXPECT_EQ(t->ropeCount, ropeCount);
    EXPECT_EQ(t->loadedRopeCount, loaded);
    EXPECT_EQ(t->ropes.size(), ropes);
    EXPECT_FALSE(t->isFirstReset);
    EXPECT_EQ(pb::prefs().keys(), keys);
}

TEST_F(ResetRopesButton, AFinishedVideoGrantsTheRopeReset) {
    engine->services().localAds()->setModes({pb::AdMode::Finish});
    click("Canvas/ResetRopesButton");
    // The video's result is handled during this frame, so the claim can be read only after it.
    engine->frame(kFrame);
    EXPECT_EQ(AdManager::instance.get()->currentRewardType, AdManager::RewardType::resetRopes);
    EXPECT_EQ(engine->services().events->find("ads", "rewarded_show").size(), 1u);
    auto sent = engine->services().events->find("level-analytics", "reset_ropes_rw_claimed");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].level, 1);
}

// The board after the reset: every rope is owed again.
TEST_F(ResetRopesButton, AFinishedVideoTakesEveryRopeOffTheBoard) {
    engine->runFor(1.5);  // the owed rope is delivered
    BallThrower* t = thrower();
    // With no rope loaded beforehand, the zero expected after the reset would prove nothing.
    ASSERT_GE(t->loadedRopeCount, 1);
    engine->services().localAds()->setModes({pb::AdMode::Finish});
    click("Canvas/ResetRopesButton");
    engine->frame(kFrame);
    EXPECT_TRUE(t->isFirstReset);
    EXPECT_EQ(t->loadedRopeCount, 0);
    // rfind with position 0 matches only at the start of the key, so this rejects every stored key
    // that begins with Rope.
    for (const std::string& key : pb::prefs().keys()) EXPECT_NE(key.rfind("Rope", 0), 0u) << key;
}

TEST_F(ResetRopesButton, ASkippedVideoResetsNothing) {
    engine->services().localAds()->setModes({pb::AdMode::Skip});
    click("Canvas/ResetRopesButton");
    engine->frame(kFrame);
    // The video was shown, which sets this case apart from the one without a video: the claim
    // depends on finishing it, not on starting it.
    EXPECT_EQ(engine->services().events->find("ads", "rewarded_show").size(), 1u);
    EXPECT_EQ(claims(), 0u);
    EXPECT_FALSE(thrower()->isFirstReset);
}

}  // namespace
