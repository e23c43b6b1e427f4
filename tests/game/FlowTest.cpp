// Game flow: the level number, layout choice and building, base prices, attribution
// milestones, completion and failure, the review prompt, the debug key C and the boot loader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "content/ExecutionOrder.h"
#include "economy/IncrementalManager.h"
#include "flow/FirstSceneLoad.h"
#include "flow/GameManager.h"
#include "flow/ReferansHolder.h"
#include "flow/RemoteManager.h"
#include "flow/SavedKeys.h"
#include "flow/SceneManagement.h"
#include "offers/GiftManager.h"
#include "offers/PopUpManager.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/input/Input.h"
#include "pb/services/Services.h"
#include "tutorial/TutorialManager.h"

namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60.0;

// A resource folder holding the old layouts 1 to 3 and the new layouts named here.
class LayoutFolder {
public:
    // The process id keeps test processes that run side by side apart, and the serial number keeps
    // folders within one process apart. The default list leaves out 3, 6, 8 and 9, so a test can
    // ask for a new layout that has no file.
    explicit LayoutFolder(const std::vector<int>& newLayouts = {1, 2, 4, 5, 7, 10}) {
        static int serial = 0;
        dir_ = fs::temp_directory_path() /
               ("pinbounce_flow_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
        fs::create_directories(dir_ / "LevelData");
        fs::create_directories(dir_ / "LevelDataNew");
        for (int k = 1; k <= 3; ++k) write("LevelData/Level" + std::to_string(k));
        for (int k : newLayouts) write("LevelDataNew/Level" + std::to_string(k));
    }
    // The error_code overload reports a failed removal through ec instead of throwing, because an
    // exception leaving a destructor would end the whole test run.
    ~LayoutFolder() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string path() const { return dir_.string(); }

private:
    // An output stream does not create directories, so the constructor makes both folders before
    // the first call. The stream is a temporary: the file is flushed and closed at the end of the
    // statement, before an engine can read it.
    void write(const std::string& name) {
        std::ofstream(dir_ / (name + ".json")) << R"({"children":[{"name":"Pins"}]})";
    }
    fs::path dir_;
};

pb::EngineConfig withLayouts(const LayoutFolder& folder) {
    pb::EngineConfig config;
    config.resourceDir = folder.path();
    return config;
}

// The play scene's flow objects, built by the "Game" scene: the registry, a money manager,
// the menu with its two panels, the game manager, the offer switch and the level loader.
struct Play {
    // The remote values are set before the RemoteManager is created and before any scene loads, so
    // a test's overrides are in place for whatever reads them later. Nothing is built here: the
    // scene is only registered, and a test starts it with load().
    explicit Play(std::function<void(pb::LocalRemoteConfig&)> remote = {},
                  const std::vector<int>& newLayouts = {1, 2, 4, 5, 7, 10})
        : layouts(newLayouts), engine(withLayouts(layouts)) {
        // Only warnings and worse are kept, so a test can demand an empty list without being
        // disturbed by ordinary log lines.
        pb::log::setSink([this](pb::log::Level level, std::string_view line) {
            if (level >= pb::log::Level::Warn) warnings.emplace_back(line);
        });
        content::registerExecutionOrder();
        pb::prefs().setInt(keys::kTutorial, 1);
        if (remote) remote(*engine.services().localRemote());
        // This object is made once per Play and not in build(), which runs again on each load and
        // would add another one each time.
        engine.createObject("Remote")->addComponent<RemoteManager>();
        engine.registerScene(SceneManagement::kPlayScene, [this] { build(); });
    }
    // The sink writes into this object's warnings, and members are destroyed in reverse order, so
    // warnings goes before engine. Clearing the sink first keeps a line logged during the engine's
    // teardown from reaching a dead vector.
    ~Play() { pb::log::setSink({}); }

