// The whole game, headless: boot, the play scene, a completed level, the next level.
#include <algorithm>

#include "PlaySceneFixture.h"
#include "board/Handle.h"
#include "board/Pin.h"
#include "board/Pins.h"
#include "board/Rope.h"
#include "content/Templates.h"
#include "flow/GameManager.h"
#include "flow/RemoteManager.h"
#include "flow/SceneManagement.h"
#include "pb/physics/Rigidbody.h"

namespace {

using gametest::PlayScene;

// Plays the real game from its boot scene and checks what each step leaves in the live managers,
// the preference store and the recorded services. The level tests earn money, fill the stage bar
// and follow the money across the next load. The dragging test finds free pins, moves the handles
// of a delivered rope and loads the scene again, so the stored pin numbers have to rebuild it. The
// last test sets up its own rope and ball and measures only how high the ball still bounces.
TEST_F(PlayScene, BootsIntoTheFirstLevelWithItsDefaults) {
    ASSERT_TRUE(RemoteManager::instance.get());
    EXPECT_EQ(RemoteManager::instance.get()->useNewLevels, 0);
    EXPECT_EQ(SceneManagement::loadLastIndex(), 1);
    EXPECT_EQ(SceneManagement::builtLayout(), "LevelData/Level1");
    ASSERT_TRUE(thrower());
    EXPECT_EQ(thrower()->group(1).size(), 1u);
    ASSERT_TRUE(money());
    EXPECT_EQ(money()->money, 500);
    EXPECT_EQ(money()->stageMoney, 8000);
    // The starting rope stands on its pins and counts as set.
    EXPECT_EQ(thrower()->loadedRopeCount, 1);
    EXPECT_GE(thrower()->ropes.size(), 1u);
}

TEST_F(PlayScene, BallsStrikeTheStartingRopeAndEarn) {
    engine->runFor(15);
    EXPECT_GT(money()->totalMoney, 0);
    EXPECT_GT(money()->money, 500);
    // The store holds the total as text. The fallback "0" cannot match by accident, because the
    // total has to be above 0 for the test to pass.
    EXPECT_EQ(pb::prefs().getString(keys::kTotalMoneyText, "0"),
              std::to_string(money()->totalMoney));
}

TEST_F(PlayScene, AFullStageBarCompletesTheLevelAndTheNextLoadPlaysLevelTwo) {
    // 8000 is the whole stage money of level 1, so one payment fills the bar.
    money()->GetMoney(8000);
    engine->frame(gametest::kFrame);
    EXPECT_TRUE(GameManager::instance.get()->levelEnd);
    EXPECT_TRUE(engine->find("Menu/MenuCanvas/WinUI")->activeSelf());
    std::vector<std::string> keys = pb::prefs().keys();
    // The whole list is compared, so one key too many left in the store fails the test just as a
    // missing one does.
    EXPECT_EQ(keys, (std::vector<std::string>{"Lvl1BallCount", "Lvl2BallCount", "Money",
                                              "SceneSaved", "Tutorial", "key_versionCorvid"}));
    EXPECT_EQ(pb::prefs().getInt("Money"), 2000);
    EXPECT_EQ(pb::prefs().getInt("Lvl2BallCount"), 1);
    // The list above shows that this key is present, so the 0 is a stored value and not the answer
    // for a missing key.
    EXPECT_EQ(pb::prefs().getInt("Lvl1BallCount"), 0);

    click("Menu/MenuCanvas/WinUI/Card/NextLevelButton");
    engine->frame(gametest::kFrame);
    EXPECT_EQ(SceneManagement::loadLastIndex(), 2);
    EXPECT_EQ(SceneManagement::builtLayout(), "LevelData/Level2");
    EXPECT_EQ(thrower()->group(2).size(), 1u);
    EXPECT_EQ(thrower()->group(1).size(), 0u);
    // The 2000 stored at the level's end is what the new level starts with, not the 500 of a first
    // start.
    EXPECT_EQ(money()->money, 2000);
    EXPECT_EQ(money()->stageMoney, 40000);
    auto milestones = engine->services().events->find("attribution", "track");
    ASSERT_EQ(milestones.size(), 1u);
    EXPECT_EQ(milestones[0].params.value("token", ""), SceneManagement::milestoneToken(2));
}

// Drags handles with the pointer (the fixture's drag) onto free pins.
class Dragging : public PlayScene {
protected:
    // Two free pins at most `reach` apart, the first ones in list order.
    std::pair<int, int> freePins(float reach) const {
        // Pins 1.5 or less apart are passed over, so the two handles get clearly separate places;
        // with a reach of 4, a pair 4.0 apart is still taken.
        return freePinPair([&](float d) { return d <= reach && d > 1.5f; });
    }
    // The rope belongs to the loaded scene, so look it up again after each load instead of keeping
    // the pointer.
    Rope* ropeWithIndex(int index) const {
        for (auto& r : thrower()->ropes)
            if (auto* go = r.get())
                if (auto* rope = go->getComponent<Rope>(); rope && rope->index == index)
                    return rope;
        return nullptr;
    }
};

TEST_F(Dragging, ADeliveredRopeSetOnTwoPinsComesBackOnThemAfterARestart) {
    engine->runFor(1.5);  // the owed rope has risen to its waiting point
    Rope* rope = ropeWithIndex(1);
    ASSERT_TRUE(rope) << "the first owed rope is delivered";
    auto [a, b] = freePins(4.0f);
    // Without a pair both numbers are -1, so checking one is enough; -1 cast to size_t would index
    // far outside the list.
    ASSERT_GE(a, 0);
    const auto& pins = ReferansHolder::instance.get()->pins.get()->pins;
    // The positions are copied because they are compared after the restart, when this scene's pins
    // are gone.
    pb::Vec3 pinA = pins[static_cast<size_t>(a)].get()->transform()->position();
    pb::Vec3 pinB = pins[static_cast<size_t>(b)].get()->transform()->position();
    drag(rope->handles[0].get()->position(), pinA);
    drag(rope->handles[1].get()->position(), pinB);
    EXPECT_EQ(pb::prefs().getInt(keys::rope(1)), 1);
    // The store keeps places in the pin list, not positions, so the layout must list its pins in
    // the same order at each load.
    EXPECT_EQ(pb::prefs().getInt(keys::ropeHandle1(1)), a);
    EXPECT_EQ(pb::prefs().getInt(keys::ropeHandle2(1)), b);
    EXPECT_EQ(thrower()->loadedRopeCount, 2);
    engine->frames(2);  // the counts are saved every physics step

    // The engine and its store live on while the scene is built anew, so the rope can only return
    // from what was saved.
    engine->loadScene("Game");  // a restart
    engine->frames(2);
    Rope* back = ropeWithIndex(1);
    ASSERT_TRUE(back);
    EXPECT_TRUE(pb::nearlyEqual(back->handles[0].get()->position(), {pinA.x, pinA.y, 0}, 1e-3f));
    EXPECT_TRUE(pb::nearlyEqual(back->handles[1].get()->position(), {pinB.x, pinB.y, 0}, 1e-3f));
    const auto& newPins = ReferansHolder::instance.get()->pins.get()->pins;
    EXPECT_TRUE(newPins[static_cast<size_t>(a)].get()->getComponent<Pin>()->isFull);
    EXPECT_TRUE(newPins[static_cast<size_t>(b)].get()->getComponent<Pin>()->isFull);
    EXPECT_EQ(thrower()->loadedRopeCount, 2);
}

}  // namespace

