// The money manager: start-up, credits with the cap, stage targets and the bar, the wipe at
// level completion, the saved-total migration, the shop's prices and buttons, double income
// and the money gift.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "balls/BallThrower.h"
#include "content/ExecutionOrder.h"
#include "content/GameTexts.h"
#include "economy/IncrementalManager.h"
#include "economy/ScreenTextManager.h"
#include "flow/GameManager.h"
#include "flow/ReferansHolder.h"
#include "flow/RemoteManager.h"
#include "flow/SavedKeys.h"
#include "flow/SceneManagement.h"
#include "offers/AdManager.h"
#include "offers/PopUpManager.h"
#include "offers/TimerUI.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/prefs/PreferenceStore.h"
#include "pb/services/Services.h"
#include "pb/ui/Image.h"
#include "pb/ui/Text.h"
#include "tutorial/TutorialManager.h"

namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60.0;
// A colour of the test's own, so that a price background still showing it was left untouched by
// the manager, while one showing enoughColor was repainted.
const pb::Color kSceneBg{1, 0, 0, 1};

pb::EngineConfig onDisk(const std::string& dir) {
    pb::EngineConfig config;
    config.dataDir = dir;
    return config;
}

// A play screen for the money manager, built by hand: settings, registry, the money label with
// its icon, the game's texts, the stage bar with its caption, the three shop buttons, the game
// manager with its win panel, the offer switch, the advertisement manager, the notice, the boost
// timer and a thrower that only keeps ball lists. The manager starts in start().
struct Shop {
    // The remote callback runs before RemoteManager is created, so its overrides are in place
    // before any component exists. The money manager is added last but does not start here: that
    // leaves a gap between construction and start() in which a test seeds the preference store.
    explicit Shop(std::function<void(pb::LocalRemoteConfig&)> remote = {},
                  const std::string& dataDir = {})
        : engine(onDisk(dataDir)) {
        // The sink captures this and keeps warnings and worse, so a test can check that start-up
        // was silent or count its complaints. It is installed after the engine is built, so lines
        // logged during the engine's construction are not collected.
        pb::log::setSink([this](pb::log::Level level, std::string_view line) {
            if (level >= pb::log::Level::Warn) warnings.emplace_back(line);
        });
        content::registerExecutionOrder();
        content::addGameTexts(engine.texts());
        pb::prefs().setInt(keys::kTutorial, 1);
        if (remote) remote(*engine.services().localRemote());
        engine.createObject("Remote")->addComponent<RemoteManager>();
        ReferansHolder* holder = engine.createObject("Registry")->addComponent<ReferansHolder>();
        registry = holder;

        pb::GameObject* bar = engine.createObject("MoneyBar");
        pb::GameObject* iconObject = engine.createObject("Icon", bar->transform());
        iconObject->transform()->setPosition({900, 1800, 0});
        icon = iconObject;
        pb::GameObject* label = engine.createObject("MoneyText", bar->transform());
        moneyLabel = label->addComponent<pb::Text>();
        holder->moneyText = label;

        pb::GameObject* menu = engine.createObject("Menu");
        pb::GameObject* canvas = engine.createObject("MenuCanvas", menu->transform());
        pb::GameObject* winPanel = engine.createObject("WinUI", canvas->transform());
        // Hidden from the outset, so that a test finding the panel active knows that completing
        // the level opened it.
        winPanel->setActive(false);
        win = winPanel;
        game = engine.createObject("GameManager")->addComponent<GameManager>();
        engine.createObject("PopUp")->addComponent<PopUpManager>();
        ads = engine.createObject("Ads")->addComponent<AdManager>();
        pb::GameObject* notice = engine.createObject("Notice");
        noticeText = engine.createObject("Text", notice->transform())->addComponent<pb::Text>();
        notice->addComponent<ScreenTextManager>();

        pb::GameObject* timerObject = engine.createObject("Timer");
        // Inactive until a double income starts, which is how the income test tells that the
        // countdown was switched on.
        timerObject->setActive(false);
        TimerUI* countdown = timerObject->addComponent<TimerUI>();
        countdown->myImage = timerObject->addComponent<pb::Image>();
        countdown->myText =
            engine.createObject("Seconds", timerObject->transform())->addComponent<pb::Text>();
        holder->timerUI = countdown;
        timer = countdown;

        BallThrower* balls = engine.createObject("Thrower")->addComponent<BallThrower>();
        balls->setEnabled(false);  // keeps its lists; throws and saves nothing
        balls->ballPrefab = engine.createTemplate("Ball");
        thrower = balls;

        IncrementalManager* m =
            engine.createObject("IncrementalManager")->addComponent<IncrementalManager>();
        pb::GameObject* stage = engine.createObject("StageBar");
        m->processBar = stage->addComponent<pb::Image>();
        // No field of the manager is set to this text. Only its place as a child of the stage bar
        // ties it to the manager, so moving it elsewhere would change what the caption checks see.
        caption = engine.createObject("Caption", stage->transform())->addComponent<pb::Text>();
        button(m->newBallPriceText, m->nbPriceBg, m->nbFreeImage, "NewBall");
        button(m->mergeBallPriceText, m->mbPriceBg, m->mbFreeImage, "Merge");
        button(m->newRopePriceText, m->nrPriceBg, m->nrFreeImage, "NewRope");
        m->mbBackground = engine.createObject("MergeBackground")->addComponent<pb::Image>();
        m->mbImage = engine.createObject("MergeIcon")->addComponent<pb::Image>();
        m->moneyImage = engine.createTemplate("Coin");
        // The money gift shows a copy of this template with the amount written on it. The text has
        // to be the first child, because the gift test reads child(0).
        pb::GameObject* amount = engine.createTemplate("Amount");
        engine.createObject("Text", amount->transform())->addComponent<pb::Text>();
        m->giftMoneyIndicator = amount;
        holder->incremenalManager = m;
        money = m;
    }
    // The sink must go before the members do: warnings is declared after engine and so is
    // destroyed first, and a line logged while the engine shuts down would otherwise be appended
    // to a dead vector.
    ~Shop() { pb::log::setSink({}); }