    // Runs on each load of the play scene and points the Refs below at the new objects, so a
    // pointer taken before a reload must not be used after it.
    void build() {
        ReferansHolder* registry = engine.createObject("Registry")->addComponent<ReferansHolder>();
        IncrementalManager* manager =
            engine.createObject("Money")->addComponent<IncrementalManager>();
        // These three numbers differ from the prices the tests set remotely, which shows whether
        // the loader replaced them or left them alone.
        manager->baseNewBallPrice = 99;  // the scene's own prices
        manager->baseMergeBallPrice = 98;
        manager->baseNewRopePrice = 97;
        registry->incremenalManager = manager;
        money = manager;
        pb::GameObject* menu = engine.createObject("Menu");
        pb::GameObject* canvas = engine.createObject("MenuCanvas", menu->transform());
        // Neither panel is handed to the game manager. CompletingTwiceCompletesOnce expects it to
        // have found both by itself, though they are inactive, so their names and their place
        // under the menu matter.
        pb::GameObject* winPanel = engine.createObject("WinUI", canvas->transform());
        winPanel->setActive(false);
        win = winPanel;
        pb::GameObject* losePanel = engine.createObject("LoseUI", canvas->transform());
        losePanel->setActive(false);
        lose = losePanel;
        game = engine.createObject("GameManager")->addComponent<GameManager>();
        popUp = engine.createObject("PopUp")->addComponent<PopUpManager>();
        // The level loader is added last, when the registry, the prices, the panels and the game
        // manager it works with already exist.
        scene = engine.createObject("SceneManagement")->addComponent<SceneManagement>();
    }

    // The level number is stored first because the loader picks its layout from the saved value.
    // Several tests read the layout, the prices or the tokens right after this call, without
    // running a frame, so the scene must be built within it.
    void load(int level) {
        pb::prefs().setInt(keys::kSceneSaved, level);
        engine.loadScene(SceneManagement::kPlayScene);
    }

    // Returns the tokens in the order they were sent. An event without a token makes at() throw,
    // which fails the test rather than hiding the event.
    std::vector<std::string> tokens() {
        std::vector<std::string> out;
        for (const auto& e : engine.services().events->find("attribution", "track"))
            out.push_back(e.params.at("token").get<std::string>());
        return out;
    }
    std::vector<pb::ServiceEvent> levelEvents(const char* name) {
        return engine.services().events->find("level-analytics", name);
    }