namespace {

using gametest::PlayScene;

TEST_F(PlayScene, ABallDroppedOnAFlatRopeKeepsBouncing) {
    pb::InstantiateArgs at;
    at.position = pb::Vec3{0, -3, 0};
    pb::GameObject* ropeObject = pb::Instantiate(content::templates().rope.get(), at);
    engine->frame(gametest::kFrame);
    Rope* rope = ropeObject->getComponent<Rope>();
    rope->handles[0].get()->setPosition({-1.5f, -3, 0});
    rope->handles[1].get()->setPosition({1.5f, -3, 0});
    // No drag sets this rope down, so the test marks its handles as set itself.
    for (auto& h : rope->handles) h.get()->gameObject()->getComponent<Handle>()->firstSet = true;
    rope->SetLineColor();
    rope->SetCollieder();

    pb::GameObject* ball = pb::Instantiate(content::templates().ball.get(), at);
    ball->transform()->setPosition({0, -2.2f, 0});
    auto* rb = ball->getComponent<pb::Rigidbody>();
    rb->setKinematic(false);
    rb->setUseGravity(true);
    // The first three seconds are not measured, so the bounce from the drop itself does not count,
    // only those of the two seconds after.
    engine->runFor(3);
    float highest = -100;
    for (int i = 0; i < 120; ++i) {
        engine->frame(gametest::kFrame);
        highest = std::max(highest, ball->transform()->position().y);
    }
    // The rope lies at -3 and the ball starts at -2.2. Reaching -1.5 takes 0.7 more than the drop
    // height, so the rope has to add speed; a plain rebound would stay below.
    EXPECT_GT(highest, -1.5f) << "the ball still leaves the rope at speed";
}

}  // namespace