    // Builds one shop button and fills the manager's own fields through the references. The free
    // marker is left as created, not switched off, so a test that finds it inactive has seen the
    // manager's start-up hide it.
    void button(pb::Ref<pb::Text>& text, pb::Ref<pb::Image>& bg, pb::Ref<pb::GameObject>& free,
                const std::string& name) {
        pb::GameObject* root = engine.createObject(name);
        text = engine.createObject("Price", root->transform())->addComponent<pb::Text>();
        pb::Image* image =
            engine.createObject("PriceBg", root->transform())->addComponent<pb::Image>();
        image->setColor(kSceneBg);
        bg = image;
        free = engine.createObject("Free", root->transform());
    }

    // Runs the first frame: the manager's start-up.
    Shop& start(int level = 1) {
        // The level is written just before the frame in which the manager starts and reads it.
        // Other keys must be seeded before this call, and a kSceneSaved set earlier is overwritten
        // by the argument.
        pb::prefs().setInt(keys::kSceneSaved, level);
        engine.frame(kFrame);
        return *this;
    }

    // Valid only while the manager exists. Tests that destroy it go back to money.get(), which
    // then gives null.
    IncrementalManager& m() { return *money.get(); }
    int haptics() { return pb::haptics().lightImpactCount(); }
    // Balls of a level the thrower holds.
    size_t balls(int level) { return thrower.get()->group(level).size(); }
    // The money gift parents its amount label and coins to the manager, so this count rises and
    // falls with them.
    size_t managerChildren() { return money.get()->transform()->childCount(); }

    // Declared first so that it is built before the references into it and destroyed after them.
    pb::Engine engine;
    std::vector<std::string> warnings;
    pb::Ref<ReferansHolder> registry;
    pb::Ref<pb::GameObject> icon, win;
    pb::Ref<pb::Text> moneyLabel, caption, noticeText;
    pb::Ref<GameManager> game;
    pb::Ref<AdManager> ads;
    pb::Ref<TimerUI> timer;
    pb::Ref<BallThrower> thrower;
    pb::Ref<IncrementalManager> money;
};

// Works on its own copy, so key lists can be compared without depending on the order in which the
// store returns them.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// With an empty store the manager falls back to its opening values, and reading them must not
// write them: the money key is still absent after the first frame.
TEST(Money, FreshInstallStartsLevelOne) {
    Shop s;
    s.start();
    IncrementalManager& m = s.m();
    EXPECT_EQ(m.money, 500);
    EXPECT_EQ(m.totalMoney, 0);
    EXPECT_EQ(m.stageMoney, 8000);
    EXPECT_EQ(s.caption.get()->text(), "关卡 1");
    EXPECT_EQ(s.moneyLabel.get()->text(), "500");
    EXPECT_EQ(m.processBar.get()->fillAmount(), 0.0f);
    EXPECT_FALSE(m.dontDeleteMoney);
    EXPECT_EQ(m.stageBaseMoneyArray.size(), 10u);
    EXPECT_EQ(s.thrower.get()->ropeCount, 1);
    // The three prices, payable.
    EXPECT_EQ(m.newBallPriceText.get()->text(), "15");
    EXPECT_EQ(m.mergeBallPriceText.get()->text(), "45");
    EXPECT_EQ(m.newRopePriceText.get()->text(), "112");
    // A payable price is centred. The same label moves to the right and to another vertical
    // alignment when it reads as free, as the unaffordable-ball test checks.
    for (pb::Text* t :
         {m.newBallPriceText.get(), m.mergeBallPriceText.get(), m.newRopePriceText.get()}) {
        EXPECT_EQ(t->hAlign(), pb::HAlign::Center);
        EXPECT_EQ(t->vAlign(), pb::VAlign::Midline);
    }
    EXPECT_FALSE(m.nbFreeImage.get()->activeSelf());
    EXPECT_FALSE(m.mbFreeImage.get()->activeSelf());
    EXPECT_FALSE(m.nrFreeImage.get()->activeSelf());
    // Nothing was written at start.
    EXPECT_FALSE(pb::prefs().hasKey(keys::kMoney));
    EXPECT_TRUE(s.warnings.empty());
}

