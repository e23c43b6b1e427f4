// The win panel's summary of the level, read off the panel as the player sees it when a full
// stage bar completes the level: the money the level earned (also what was earned before a
// reload), the best ball in its colour and the game time played since the play scene started.
#include <string>

#include "PlaySceneFixture.h"
#include "content/Palette.h"
#include "flow/GameManager.h"
#include "offers/PopUpManager.h"
#include "pb/ui/Image.h"
#include "pb/ui/Text.h"

namespace {

using gametest::kFrame;

class WinSummary : public gametest::PlayScene {
protected:
    // A level played on after a reload: 3000 earned before it and a ball of level 3 owned.
    void seed(pb::PreferenceStore& store) override {
        gametest::PlayScene::seed(store);
        store.setString(keys::kTotalMoneyText, "3000");
        store.setInt(keys::ballCount(3), 1);
    }
    std::string figure(const char* row, const char* part = "Value") const {
        pb::GameObject* go =
            engine->find(std::string("Menu/MenuCanvas/WinUI/Card/Summary/") + row + "/" + part);
        pb::Text* text = go ? go->getComponent<pb::Text>() : nullptr;
        return text ? text->text() : "(no text)";
    }
    pb::Image* ballPicture() const {
        pb::GameObject* go = engine->find("Menu/MenuCanvas/WinUI/Card/Summary/BestBall/Ball");
        return go ? go->getComponent<pb::Image>() : nullptr;
    }
    // Tops the earned total up to the stage target: the bar fills and the level completes.
    void fillTheStageBar() {
        const int64_t missing = money()->stageMoney - money()->totalMoney;
        ASSERT_GT(missing, 0) << "the level is still running";
        money()->GetMoney(static_cast<int>(missing));
    }
};

TEST_F(WinSummary, AFullStageBarShowsTheLevelsEarningsBestBallAndTimePlayed) {
    engine->runFor(65);
    ASSERT_LT(money()->totalMoney, money()->stageMoney);
    ASSERT_GT(money()->totalMoney, 3000) << "the balls earned in play";
    fillTheStageBar();
    ASSERT_TRUE(GameManager::instance.get()->levelEnd);
    ASSERT_TRUE(engine->find("Menu/MenuCanvas/WinUI")->activeSelf());

    EXPECT_EQ(figure("Earned", "Label"), "本关收入");
    EXPECT_EQ(figure("Earned"), PopUpManager::FormatCash(8000))
        << "the level's whole target, 3000 of it from before the reload";
    EXPECT_EQ(figure("BestBall", "Label"), "最佳球");
    EXPECT_EQ(figure("BestBall"), "3 级");
    ASSERT_TRUE(ballPicture());
    EXPECT_TRUE(ballPicture()->gameObject()->activeSelf());
    EXPECT_EQ(ballPicture()->color(), content::palette::ballColor(3));
    EXPECT_EQ(figure("Time", "Label"), "用时");
    EXPECT_EQ(figure("Time"), "1:05");

    // Later frames change nothing: the level has ended.
    engine->runFor(3);
    EXPECT_EQ(figure("Earned"), PopUpManager::FormatCash(8000));
    EXPECT_EQ(figure("Time"), "1:05");
}

TEST_F(WinSummary, AMergeRaisesTheBestBallAndAReloadStartsTheClockAgain) {
    thrower()->CreateBall(2, 3);  // three balls of level 3
    ASSERT_TRUE(thrower()->MergeCheck());
    thrower()->MergeBall();
    engine->runFor(2);
    ASSERT_EQ(thrower()->FindMaxBallIdex(), 4);

    engine->runFor(10);
    engine->loadScene("Game");  // a restart in the middle of the level
    engine->frame(kFrame);
    engine->runFor(7);
    fillTheStageBar();
    EXPECT_EQ(figure("BestBall"), "4 级");
    EXPECT_EQ(ballPicture()->color(), content::palette::ballColor(4));
    EXPECT_EQ(figure("Time"), "0:07") << "the time since the play scene started";
    EXPECT_EQ(figure("Earned"), PopUpManager::FormatCash(8000));
}

}  // namespace
