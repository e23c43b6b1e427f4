// The settings holder: defaults, one read per key, the two records and their fallbacks, the
// tutorial gate, registration.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "flow/GameManager.h"
#include "flow/RemoteManager.h"
#include "flow/SavedKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Services.h"

namespace {

const std::vector<int> kOneToTen{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const std::vector<int> kDefaultBases{8000,  10000, 10000, 10000, 10000,
                                     10000, 10000, 10000, 10000, 10000};

// Warnings and errors of the case, kept instead of printed.
struct Warnings {
    Warnings() {
        pb::log::setSink([this](pb::log::Level level, std::string_view line) {
            if (level >= pb::log::Level::Warn) lines.emplace_back(line);
        });
    }
    ~Warnings() { pb::log::setSink({}); }
    std::vector<std::string> lines;
};

struct Holder {
    Holder() { pb::prefs().setInt(keys::kTutorial, 1); }
    RemoteManager* make(const char* name = "Remote") {
        return engine.createObject(name)->addComponent<RemoteManager>();
    }
    pb::LocalRemoteConfig& remote() { return *engine.services().remote; }
    pb::Engine engine;
};

TEST(RemoteManager, WithoutRemoteValuesEveryFieldHoldsItsDefault) {
    Holder h;
    RemoteManager* r = h.make();
    EXPECT_EQ(r->interstitialFrequency, 90);
    EXPECT_EQ(r->doubleIncomeActiveTime, 30);
    EXPECT_EQ(r->offerFrequency, 30);
    EXPECT_EQ(r->offeredMoney, 1000);
    EXPECT_EQ(r->offeredBallCount, 15);
    EXPECT_EQ(r->giftBoxAppear, 20);
    EXPECT_FALSE(r->useNewRewards);
    EXPECT_EQ(r->tutorialMode, 1);  // not the construction value 0
    EXPECT_FALSE(r->useFirstInter);
    EXPECT_EQ(r->firstInterAppear, 40);  // not the construction value 30
    EXPECT_EQ(r->levelOptions.uniqueLevels, kOneToTen);
    EXPECT_EQ(r->levelOptions.recurringLevels, kOneToTen);
    EXPECT_EQ(r->economyOptions.basePrice, kDefaultBases);
    EXPECT_EQ(r->rainbowBallsActiveTime, 30);
    EXPECT_EQ(r->infiniteLoopActiveTime, 30);
    EXPECT_EQ(r->ballonOfferFrequency, 45);
    EXPECT_TRUE(r->resetMoney);
    EXPECT_EQ(r->rainbowBallExtraMoney, 1);
    EXPECT_EQ(r->rainbowBallAmount, 10);
    EXPECT_EQ(r->useNewLevels, 0);
    EXPECT_EQ(r->oldLevelsBaseBallPrice, 15);
    EXPECT_EQ(r->oldLevelsBaseMergePrice, 45);
    EXPECT_EQ(r->oldLevelsBaseRopePrice, 112);
    EXPECT_EQ(r->newLevelsBaseBallPrice, 15);
    EXPECT_EQ(r->newLevelsBaseMergePrice, 45);
    EXPECT_EQ(r->newLevelsBaseRopePrice, 112);
    // Readers without a live holder see the same values.
    EXPECT_EQ(RemoteManager::builtInDefaults().tutorialMode, 1);
    EXPECT_EQ(RemoteManager::builtInDefaults().economyOptions.basePrice, kDefaultBases);
}

TEST(RemoteManager, EachKeyLandsInItsOwnField) {
    Holder h;
    struct Entry {
        const char* key;
        nlohmann::json value;
        std::function<double(const RemoteManager&)> field;
    };
    namespace k = keys::remote;
    const std::vector<Entry> table = {
        {k::kInterstitialFrequency, 91.5, [](auto& r) { return r.interstitialFrequency; }},
        {k::kDoubleIncomeActiveTime, 31.5, [](auto& r) { return r.doubleIncomeActiveTime; }},
        {k::kOfferFrequency, 32.5, [](auto& r) { return r.offerFrequency; }},
        {k::kOfferedMoney, 1001, [](auto& r) { return r.offeredMoney; }},
        {k::kOfferedBallCount, 16, [](auto& r) { return r.offeredBallCount; }},
        {k::kGiftBoxAppear, 21.5, [](auto& r) { return r.giftBoxAppear; }},
        {k::kUseNewRewards, true, [](auto& r) { return r.useNewRewards; }},
        {k::kTutorialMode, 2, [](auto& r) { return r.tutorialMode; }},
        {k::kUseFirstInter, true, [](auto& r) { return r.useFirstInter; }},
        {k::kFirstInterAppear, 41.5, [](auto& r) { return r.firstInterAppear; }},
        {k::kRainbowBallsActiveTime, 33.5, [](auto& r) { return r.rainbowBallsActiveTime; }},
        {k::kInfiniteLoopActiveTime, 34.5, [](auto& r) { return r.infiniteLoopActiveTime; }},
        {k::kBallonOfferFrequency, 46.5, [](auto& r) { return r.ballonOfferFrequency; }},
        {k::kResetMoney, false, [](auto& r) { return r.resetMoney ? 1 : 0; }},
        {k::kRainbowBallExtraMoney, 2.5, [](auto& r) { return r.rainbowBallExtraMoney; }},
        {k::kRainbowBallAmount, 11, [](auto& r) { return r.rainbowBallAmount; }},
        {k::kUseNewLevels, 1, [](auto& r) { return r.useNewLevels; }},
        {k::kOldLevelsBaseBallPrice, 17, [](auto& r) { return r.oldLevelsBaseBallPrice; }},
        {k::kOldLevelsBaseMergePrice, 47, [](auto& r) { return r.oldLevelsBaseMergePrice; }},
        {k::kOldLevelsBaseRopePrice, 114, [](auto& r) { return r.oldLevelsBaseRopePrice; }},
        {k::kNewLevelsBaseBallPrice, 18, [](auto& r) { return r.newLevelsBaseBallPrice; }},
        {k::kNewLevelsBaseMergePrice, 48, [](auto& r) { return r.newLevelsBaseMergePrice; }},
        {k::kNewLevelsBaseRopePrice, 115, [](auto& r) { return r.newLevelsBaseRopePrice; }},
    };
    for (const Entry& e : table) h.remote().set(e.key, e.value);
    h.remote().set(k::kLevelOptions, R"({"uniqueLevels":[4,2],"recurringLevels":[7]})");
    // A record may also come as the object itself.
    h.remote().set(k::kEconomyOptions, nlohmann::json{{"basePrice", {500}}});

    Warnings w;
    RemoteManager* r = h.make();
    for (const Entry& e : table) {
        const double wanted =
            e.value.is_boolean() ? (e.value.get<bool>() ? 1 : 0) : e.value.get<double>();
        EXPECT_DOUBLE_EQ(e.field(*r), wanted) << e.key;
    }
    EXPECT_EQ(r->levelOptions.uniqueLevels, (std::vector<int>{4, 2}));
    EXPECT_EQ(r->levelOptions.recurringLevels, (std::vector<int>{7}));
    EXPECT_EQ(r->economyOptions.basePrice, (std::vector<int>{500}));
    EXPECT_TRUE(w.lines.empty());
}

TEST(RemoteManager, UnusableLevelOptionsGiveTheBuiltInListsWithOneLine) {
    const char* unusable[] = {
        "",
        "{",
        "[1,2]",
        "17",
        R"({"uniqueLevels":[1,2]})",
        R"({"recurringLevels":[1,2]})",
        R"({"uniqueLevels":[1],"recurringLevels":[]})",
        R"({"uniqueLevels":[1],"recurringLevels":["a"]})",
        R"({"uniqueLevels":[1.5],"recurringLevels":[2]})",
        R"({"uniqueLevels":5,"recurringLevels":[2]})",
        R"({"uniqueLevels":[1],"recurringLevels":[99999999999]})",
    };
    for (const char* text : unusable) {
        Warnings w;
        LevelOptions o = RemoteManager::parseLevelOptions(text);
        EXPECT_EQ(o.uniqueLevels, kOneToTen) << text;
        EXPECT_EQ(o.recurringLevels, kOneToTen) << text;
        EXPECT_EQ(w.lines.size(), 1u) << text;
    }
    // An empty unique list is a level set that recurs from the first level on.
    Warnings w;
    LevelOptions o =
        RemoteManager::parseLevelOptions(R"({"uniqueLevels":[],"recurringLevels":[3]})");
    EXPECT_TRUE(o.uniqueLevels.empty());
    EXPECT_EQ(o.recurringLevels, (std::vector<int>{3}));
    EXPECT_TRUE(w.lines.empty());
}

TEST(RemoteManager, UnusableEconomyOptionsGiveTheBuiltInTargetsWithOneLine) {
    const char* unusable[] = {
        "not json",
        "{}",
        R"({"basePrice":[]})",
        R"({"basePrice":[500,"x"]})",
        R"({"basePrice":[0]})",
        R"({"basePrice":[500,-1]})",
        R"({"basePrice":{}})",
    };
    for (const char* text : unusable) {
        Warnings w;
        EXPECT_EQ(RemoteManager::parseEconomyOptions(text).basePrice, kDefaultBases) << text;
        EXPECT_EQ(w.lines.size(), 1u) << text;
    }
    Warnings w;
    EXPECT_EQ(RemoteManager::parseEconomyOptions(R"({"basePrice":[500]})").basePrice,
              (std::vector<int>{500}));
    EXPECT_TRUE(w.lines.empty());
}

TEST(RemoteManager, ABadRemoteRecordFallsBackAtCreation) {
    Holder h;
    h.remote().set(keys::remote::kLevelOptions, R"({"uniqueLevels":[4],"recurringLevels":[]})");
    h.remote().set(keys::remote::kEconomyOptions, "{basePrice: 3}");
    Warnings w;
    RemoteManager* r = h.make();
    EXPECT_EQ(r->levelOptions.recurringLevels, kOneToTen);
    EXPECT_EQ(r->economyOptions.basePrice, kDefaultBases);
    EXPECT_EQ(w.lines.size(), 2u);
}

TEST(RemoteManager, RegistersOnceAndSurvivesSceneLoads) {
    Holder h;
    pb::Ref<RemoteManager> first, second;
    h.engine.registerScene("Boot", [&] {
        first = h.make("First");
        second = h.make("Second");
    });
    h.engine.registerScene("Game", [] {});
    h.engine.loadScene("Boot");
    ASSERT_TRUE(first.get() && second.get());
    EXPECT_TRUE(RemoteManager::instance == first);
    h.engine.loadScene("Game");
    h.engine.frame(1.0 / 60);
    // The registered holder survives; the unregistered duplicate went with its scene.
    ASSERT_TRUE(first.get());
    EXPECT_EQ(first.get()->gameObject()->scene(), pb::kPersistentScene);
    EXPECT_FALSE(second.get());
    EXPECT_TRUE(RemoteManager::instance == first);
    // Once the holder is gone a new one registers.
    pb::Destroy(first.get()->gameObject());
    h.engine.frame(1.0 / 60);
    EXPECT_FALSE(RemoteManager::instance.get());
    RemoteManager* third = h.make("Third");
    EXPECT_TRUE(RemoteManager::instance.refersTo(third));
}

TEST(RemoteManager, TutorialGateFollowsTheModeAndTheTutorial) {
    struct Case {
        int mode;
        bool withGame, tutorial, open;
    };
    const Case cases[] = {
        {0, true, true, true},    {0, true, false, true},   {1, true, true, false},
        {1, true, false, true},   {1, false, false, false}, {2, true, false, false},
        {2, false, false, false}, {-1, true, false, false},
    };
    for (const Case& c : cases) {
        Holder h;
        h.remote().set(keys::remote::kTutorialMode, c.mode);
        h.make();
        if (c.withGame)
            h.engine.createObject("Game")->addComponent<GameManager>()->isTutorial = c.tutorial;
        EXPECT_EQ(RemoteManager::tutorialGateOpen(), c.open)
            << "mode " << c.mode << " game " << c.withGame << " tutorial " << c.tutorial;
    }
    // Without a holder the built-in mode 1 applies.
    Holder h;
    GameManager* game = h.engine.createObject("Game")->addComponent<GameManager>();
    EXPECT_TRUE(RemoteManager::tutorialGateOpen());
    game->isTutorial = true;
    EXPECT_FALSE(RemoteManager::tutorialGateOpen());
}

}  // namespace