// A target is the level's base times 4 for each level after the first, with the factor held from
// level 10 on. Levels beyond the end of the list use its last base. With three bases, level 5
// gives 256 * 300, and level 12 gives 262144 * 300, the same factor as level 10. The built-in list
// reaches 2,621,440,000, which is why targets are 64-bit.
TEST(Money, StageTargets) {
    const std::vector<int32_t> defaults = RemoteManager::builtInDefaults().economyOptions.basePrice;
    const std::vector<int32_t> three{100, 200, 300};
    struct Case {
        int level;
        const std::vector<int32_t>* bases;
        int64_t target;
    };
    const Case cases[] = {
        {1, &defaults, 8000},         {2, &defaults, 40000},       {3, &defaults, 160000},
        {4, &defaults, 640000},       {10, &defaults, 2621440000}, {11, &defaults, 2621440000},
        {30, &defaults, 2621440000},  {3, &three, 16 * 300},       {5, &three, 256 * 300},
        {12, &three, 262144LL * 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IncrementalManager::stageTarget(c.level, *c.bases), c.target) << c.level;
    // Silences the log for the empty-list call only. It is cleared again before the Shop below
    // installs its own sink, since there is one sink for the whole process.
    pb::log::setSink([](pb::log::Level, std::string_view) {});
    EXPECT_EQ(IncrementalManager::stageTarget(2, {}), 40000);  // no list: the built-in one
    pb::log::setSink({});

    Shop s([](pb::LocalRemoteConfig& r) {
        r.set(keys::remote::kEconomyOptions, R"({"basePrice":[500]})");
    });
    s.start(3);
    // The remote list has a single base, so level 3 takes 500 as the last entry and multiplies it
    // by 16.
    EXPECT_EQ(s.m().stageMoney, 16 * 500);
    EXPECT_EQ(s.caption.get()->text(), "关卡 3");
}

TEST(Money, CreditsAreCappedButCountInFull) {
    struct Case {
        int32_t held;
        int32_t credit;
        int32_t money;
        int64_t total;
    };
    // Held money stops at 2,000,000,000 while the total takes the whole credit: 1,999,999,990 plus
    // 100 shows the cap but still counts 100. In the last row the sum does not fit 32 bits, so it
    // has to be formed in a wider type before it is capped.
    const Case cases[] = {
        {500, 1000, 1500, 1000},
        {1'999'999'990, 100, 2'000'000'000, 100},
        {2'100'000'000, 1, 2'000'000'000, 1},  // carried above the cap: lowered by the credit
        {INT32_MAX, INT32_MAX, 2'000'000'000, INT32_MAX},
    };
    for (const Case& c : cases) {
        Shop s;
        pb::prefs().setInt(keys::kMoney, c.held);
        // Level 10 needs 2,621,440,000, more than the largest credit of 2,147,483,647. A lower
        // level would complete and wipe the store, and the saved values checked below would be
        // gone.
        s.start(10);  // a target above every total here
        s.m().GetMoney(c.credit);
        EXPECT_EQ(s.m().money, c.money) << c.held;
        EXPECT_EQ(s.m().totalMoney, c.total) << c.held;
        EXPECT_EQ(pb::prefs().getInt(keys::kMoney), c.money);
        EXPECT_EQ(pb::prefs().getString(keys::kTotalMoneyText), std::to_string(c.total));
        EXPECT_EQ(s.moneyLabel.get()->text(), PopUpManager::FormatCash(c.money));
        EXPECT_FALSE(s.game.get()->levelEnd);
    }
}

TEST(Money, TheBarFillsWithTheTotal) {
    Shop s;
    pb::prefs().setString(keys::kTotalMoneyText, "2000");
    s.start();
    // 2000 of the 8000 that level 1 needs is a quarter; the next 2000 bring it to a half.
    EXPECT_FLOAT_EQ(s.m().processBar.get()->fillAmount(), 0.25f);
    s.m().GetMoney(2000);
    EXPECT_FLOAT_EQ(s.m().processBar.get()->fillAmount(), 0.5f);
    // Money is set straight in the field, as if it had been spent. The total then goes from 4000
    // to 4001, so it is kept separately and not derived from what is held.
    s.m().money = 0;  // spending leaves the total alone
    s.m().GetMoney(1);
    EXPECT_EQ(s.m().totalMoney, 4001);
}

// Completing level 1 with 7,000 money: the store holds the next level's opening state only.
TEST(Money, CompletionWipesTheStoreForTheNextLevel) {
    // A new Shop for each setting, because completing the level leaves the manager switched off
    // and the store rewritten.
    for (bool resetMoney : {true, false}) {
        Shop s([&](pb::LocalRemoteConfig& r) { r.set(keys::remote::kResetMoney, resetMoney); });
        auto& prefs = pb::prefs();
        // Read before the wipe. The later comparison uses a different default, so a version key
        // that vanished cannot pass as an unchanged one.
        const std::string version = prefs.getString(keys::kAnalyticsVersion);
        // Both values are one short: the credit of 1 brings money to 7000 and the total to the
        // target of 8000. The keys seeded after them are progress of the finished level and must
        // not survive.
        prefs.setInt(keys::kMoney, 6999);
        prefs.setString(keys::kTotalMoneyText, "7999");
        prefs.setInt(keys::kNewBallLevel, 3);
        prefs.setInt(keys::ballCount(1), 5);
        prefs.setInt(keys::rope(0), 1);
        prefs.setInt(keys::giftCount(3), 0);
        prefs.setInt(keys::kPopUpMoney, 1);
        prefs.setInt(keys::kFirstInterShowed, 1);
        s.start();
        EXPECT_EQ(s.m().dontDeleteMoney, !resetMoney);
        s.m().GetMoney(1);

        EXPECT_EQ(sorted(prefs.keys()),
                  sorted({keys::kAnalyticsVersion, keys::kTutorial, keys::kSceneSaved,
                          keys::ballCount(2), keys::ballCount(1), keys::kMoney}));
        EXPECT_EQ(prefs.getString(keys::kAnalyticsVersion, "absent"), version);
        EXPECT_EQ(prefs.getInt(keys::kTutorial), 1);
        EXPECT_EQ(prefs.getInt(keys::kSceneSaved), 2);
        EXPECT_EQ(prefs.getInt(keys::ballCount(2)), 1);
        // The count is stored as an explicit 0. The default of -1 tells that apart from a missing
        // key, which is a different state for whoever reads the store next.
        EXPECT_EQ(prefs.getInt(keys::ballCount(1), -1), 0);
        // The opening money for a level is 500 times 4 for each level after the first, so level 2
        // starts with 2000. When money is not reset, the 7000 held is added, which gives 9000.
        EXPECT_EQ(prefs.getInt(keys::kMoney), resetMoney ? 2000 : 9000);
        // The level is over: panel, report, the manager switched off, later credits dropped.
        EXPECT_TRUE(s.game.get()->levelEnd);
        EXPECT_TRUE(s.win.get()->activeSelf());
        EXPECT_FALSE(s.money.get()->gameObject()->activeSelf());
        EXPECT_EQ(s.engine.services().events->find("level-analytics", "level_completed").size(),
                  1u);
        // The credit is called directly on a manager whose object is inactive, so it is the ended
        // level that has to stop it. The size check shows that it did not write a money total back
        // into the wiped store.
        s.m().GetMoney(500);
        EXPECT_EQ(s.m().money, 7000);
        EXPECT_EQ(prefs.size(), 6u);
    }
}

// The player's settings outlive the wipe: the keys that were present come back with their
// values, and absent ones stay absent.
TEST(Money, TheWipeKeepsThePlayersSettings) {
    Shop s;
    auto& prefs = pb::prefs();
    prefs.setString(keys::kTotalMoneyText, "7999");
    prefs.setInt(keys::kSoundOn, 0);
    prefs.setString(keys::kLanguage, "en");
    s.start();
    s.m().GetMoney(1);
    // The six keys of an ordinary wipe plus the two settings that were seeded.
    EXPECT_EQ(prefs.size(), 8u);
    // Sound is saved as 0, so the default of -1 is needed to tell a kept setting from a lost one.
    EXPECT_EQ(prefs.getInt(keys::kSoundOn, -1), 0);
    EXPECT_EQ(prefs.getString(keys::kLanguage), "en");
    EXPECT_FALSE(prefs.hasKey(keys::kMusicOn));
    EXPECT_FALSE(prefs.hasKey(keys::kVibrationOn));
    EXPECT_EQ(prefs.getInt(keys::kSceneSaved), 2);
}

// Level 12 shares level 10's target, and the seeded total is one short of it. The saved level goes
// on to 13, but the ball that opens it is held at level 10, the highest there is.
TEST(Money, CompletingLevelTwelveSeedsALevelTenBall) {
    Shop s;
    pb::prefs().setString(keys::kTotalMoneyText, "2621439999");
    s.start(12);
    EXPECT_EQ(s.m().stageMoney, 2621440000);
    s.m().GetMoney(1);
    auto& prefs = pb::prefs();
    EXPECT_EQ(prefs.size(), 6u);
    EXPECT_EQ(prefs.getInt(keys::kSceneSaved), 13);
    EXPECT_EQ(prefs.getInt(keys::ballCount(10)), 1);
    EXPECT_EQ(prefs.getInt(keys::ballCount(1), -1), 0);
    // 500 * 262144: the opening money uses the same held factor as the targets.
    EXPECT_EQ(prefs.getInt(keys::kMoney), 131'072'000);
}

// The total is already past 8000 when the manager starts, so the first frame alone must end the
// level and wipe the store, with no credit to trigger it.
TEST(Money, AFullBarAtStartCompletesAtOnce) {
    Shop s;
    pb::prefs().setString(keys::kTotalMoneyText, "9000");
    s.start(1);
    EXPECT_TRUE(s.game.get()->levelEnd);
    EXPECT_EQ(pb::prefs().getInt(keys::kSceneSaved), 2);
    EXPECT_EQ(pb::prefs().getInt(keys::kMoney), 2000);
    EXPECT_EQ(pb::prefs().size(), 6u);
}

TEST(Money, TheWipeReachesTheDiskAsOneFlush) {
    // The process id keeps parallel runs apart, and the removal below clears what an earlier run
    // with the same id may have left.
    const fs::path dir =
        fs::temp_directory_path() / ("pinbounce_money_" + std::to_string(getpid()));
    fs::remove_all(dir);
    {
        Shop s({}, dir.string());
        pb::prefs().setString(keys::kTotalMoneyText, "7999");
        pb::prefs().setInt(keys::kNewBallLevel, 4);
        s.start();
        // Writes out the changes made by the seeding and start-up, so that the single flush
        // counted below belongs to the completing credit alone.
        pb::prefs().flush();
        const uint64_t before = pb::prefs().flushCount();
        s.m().GetMoney(1);
        EXPECT_EQ(pb::prefs().flushCount(), before + 1);
        EXPECT_FALSE(pb::prefs().hasPendingChanges());
        // Another reader of the file sees the next level's opening state already.
        pb::PreferenceStore disk((dir / "prefs.db").string());
        // The second store reads the file while the first is still open, so this compares what was
        // really written with what is in memory. One flush matters because the wipe deletes and
        // rewrites keys: a flush halfway would leave a half-wiped file.
        EXPECT_EQ(disk.keys(), pb::prefs().keys());
        EXPECT_EQ(disk.getInt(keys::kMoney), 2000);
        EXPECT_FALSE(disk.hasKey(keys::kNewBallLevel));
    }
    fs::remove_all(dir);
}

TEST(Money, WipeStaysSoundOnOddInput) {
    pb::Engine engine;
    auto& prefs = pb::prefs();
    // Carried money beyond the range of the store's integers is held at its top.
    prefs.setInt(keys::kSceneSaved, 10);
    prefs.setInt(keys::kMoney, 2'000'000'000);
    // At level 10 the opening money alone is 100,000 * 262144, over 26 billion, and the 2 billion
    // carried comes on top. The sum must be clamped before it is stored as a 32-bit integer.
    IncrementalManager::Wipe(100'000, true);
    EXPECT_EQ(prefs.getInt(keys::kMoney), INT32_MAX);
    // A wipe whose level number was not advanced still leaves one ball.
    prefs.setInt(keys::kSceneSaved, 1);
    // At level 1 the key for the seeded ball and the key that is set to 0 are the same one. The 1
    // has to win, or the level would open without a ball.
    IncrementalManager::Wipe(500, false);
    EXPECT_EQ(prefs.getInt(keys::ballCount(1)), 1);
    // The store held INT32_MAX from the call above; with false as the second argument none of it
    // is carried over.
    EXPECT_EQ(prefs.getInt(keys::kMoney), 500);
    // "key_versionCorvid" exists afterwards even when it was absent.
    prefs.deleteAll();
    prefs.setInt(keys::kSceneSaved, 3);
    IncrementalManager::Wipe(500, false);
    EXPECT_TRUE(prefs.hasKey(keys::kAnalyticsVersion));
    // The tutorial key was deleted too, and the wipe writes it as 0 instead of leaving it out.
    EXPECT_EQ(prefs.getInt(keys::kTutorial, -1), 0);
    EXPECT_EQ(prefs.getInt(keys::kMoney), 8000);
    EXPECT_EQ(prefs.getInt(keys::ballCount(3)), 1);
}

TEST(Money, TheOldIntegerTotalIsMigrated) {
    // The 0 shows that it is the presence of the old key that starts the migration, not its value.
    // The totals stay below 8000 so that start-up does not complete the level and wipe the result.
    for (int32_t old : {77, 1234, 0}) {
        Shop s;
        pb::prefs().setInt(keys::kTotalMoneyOld, old);
        s.start();
        EXPECT_EQ(s.m().totalMoney, old);
        EXPECT_FALSE(pb::prefs().hasKey(keys::kTotalMoneyOld));
        EXPECT_EQ(pb::prefs().getString(keys::kTotalMoneyText), std::to_string(old));
    }
}

TEST(Money, AnUnreadableSavedTotalStartsAtZero) {
    // The whole text must be plain digits that fit 64 bits: trailing letters, a leading space, a
    // plus sign, an exponent and a number of twenty nines are all refused. Each one costs exactly
    // one warning and does not stop the start-up.
    for (const char* text : {"12abc", "", " 5", "1e3", "+7", "99999999999999999999"}) {
        Shop s;
        pb::prefs().setString(keys::kTotalMoneyText, text);
        s.start();
        EXPECT_EQ(s.m().totalMoney, 0) << text;
        EXPECT_EQ(s.warnings.size(), 1u) << text;
    }
    // Above the 32-bit range, which a total is allowed to reach.
    EXPECT_EQ(IncrementalManager::parseTotal("9000000000"), 9'000'000'000);
}

TEST(Money, CreditsAfterTheLevelEndedChangeNothing) {
    Shop s;
    s.start();
    // Set by hand, so no completion and no wipe took place. The keys are absent because the credit
    // returned before saving anything.
    s.game.get()->levelEnd = true;
    s.m().GetMoney(100);
    EXPECT_EQ(s.m().money, 500);
    EXPECT_EQ(s.m().totalMoney, 0);
    EXPECT_FALSE(pb::prefs().hasKey(keys::kMoney));
    EXPECT_FALSE(pb::prefs().hasKey(keys::kTotalMoneyText));
}

TEST(Shop, Prices) {
    struct Case {
        int32_t base, counter, multiplier, price;
    };
    // The price is the product of the three numbers, held between 0 and INT32_MAX. The row with
    // INT32_MAX twice comes to about 2 to the 80th, too large even for 64 bits, so clamping only
    // the finished product would not be enough. Negative products, including one just as large,
    // end at 0.
    const Case cases[] = {
        {15, 1, 1, 15},
        {15, 2, 1, 30},
        {15, 3, 1, 45},
        {45, 1, 16, 720},
        {15, 1, 262144, 3'932'160},
        {112, 100'000, 262144, INT32_MAX},  // beyond 32 bits: held at the top
        {INT32_MAX, INT32_MAX, 262144, INT32_MAX},
        {-15, 1, 1, 0},
        {15, -3, 4, 0},
        {INT32_MIN, INT32_MAX, 262144, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IncrementalManager::priceOf(c.base, c.counter, c.multiplier), c.price)
            << c.base << " x " << c.counter << " x " << c.multiplier;
}

TEST(Shop, BuyingTwoBallsRaisesThePrice) {
    Shop s;
    s.start();
    s.m().NewBallBtn();
    s.m().NewBallBtn();
    // 500 - 15 - 30: the price is 15 times the counter, which each purchase raises by one, so the
    // third ball costs 45.
    EXPECT_EQ(s.m().money, 455);
    EXPECT_EQ(pb::prefs().getInt(keys::kMoney), 455);
    EXPECT_EQ(s.moneyLabel.get()->text(), "455");
    EXPECT_EQ(s.m().newBallLevel, 3);
    EXPECT_EQ(pb::prefs().getInt(keys::kNewBallLevel), 3);
    EXPECT_EQ(s.m().neededNewBallPrice, 45);
    EXPECT_EQ(s.m().newBallPriceText.get()->text(), "45");
    // Only the two bought balls are here, as the disabled thrower does not add one of its own.
    EXPECT_EQ(s.balls(1), 2u);
    EXPECT_EQ(s.haptics(), 2);
}

TEST(Shop, AnUnaffordableBallIsOfferedForAVideo) {
    Shop s;
    pb::prefs().setInt(keys::kMoney, 14);
    s.start();
    IncrementalManager& m = s.m();
    pb::Text* label = m.newBallPriceText.get();
    EXPECT_EQ(label->text(), "免费");
    EXPECT_EQ(label->hAlign(), pb::HAlign::Right);
    EXPECT_EQ(label->vAlign(), pb::VAlign::Middle);
    EXPECT_TRUE(m.nbFreeImage.get()->activeSelf());

    // With 14 held against a price of 15, the tap only asks for a video and notes which reward it
    // is for. Nothing is bought and there is no pulse until the reward arrives.
    m.NewBallBtn();
    EXPECT_EQ(s.ads.get()->currentRewardType, AdManager::RewardType::incrementelNewBall);
    EXPECT_EQ(m.newBallLevel, 1);
    EXPECT_EQ(s.balls(1), 0u);
    EXPECT_EQ(s.haptics(), 0);

    // The finished video buys without money.
    m.NewBallBtnFree();
    EXPECT_EQ(m.money, 14);
    EXPECT_EQ(s.balls(1), 1u);
    // A free purchase leaves the money alone but still raises the counter, and so the price.
    EXPECT_EQ(m.neededNewBallPrice, 30);
    EXPECT_EQ(pb::prefs().getInt(keys::kNewBallLevel), 2);
    EXPECT_EQ(s.haptics(), 1);
}

TEST(Shop, NoVideoShowsANotice) {
    Shop s;
    s.engine.services().localAds()->setModes({pb::AdMode::Never});
    pb::prefs().setInt(keys::kMoney, 10);
    s.start();
    s.m().NewRopeBtn();
    // The reward type is noted even though no video can be shown; the rope level below stays at 1,
    // so the failed request grants nothing.
    EXPECT_EQ(s.ads.get()->currentRewardType, AdManager::RewardType::incrementalNewRope);
    EXPECT_EQ(s.noticeText.get()->text(), "Ad not ready!");
    EXPECT_EQ(s.m().newRopeLevel, 1);
}

TEST(Shop, LevelTwelvePricesAndBalls) {
    Shop s;
    pb::prefs().setInt(keys::kMoney, 4'000'000);
    s.start(12);
    // 15 * 262144. Prices stop growing at level 10, as targets do, and the ball bought is level 10
    // rather than 12.
    EXPECT_EQ(s.m().neededNewBallPrice, 3'932'160);
    EXPECT_EQ(s.m().newBallPriceText.get()->text(), "3.93M");
    s.m().NewBallBtn();
    EXPECT_EQ(s.balls(10), 1u);
    EXPECT_EQ(s.m().money, 4'000'000 - 3'932'160);
}

TEST(Shop, MergeNeedsThreeBallsOfALevel) {
    Shop s;
    s.start();
    s.engine.frame(kFrame);
    IncrementalManager& m = s.m();
    // 500 would pay for the merge, so it is the lack of three equal balls that greys the button
    // out. It also blocks both the paid and the free way, without a charge, a pulse or a higher
    // counter.
    EXPECT_EQ(m.mbBackground.get()->color(), m.mergeNotEnoughColor);
    EXPECT_EQ(m.mbImage.get()->color(), m.mergeNotEnoughColor);
    m.MergeBallBtn();
    m.MergeBallBtnFree();
    EXPECT_EQ(s.haptics(), 0);
    EXPECT_EQ(m.mergeBallLevel, 1);
    EXPECT_EQ(m.money, 500);

    s.thrower.get()->CreateBall(3, 1);
    s.engine.frame(kFrame);
    EXPECT_EQ(m.mbBackground.get()->color(), m.mergeEnoughColor);
    EXPECT_EQ(m.mbImage.get()->color(), pb::Color::white());
    m.MergeBallBtn();
    EXPECT_EQ(s.haptics(), 1);
    EXPECT_EQ(m.money, 455);
    EXPECT_EQ(pb::prefs().getInt(keys::kMergeBallLevel), 2);
    EXPECT_EQ(m.mergeBallPriceText.get()->text(), "90");
}

TEST(Shop, RopesRaiseTheThrowersCount) {
    Shop s;
    pb::prefs().setInt(keys::kNewRopeLevel, 4);
    s.start();
    // The saved rope level becomes the thrower's count at start-up, and each rope bought adds one
    // to both. Prices follow as 112 times the level: 448 for the fourth, 560 for the fifth, 672
    // for the sixth.
    EXPECT_EQ(s.thrower.get()->ropeCount, 4);
    EXPECT_EQ(s.m().neededNewRopePrice, 448);
    s.m().NewRopeBtn();
    EXPECT_EQ(s.thrower.get()->ropeCount, 5);
    EXPECT_EQ(s.m().money, 52);
    EXPECT_EQ(pb::prefs().getInt(keys::kNewRopeLevel), 5);
    EXPECT_EQ(s.m().newRopePriceText.get()->text(), "免费");  // 560 now, 52 held
    s.m().NewRopeBtnFree();
    EXPECT_EQ(s.thrower.get()->ropeCount, 6);
    EXPECT_EQ(s.m().money, 52);
    EXPECT_EQ(s.m().neededNewRopePrice, 672);
}

TEST(Shop, AffordablePricesTakeTheColourWhenMoneyChanges) {
    Shop s;
    pb::prefs().setInt(keys::kMoney, 14);
    s.start();
    s.engine.frame(kFrame);
    IncrementalManager& m = s.m();
    EXPECT_EQ(m.nbPriceBg.get()->color(), kSceneBg);
    // The backgrounds are checked after another frame, since the credit itself is not expected to
    // repaint them. The ball's label also goes back from free to its price.
    s.m().GetMoney(40);  // 54: a ball and a merge, not a rope
    s.engine.frame(kFrame);
    EXPECT_EQ(m.nbPriceBg.get()->color(), m.enoughColor);
    EXPECT_EQ(m.mbPriceBg.get()->color(), m.enoughColor);
    EXPECT_EQ(m.nrPriceBg.get()->color(), kSceneBg);
    EXPECT_EQ(m.newRopePriceText.get()->text(), "免费");
    EXPECT_EQ(m.newBallPriceText.get()->text(), "15");
}

TEST(Shop, DuringTheTutorialOnlyTheTargetBuys) {
    Shop s;
    TutorialManager* tutorial = s.engine.createObject("Tutorial")->addComponent<TutorialManager>();
    // The test never sets this reference: the tutorial manager has entered itself in the registry,
    // where the shop buttons can find it.
    ASSERT_TRUE(s.registry.get()->tutorialManager.refersTo(tutorial));
    s.start();
    s.game.get()->isTutorial = true;
    IncrementalManager& m = s.m();

    tutorial->targetIndex = 2;
    m.NewBallBtn();  // not the target: a pulse, no purchase
    m.NewRopeBtn();
    // A refused tap still pulses during the tutorial, unlike an unaffordable one outside it.
    EXPECT_EQ(s.haptics(), 2);
    EXPECT_EQ(m.money, 500);
    EXPECT_EQ(m.newBallLevel, 1);

    tutorial->targetIndex = 1;
    // Two balls are placed so that the one bought next is the third, which is the condition for
    // moving to stage 2.
    s.thrower.get()->CreateBall(2, 1);
    m.NewBallBtn();  // the third level-1 ball makes a merge possible: the tutorial moves on
    EXPECT_EQ(m.money, 485);
    EXPECT_EQ(tutorial->stage, 2);

    tutorial->targetIndex = 2;
    m.MergeBallBtn();
    EXPECT_EQ(tutorial->stage, 3);
    EXPECT_EQ(m.money, 440);

    tutorial->targetIndex = 3;
    m.NewRopeBtn();
    EXPECT_EQ(tutorial->stage, 4);
    EXPECT_EQ(m.money, 328);
}

TEST(Money, DoubleIncomeRunsForItsTime) {
    Shop s;
    s.start();
    AdManager* ads = s.ads.get();
    // The routine runs on the advertisement manager, not on the money manager that made it, so it
    // does not depend on the money manager staying active.
    ads->startRoutine(s.m().DoubleIncome(30));
    EXPECT_TRUE(s.m().isDoubleIncome);
    EXPECT_TRUE(s.timer.get()->gameObject()->activeSelf());
    EXPECT_EQ(s.timer.get()->myText.get()->text(), "30");
    s.engine.runFor(10);
    ads->startRoutine(s.m().DoubleIncome(30));  // overlapping: the first end switches off
    // The check falls at 29 s, just before the first run ends at 30 s. At 31 s the income is off
    // although the second run would last until 40 s, while the timer object is still showing.
    s.engine.runFor(19);
    EXPECT_TRUE(s.m().isDoubleIncome);
    s.engine.runFor(2);
    EXPECT_FALSE(s.m().isDoubleIncome);
    EXPECT_TRUE(s.timer.get()->gameObject()->activeSelf());
}

TEST(Money, DoubleIncomeOutlivesItsManager) {
    Shop s;
    s.start();
    s.ads.get()->startRoutine(s.m().DoubleIncome(5));
    // The routine still has most of its 5 s to go. When it wakes it must notice that its manager
    // is gone instead of writing to it; running 6 s takes it past that point.
    pb::Destroy(s.money.get()->gameObject());
    s.engine.frame(kFrame);
    EXPECT_FALSE(s.money.get());
    s.engine.runFor(6);
    EXPECT_TRUE(s.ads.get());
}

TEST(Money, TheMoneyGiftCreditsAfterItsCoins) {
    Shop s;
    s.start();
    const size_t before = s.managerChildren();
    s.ads.get()->startRoutine(s.m().GetMoneyGift(4000, 10));
    ASSERT_EQ(s.managerChildren(), before + 1);
    // The label is added as soon as the routine starts, and children are appended, so the old
    // count is its index.
    pb::Transform* amount = s.money.get()->transform()->child(before);
    EXPECT_EQ(amount->child(0)->gameObject()->getComponent<pb::Text>()->text(), "4000");

    s.engine.runFor(0.15);
    ASSERT_EQ(s.managerChildren(), before + 2);
    pb::Vec3 first = s.money.get()->transform()->child(before + 1)->localPosition();
    EXPECT_NEAR(first.x, 300, 1e-3);
    EXPECT_NEAR(first.y, 0, 1e-3);

    // At 0.85 s coins are still appearing and nothing is credited. By 1.35 s the credit has been
    // made, and the label plus ten coins account for the 11 children.
    s.engine.runFor(0.7);
    EXPECT_EQ(s.m().money, 500);
    s.engine.runFor(0.5);
    EXPECT_EQ(s.m().money, 4500);
    EXPECT_EQ(s.m().totalMoney, 4000);
    EXPECT_EQ(s.managerChildren(), before + 11);
    // The coins fly to the icon and go; the label shrinks and goes.
    s.engine.runFor(3);
    EXPECT_EQ(s.managerChildren(), before);
}

TEST(Money, AMoneyGiftWhoseManagerWentEndsQuietly) {
    {
        Shop s;
        s.start();
        s.ads.get()->startRoutine(s.m().GetMoneyGift(4000, 10));
        // Stops partway through the coins, so the routine still has coins to make and a credit to
        // give when its manager disappears.
        s.engine.runFor(0.35);
        pb::Destroy(s.money.get()->gameObject());
        s.engine.runFor(3);
        EXPECT_FALSE(s.money.get());
        EXPECT_TRUE(s.ads.get());
    }
    // No coins means no wait: the credit comes at once.
    Shop t;
    // The first Shop has ended with its block. Both use the one log sink, and its destructor would
    // have cleared the sink of a second Shop built while it was alive.
    t.start();
    t.ads.get()->startRoutine(t.m().GetMoneyGift(700, 0));
    // Checked without running a frame: a started routine runs at once up to its first wait, and
    // with no coins it reaches the credit of 700 on top of the opening 500.
    EXPECT_EQ(t.m().money, 1200);
}

}  // namespace
