// The bot player: from a fresh install through the tutorial to the end of level 1 with each
// strategy, the same store from the same seed, its strategies told apart by the advertising
// service's events, ropes that keep the balls bouncing, and only a finger's input (never a key)
// in the play scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/RunPinbounce.h"
#include "../support/TempDir.h"
#include "PlaySceneFixture.h"
#include "bot/Bot.h"
#include "flow/GameManager.h"
#include "tutorial/TutorialManager.h"

namespace {

using pbtest::json;

struct Events {
    double firstCompletion = -1;  // game time of level 1's completion; -1 when it was not
    int rewardedShown = 0;
};

Events readEvents(const std::string& dataDir) {
    Events e;
    const pbtest::Outcome events = pbtest::runPinbounce({"events", "--data-dir", dataDir}, dataDir);
    for (const std::string& line : pbtest::linesOf(events.out)) {
        const json entry = json::parse(line);
        if (entry["event"] == "rewarded_show") ++e.rewardedShown;
        if (entry["event"] == "level_completed" && entry["level"] == 1 && e.firstCompletion < 0)
            e.firstCompletion = entry["t"].get<double>();
    }
    return e;
}

std::string botLine(const std::string& err) {
    for (const std::string& line : pbtest::linesOf(err))
        if (line.starts_with("pinbounce: bot: ")) return line;
    return {};
}

struct StrategyCase {
    const char* name;    // as given to --bot
    double bound;        // game seconds within which it completes level 1
    bool watchesVideos;  // whether the advertising service shows it rewarded videos
};

void PrintTo(const StrategyCase& c, std::ostream* os) {
    *os << c.name;
}

class BotStrategies : public ::testing::TestWithParam<StrategyCase> {};

TEST_P(BotStrategies, PlaysTheTutorialAndCompletesLevelOneFromAFreshInstall) {
    const StrategyCase& c = GetParam();
    pbtest::TempDir dir;
    const pbtest::Outcome run =
        pbtest::runPinbounce({"--headless", "--bot", c.name, "--seconds", std::to_string(c.bound),
                              "--data-dir", dir.str()},
                             dir.str());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(botLine(run.err), "") << run.err;

    const Events events = readEvents(dir.str());
    EXPECT_GT(events.firstCompletion, 0) << "level 1 not completed in " << c.bound << " s\n"
                                         << botLine(run.err);
    const json summary = pbtest::lastLineJson(run.out);
    EXPECT_GE(summary["level"].get<int>(), 2) << run.out;
    if (c.watchesVideos)
        EXPECT_GT(events.rewardedShown, 0) << botLine(run.err);
    else
        EXPECT_EQ(events.rewardedShown, 0) << botLine(run.err);
}

INSTANTIATE_TEST_SUITE_P(Bot, BotStrategies,
                         ::testing::Values(StrategyCase{"greedy", 420, true},
                                           StrategyCase{"no-ads", 1100, false},
                                           StrategyCase{"frugal", 420, true}),
                         [](const ::testing::TestParamInfo<StrategyCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (*p != '-') name += *p;
                             name[0] = static_cast<char>(std::toupper(name[0]));
                             return name;
                         });

TEST(Bot, TheSameSeedEndsInTheSameStore) {
    std::vector<std::string> stores;
    for (int i = 0; i < 2; ++i) {
        pbtest::TempDir dir;
        const pbtest::Outcome run =
            pbtest::runPinbounce({"--headless", "--bot", "greedy", "--seed", "5", "--seconds",
                                  "150", "--data-dir", dir.str()},
                                 dir.str());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        stores.push_back(pbtest::runPinbounce({"prefs", "--data-dir", dir.str()}, dir.str()).out);
    }
    EXPECT_GT(stores[0].size(), 100u) << stores[0];
    EXPECT_EQ(stores[0], stores[1]);
}

// On level 3's board the balls strike a rope once on their way down and fly off unless two
// ropes make them bounce again and again: ropes that only cross the balls' first fall earn under
// 4,000 in two game minutes from the level's start, the bot's ropes several times that. One game
// may go badly (an early rope the bot keeps), so the middle of three seeds' games is weighed.
TEST(Bot, BuildsRopesThatKeepTheBallsBouncingOnLevelThree) {
    std::vector<int64_t> earned;
    for (const char* seed : {"1", "2", "3"}) {
        pbtest::TempDir dir;
        ASSERT_EQ(pbtest::runPinbounce({"balance", "--start-store", "3", "--data-dir", dir.str()},
                                       dir.str())
                      .exitCode,
                  0);
        const pbtest::Outcome run =
            pbtest::runPinbounce({"--headless", "--bot", "no-ads", "--seed", seed, "--seconds",
                                  "120", "--data-dir", dir.str()},
                                 dir.str());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const json summary = pbtest::lastLineJson(run.out);
        EXPECT_EQ(summary["level"].get<int>(), 3) << run.out;
        earned.push_back(summary["earned"].get<int64_t>());
    }
    std::sort(earned.begin(), earned.end());
    EXPECT_GE(earned[1], 10000) << json(earned).dump();
}

TEST(Bot, AnUnknownStrategyIsAOneLineError) {
    pbtest::TempDir dir;
    const pbtest::Outcome run = pbtest::runPinbounce(
        {"--headless", "--bot", "lazy", "--seconds", "1", "--data-dir", dir.str()}, dir.str());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(pbtest::linesOf(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find("greedy, no-ads or frugal"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("'lazy'"), std::string::npos) << run.err;
}

// The play scene of a fresh install, its tap-to-play overlay left for the bot's first touch.
class BotInThePlayScene : public gametest::PlayScene {
protected:
    void seed(pb::PreferenceStore&) override {}
    bool dismissTapToPlay() const override { return false; }
};

TEST_F(BotInThePlayScene, PlaysThroughTheTutorialWithoutEverPressingADebugKey) {
    bot::Bot player(bot::BotStrategy::Greedy, 1);
    const pb::Key debugKeys[] = {pb::Key::C, pb::Key::A, pb::Key::S, pb::Key::G};
    const TutorialManager* tutorial = ReferansHolder::instance.get()->tutorialManager.get();
    ASSERT_TRUE(tutorial);
    ASSERT_TRUE(GameManager::instance.get()->isTutorial);
    // Until the tutorial ends, with a deadline of game time.
    double t = engine->time().time();
    const double deadline = t + 60;
    while (GameManager::instance.get()->isTutorial && t < deadline) {
        t += gametest::kFrame;
        player.beforeFrame(t, *engine);
        engine->frame(gametest::kFrame);
        for (pb::Key key : debugKeys)
            ASSERT_FALSE(engine->input().getKeyDown(key)) << "at " << t << " s";
    }
    EXPECT_FALSE(GameManager::instance.get()->isTutorial) << "stage " << tutorial->stage;
    EXPECT_EQ(tutorial->stage, 7) << t;
}

// Level 1 after the tutorial: one ball, and the board's rope owed to the player.
class BotOnAFreshBoard : public gametest::PlayScene {
protected:
    bool dismissTapToPlay() const override { return false; }
};

// Its ropes go where the balls fall: they strike them again and again, so half a game minute
// earns some 70 hits, where ropes on pins drawn at random earn 20 to 35.
TEST_F(BotOnAFreshBoard, PlacesTheRopeWhereTheBallsStrikeIt) {
    bot::Bot player(bot::BotStrategy::NoAds, 1);
    IncrementalManager* cash = money();
    ASSERT_TRUE(cash);
    double t = engine->time().time();
    const double end = t + 30;
    while (t < end) {
        t += gametest::kFrame;
        player.beforeFrame(t, *engine);
        engine->frame(gametest::kFrame);
    }
    EXPECT_GE(player.tally().handlesPlaced, 2);
    EXPECT_GE(cash->totalMoney, 50) << player.summary();
}

}  // namespace