    // The folder is declared before the engine because the engine's configuration takes its path.
    // It is also removed only after the engine is gone.
    LayoutFolder layouts;
    pb::Engine engine;
    std::vector<std::string> warnings;
    pb::Ref<IncrementalManager> money;
    pb::Ref<GameManager> game;
    pb::Ref<PopUpManager> popUp;
    pb::Ref<SceneManagement> scene;
    pb::Ref<pb::GameObject> win, lose;
};

LevelOptions defaultLists() {
    return RemoteManager::builtInDefaults().levelOptions;
}

// layoutPath() works on its arguments alone, so no engine or folder is needed and the named files
// do not have to exist.
TEST(Flow, LayoutSelection) {
    const LevelOptions lists = defaultLists();
    // The unique list serves the first levels in order and the recurring list serves the rest:
    // level 1 gives 4, level 2 gives 2, and level 3 as well as level 1000 give 7, the only
    // recurring entry.
    const LevelOptions remote =
        RemoteManager::parseLevelOptions(R"({"uniqueLevels":[4,2],"recurringLevels":[7]})");
    struct Case {
        int level, useNewLevels;
        const LevelOptions* options;
        const char* path;
    };
    // The three old layouts repeat: level 30 gives (30 - 1) % 3 + 1 = 3. With the default lists
    // the new ones repeat after ten, so level 25 lands on 5. A kind other than 0 or 1 has no
    // layout and gives an empty path.
    const Case cases[] = {
        {1, 0, &lists, "LevelData/Level1"},
        {2, 0, &lists, "LevelData/Level2"},
        {3, 0, &lists, "LevelData/Level3"},
        {4, 0, &lists, "LevelData/Level1"},
        {30, 0, &lists, "LevelData/Level3"},
        {1, 1, &lists, "LevelDataNew/Level1"},
        {10, 1, &lists, "LevelDataNew/Level10"},
        {11, 1, &lists, "LevelDataNew/Level1"},
        {20, 1, &lists, "LevelDataNew/Level10"},
        {21, 1, &lists, "LevelDataNew/Level1"},
        {25, 1, &lists, "LevelDataNew/Level5"},
        {1, 1, &remote, "LevelDataNew/Level4"},
        {2, 1, &remote, "LevelDataNew/Level2"},
        {3, 1, &remote, "LevelDataNew/Level7"},
        {1000, 1, &remote, "LevelDataNew/Level7"},
        {1, 2, &lists, ""},
        {5, -1, &lists, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SceneManagement::layoutPath(c.level, c.useNewLevels, *c.options), c.path)
            << "level " << c.level << " useNewLevels " << c.useNewLevels;
}

TEST(Flow, AnEmptyRecurringListFallsBackToTheFirstLayout) {
    // A sink that drops each line keeps the expected complaint about the empty list out of the
    // test output.
    pb::log::setSink([](pb::log::Level, std::string_view) {});
    LevelOptions options;
    options.uniqueLevels = {3};
    EXPECT_EQ(SceneManagement::layoutPath(1, 1, options), "LevelDataNew/Level3");
    // Level 2 lies past the single unique entry, and the empty recurring list offers nothing to
    // cycle through, so the first new layout is used.
    EXPECT_EQ(SceneManagement::layoutPath(2, 1, options), "LevelDataNew/Level1");
    pb::log::setSink({});
}

TEST(Flow, LevelNumberAndMultiplier) {
    pb::Engine engine;
    std::vector<std::string> warnings;
    // This sink keeps lines of all levels, so the empty check below means that nothing at all was
    // logged. It refers to a local vector and has to be removed before the test returns.
    pb::log::setSink([&](pb::log::Level, std::string_view line) { warnings.emplace_back(line); });
    EXPECT_EQ(SceneManagement::loadLastIndex(), 1);
    EXPECT_FALSE(pb::prefs().hasKey(keys::kSceneSaved));  // a read creates nothing
    // With nothing stored the current level counts as 1, so saving moves the game on to 2.
    SceneManagement::save();
    EXPECT_EQ(pb::prefs().getInt(keys::kSceneSaved), 2);
    EXPECT_TRUE(warnings.empty());

    pb::prefs().setInt(keys::kSceneSaved, -7);
    // A stored number below 1 is read as level 1. Two reads may log only one line between them, or
    // code that reads the level often would flood the log.
    EXPECT_EQ(SceneManagement::loadLastIndex(), 1);
    EXPECT_EQ(SceneManagement::loadLastIndex(), 1);
    EXPECT_EQ(warnings.size(), 1u);
    pb::log::setSink({});

    struct Case {
        int level, multiplier;
    };
    // The multiplier is 4 to the power of level - 1, held from level 10 on: level 3 gives 16, and
    // level 10 gives 4^9 = 262144. Without the limit the value would no longer fit an int at level
    // 17, where it reaches 2^32.
    for (Case c : {Case{1, 1}, Case{2, 4}, Case{3, 16}, Case{9, 65536}, Case{10, 262144},
                   Case{11, 262144}, Case{1000000, 262144}}) {
        EXPECT_EQ(SceneManagement::levelMultiplier(c.level), c.multiplier) << c.level;
        pb::prefs().setInt(keys::kSceneSaved, c.level);
        // Without an argument the level comes from the store, and the result must match the
        // explicit call.
        EXPECT_EQ(SceneManagement::levelMultiplier(), c.multiplier) << c.level;
    }
}

TEST(Flow, BuildsTheLayoutAndCopiesThePricesOfItsKind) {
    struct Case {
        int level, useNewLevels;
        const char* layout;
        int ball, merge, rope;
    };
    // The two kinds have different prices, so a mix-up shows. Level 5 of the old kind wraps to
    // layout 2, and level 14 of the new kind, the fourth after the first ten, wraps to layout 4.
    const Case cases[] = {
        {1, 0, "LevelData/Level1", 11, 41, 111},
        {5, 0, "LevelData/Level2", 11, 41, 111},
        {1, 1, "LevelDataNew/Level1", 12, 42, 113},
        {14, 1, "LevelDataNew/Level4", 12, 42, 113},
        {3, 2, "", 99, 98, 97},  // no layout, the scene's prices stay
    };
    for (const Case& c : cases) {
        Play play([&](pb::LocalRemoteConfig& r) {
            r.set(keys::remote::kUseNewLevels, c.useNewLevels);
            r.set(keys::remote::kOldLevelsBaseBallPrice, 11);
            r.set(keys::remote::kOldLevelsBaseMergePrice, 41);
            r.set(keys::remote::kOldLevelsBaseRopePrice, 111);
            r.set(keys::remote::kNewLevelsBaseBallPrice, 12);
            r.set(keys::remote::kNewLevelsBaseMergePrice, 42);
            r.set(keys::remote::kNewLevelsBaseRopePrice, 113);
        });
        play.load(c.level);
        const std::string what = "level " + std::to_string(c.level);
        EXPECT_EQ(SceneManagement::builtLayout(), c.layout) << what;
        // The level object must exist exactly when a layout path is expected.
        EXPECT_EQ(static_cast<bool>(play.scene.get()->level), *c.layout != '\0') << what;
        EXPECT_EQ(play.money.get()->baseNewBallPrice, c.ball) << what;
        EXPECT_EQ(play.money.get()->baseMergeBallPrice, c.merge) << what;
        EXPECT_EQ(play.money.get()->baseNewRopePrice, c.rope) << what;
        // The message is evaluated only when the check fails, that is when there is at least one
        // warning, so front() is not called on an empty vector.
        EXPECT_TRUE(play.warnings.empty()) << what << ": " << play.warnings.front();
    }
}

TEST(Flow, AMissingLayoutFallsBackToTheFirstOfItsKind) {
    Play play([](pb::LocalRemoteConfig& r) {
        r.set(keys::remote::kUseNewLevels, 1);
        // Level 3 is past the one unique entry and gets the recurring layout 8, which the default
        // folder does not hold. Layout 1 does exist there and takes its place.
        r.set(keys::remote::kLevelOptions, R"({"uniqueLevels":[9],"recurringLevels":[8]})");
    });
    play.load(3);
    EXPECT_EQ(SceneManagement::builtLayout(), "LevelDataNew/Level1");
    ASSERT_TRUE(play.scene.get()->level.get());
    // The loader's own line, and ours naming the layout that could not be built.
    int ours = 0;
    for (const std::string& w : play.warnings)
        if (w.find("LevelDataNew/Level8") != std::string::npos &&
            w.find("level 3") != std::string::npos)
            ++ours;
    EXPECT_EQ(ours, 1);
}

TEST(Flow, WithoutEvenTheFirstLayoutTheLevelLoadsBare) {
    // The empty list leaves the new layout folder without files, so the fallback to the first
    // layout fails too. Level 2 is loaded because it has a milestone, which must be sent even when
    // no layout can be built.
    Play play([](pb::LocalRemoteConfig& r) { r.set(keys::remote::kUseNewLevels, 1); }, {});
    play.load(2);
    play.engine.frame(kFrame);
    EXPECT_EQ(SceneManagement::builtLayout(), "");
    EXPECT_FALSE(play.scene.get()->level.get());
    // No price is set remotely in this test, so 15 is the built-in price for the new kind. A 99
    // here would mean that the scene's own price had stayed.
    EXPECT_EQ(play.money.get()->baseNewBallPrice, 15);  // the prices of the kind still apply
    EXPECT_EQ(play.tokens(), std::vector<std::string>{SceneManagement::milestoneToken(2)});
    int ours = 0;
    for (const std::string& w : play.warnings) ours += w.starts_with("level:") ? 1 : 0;
    EXPECT_EQ(ours, 1);  // ours; the loader names each missing file itself
}

TEST(Flow, MilestonesAtLevelsTwoToTenOnEveryLoad) {
    std::vector<std::string> configured;
    {
        std::string all = pb::build::kAttributionTokens;
        size_t start = 0;
        // Each separator closes one token. The text after the last separator has no closing one,
        // so it is added after the loop; otherwise the fifth token would be lost.
        for (size_t cut; (cut = all.find(';', start)) != std::string::npos; start = cut + 1)
            configured.push_back(all.substr(start, cut - start));
        configured.push_back(all.substr(start));
    }
    ASSERT_EQ(configured.size(), 5u);

    for (int level = 1; level <= 12; ++level) {
        Play play;
        play.load(level);
        // Five tokens cover the even levels from 2 to 10, in order: level 6 takes index 6 / 2 - 1
        // = 2. Odd levels and level 12 must send nothing.
        const bool milestone = level % 2 == 0 && level <= 10;
        std::vector<std::string> expected;
        if (milestone) expected.push_back(configured[static_cast<size_t>(level / 2 - 1)]);
        EXPECT_EQ(play.tokens(), expected) << "level " << level;
        EXPECT_EQ(SceneManagement::milestoneToken(level),
                  milestone ? expected.front() : std::string{});
        // A restart of the same level sends its milestone again.
        play.scene.get()->RestartScene();
        play.engine.frame(kFrame);
        if (milestone) expected.push_back(expected.front());
        EXPECT_EQ(play.tokens(), expected) << "restart of level " << level;
        // A missing token reads as an empty string here, so it shows up as a mismatch instead of
        // an exception.
        for (const auto& e : play.engine.services().events->find("attribution", "track"))
            EXPECT_EQ(e.params.value("token", ""), SceneManagement::milestoneToken(level));
    }
}

TEST(Flow, CompletingLevelOneSendsTheLevelTwoMilestoneOnTheNextLoad) {
    Play play;
    play.load(1);
    play.engine.frame(kFrame);
    EXPECT_TRUE(play.tokens().empty());
    play.game.get()->CompleteLevel();
    play.scene.get()->LoadNextScene();
    play.engine.frame(kFrame);
    // CompleteLevel() already stored level 2, and LoadNextScene() must not raise it again. A 3
    // here would mean that the player skips a level.
    EXPECT_EQ(pb::prefs().getInt(keys::kSceneSaved), 2);
    EXPECT_EQ(play.tokens(), std::vector<std::string>{SceneManagement::milestoneToken(2)});
    EXPECT_FALSE(play.game.get()->levelEnd);  // a new scene, a new game manager
}

TEST(Flow, CompletingTwiceCompletesOnce) {
    Play play;
    play.load(1);
    play.engine.frame(kFrame);
    // The raw pointer holds for the whole test because no scene is loaded after this point.
    GameManager* game = play.game.get();
    ASSERT_TRUE(game->winPanel.get() == play.win.get());
    ASSERT_TRUE(game->losePanel.get() == play.lose.get());
    EXPECT_TRUE(play.popUp.get()->canCount);

    game->CompleteLevel();
    game->CompleteLevel();
    EXPECT_TRUE(game->levelEnd);
    EXPECT_TRUE(play.win.get()->activeSelf());
    EXPECT_FALSE(play.lose.get()->activeSelf());
    // The second call must not advance the level again: the saved number would then be 3.
    EXPECT_EQ(pb::prefs().getInt(keys::kSceneSaved), 2);
    EXPECT_FALSE(play.popUp.get()->canCount);
    auto completed = play.levelEvents("level_completed");
    ASSERT_EQ(completed.size(), 1u);
    // The event names the level that was finished, although the store already holds the next one.
    EXPECT_EQ(completed[0].level, 1);
}

TEST(Flow, DebugKeyCCompletesWithoutTheWipe) {
    Play play;
    // These values are stored before the load and checked again at the end, so any reset along the
    // way would show.
    pb::prefs().setInt(keys::kMoney, 7000);
    pb::prefs().setInt(keys::kNewBallLevel, 3);
    pb::prefs().setString(keys::kTotalMoneyText, "100");
    play.load(4);
    play.engine.frame(kFrame);
    play.engine.input().keyDown(pb::Key::C);
    play.engine.frame(kFrame);
    // The second press meets a level that has already ended. It must change nothing, which the
    // saved level of 5 and the single completion event confirm.
    play.engine.input().keyDown(pb::Key::C);
    play.engine.frame(kFrame);

    EXPECT_TRUE(play.game.get()->levelEnd);
    EXPECT_TRUE(play.win.get()->activeSelf());
    EXPECT_EQ(pb::prefs().getInt(keys::kSceneSaved), 5);
    EXPECT_EQ(play.levelEvents("level_completed").size(), 1u);
    // The store is left as the level had it: the next level starts from it.
    EXPECT_EQ(pb::prefs().getInt(keys::kMoney), 7000);
    EXPECT_EQ(pb::prefs().getInt(keys::kNewBallLevel), 3);
    EXPECT_EQ(pb::prefs().getString(keys::kTotalMoneyText), "100");
    EXPECT_TRUE(play.money.get()->gameObject()->activeSelf());
}

TEST(Flow, FailingShowsTheLosePanelAndKeepsTheLevel) {
    Play play;
    play.load(3);
    play.engine.frame(kFrame);
    play.game.get()->FailLevel();
    EXPECT_TRUE(play.lose.get()->activeSelf());
    // A failed level does not count as ended, and its number stays stored, so the next load brings
    // the same level again.
    EXPECT_FALSE(play.game.get()->levelEnd);
    EXPECT_EQ(pb::prefs().getInt(keys::kSceneSaved), 3);
    auto failed = play.levelEvents("level_failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].level, 3);
}

TEST(Flow, StartFixesTheFrameRate) {
    Play play;
    play.load(1);
    play.engine.frame(kFrame);
    EXPECT_EQ(play.engine.time().targetFrameRate(), 300);
}

TEST(Flow, ReviewPromptFollowsTheTutorialMode) {
    struct Case {
        int mode;
        bool tutorialUntil170s;
        int requestsBy100s, requestsBy250s;
    };
    // With tries 80 s apart, the tutorial case is held back at 80 s and 160 s and gets through at
    // 240 s. The first case stays at one request by 250 s, although two more tries would have
    // fitted in.
    const Case cases[] = {
        {1, false, 1, 1},  // asked at 80 s, once per load
        {1, true, 0, 1},   // retried every 80 s: at 240 s, after the tutorial ended
        {0, true, 1, 1},   // asked whatever the tutorial does
        {3, false, 0, 0},  // never
    };
    for (const Case& c : cases) {
        Play play([&](pb::LocalRemoteConfig& r) { r.set(keys::remote::kTutorialMode, c.mode); });
        play.load(1);
        play.engine.frame(kFrame);
        // The flag is set after the first frame, so nothing that runs while the scene starts can
        // overwrite it.
        play.game.get()->isTutorial = c.tutorialUntil170s;
        auto& events = *play.engine.services().events;
        play.engine.runFor(100);
        EXPECT_EQ(events.find("review", "request").size(), static_cast<size_t>(c.requestsBy100s))
            << "mode " << c.mode;
        // This brings the clock to about 170 s, after the second try but before the third, and the
        // last stretch ends at about 250 s.
        play.engine.runFor(70);
        play.game.get()->isTutorial = false;
        play.engine.runFor(80);
        EXPECT_EQ(events.find("review", "request").size(), static_cast<size_t>(c.requestsBy250s))
            << "mode " << c.mode;
        // A request that succeeds is launched.
        EXPECT_EQ(events.find("review", "launch").size(), static_cast<size_t>(c.requestsBy250s))
            << "mode " << c.mode;
    }
}

TEST(Flow, AFailedReviewRequestIsNotLaunched) {
    Play play;
    play.engine.services().localReview()->setFail(true);
    play.load(1);
    // 85 s goes just past the first try at 80 s, so exactly one request has been made and has
    // failed.
    play.engine.runFor(85);
    EXPECT_EQ(play.engine.services().events->find("review", "request").size(), 1u);
    EXPECT_TRUE(play.engine.services().events->find("review", "launch").empty());
}

TEST(Flow, TheBootLoaderHandsOverToThePlayScene) {
    Play play;
    play.engine.registerScene(
        "Boot", [&] { play.engine.createObject("Loader")->addComponent<FirstSceneLoad>(); });
    play.engine.loadScene("Boot");
    play.engine.frame(kFrame);
    EXPECT_EQ(play.engine.activeSceneName(), SceneManagement::kPlayScene);
    // Only build() fills this Ref, so it proves that the play scene was really built and not
    // merely named as active.
    EXPECT_TRUE(play.scene.get());
}

TEST(Flow, TheRegistryLearnsItsMembers) {
    pb::Engine engine;
    pb::prefs().setInt(keys::kTutorial, 1);
    ReferansHolder* registry = engine.createObject("Registry")->addComponent<ReferansHolder>();
    // A second registry must not take over the shared instance: components that register later
    // would otherwise end up in the wrong object.
    ReferansHolder* duplicate = engine.createObject("Again")->addComponent<ReferansHolder>();
    GiftManager* gifts = engine.createObject("Gifts")->addComponent<GiftManager>();
    TutorialManager* tutorial = engine.createObject("Tutorial")->addComponent<TutorialManager>();
    EXPECT_TRUE(ReferansHolder::instance.refersTo(registry));
    EXPECT_FALSE(ReferansHolder::instance.refersTo(duplicate));
    // Nobody assigned these members. Each manager entered itself in the first registry when it was
    // added, so the registry has to exist before them.
    EXPECT_TRUE(registry->giftManager.refersTo(gifts));
    EXPECT_TRUE(registry->tutorialManager.refersTo(tutorial));
}

}  // namespace
