// The settings holder: defaults, one read per key, the two records and their fallbacks, the
// tutorial gate, registration.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/DeepJson.h"
#include "flow/GameManager.h"
#include "flow/RemoteManager.h"
#include "flow/SavedKeys.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/services/Services.h"

namespace {

// Builds a RemoteManager in a fresh engine and compares its fields with what the remote
// configuration supplied. The manager takes its values at creation, so each test fills the
// configuration first and calls make afterwards. A log collector placed just before the tested
// call counts the warnings, because a rejected value must be reported exactly once and a good one
// not at all. The record parsers are also called directly, without an engine. The last tests cover
// which holder is registered and how the tutorial gate uses it.
const std::vector<int> kOneToTen{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// Level 1 has a target of 8000 and levels 2 to 10 have 10000. The fallback tests rely on the first
// entry being different, since it shows that the replacement is picked by level.
const std::vector<int> kDefaultBases{8000,  10000, 10000, 10000, 10000,
                                     10000, 10000, 10000, 10000, 10000};

// Warnings and errors of the case, kept instead of printed.
struct Warnings {
    // The sink is shared by the whole log, so only one collector can be active at a time. Tests
    // declare it right before the call they measure, so that earlier lines are not counted.
    Warnings() {
        pb::log::setSink([this](pb::log::Level level, std::string_view line) {
            // Lines below warning level are dropped; the counts in the tests stand for warnings
            // and errors alone.
            if (level >= pb::log::Level::Warn) lines.emplace_back(line);
        });
    }
    // The sink holds a pointer to this object, so it must be taken out before the list dies; a
    // later log line would otherwise write into freed memory.
    ~Warnings() { pb::log::setSink({}); }
    std::vector<std::string> lines;
};

// Members are constructed before the constructor body runs, so the engine already exists when the
// preference is written. Declare a Holder before a Warnings object to keep start-up lines out of
// the count.
struct Holder {
    Holder() { pb::prefs().setInt(keys::kTutorial, 1); }
    // The engine owns the component. The returned pointer is valid only as long as its game object
    // lives.
    RemoteManager* make(const char* name = "Remote") {
        return engine.createObject(name)->addComponent<RemoteManager>();
    }
    // Values set here reach a manager only if they are set before make is called.
    pb::LocalRemoteConfig& remote() { return *engine.services().localRemote(); }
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
    // The defaults have to agree with the fields of a created holder, or code that runs before the
    // holder exists would see other prices and modes.
    EXPECT_EQ(RemoteManager::builtInDefaults().economyOptions.basePrice, kDefaultBases);
}

// The numeric entries all differ from one another, so a key stored in the wrong field shows up.
// The halves prove that times are not cut to whole seconds, and they are exact in binary floating
// point, so strict comparison works.
TEST(RemoteManager, EachKeyLandsInItsOwnField) {
    Holder h;
    // Every field is read as a double, which lets one loop compare integers, fractions and
    // switches.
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
    // All keys are set together before the one creation, so a value that spills into another field
    // is noticed too.
    for (const Entry& e : table) h.remote().set(e.key, e.value);
    // This record is sent as JSON text, the economy record below as an object; both forms must be
    // accepted.
    h.remote().set(k::kLevelOptions, R"({"uniqueLevels":[4,2],"recurringLevels":[7]})");
    // A record may also come as the object itself.
    h.remote().set(k::kEconomyOptions, nlohmann::json{{"basePrice", {500}}});

    Warnings w;
    RemoteManager* r = h.make();
    for (const Entry& e : table) {
        // Booleans are converted by hand because nlohmann::json throws when a boolean is requested
        // as a double.
        const double wanted =
            e.value.is_boolean() ? (e.value.get<bool>() ? 1 : 0) : e.value.get<double>();
        EXPECT_DOUBLE_EQ(e.field(*r), wanted) << e.key;
    }
    EXPECT_EQ(r->levelOptions.uniqueLevels, (std::vector<int>{4, 2}));
    EXPECT_EQ(r->levelOptions.recurringLevels, (std::vector<int>{7}));
    EXPECT_EQ(r->economyOptions.basePrice, (std::vector<int>{500}));
    // Valid values must be silent, including the record that came as an object.
    EXPECT_TRUE(w.lines.empty());
}

// A level record is accepted or refused as a whole. One bad list also discards a good one, as in
// the rows where uniqueLevels is valid but recurringLevels is empty or holds text.
TEST(RemoteManager, UnusableLevelOptionsGiveTheBuiltInListsWithOneLine) {
    // The rows cover broken JSON, a wrong outer type, a missing list, an empty recurring list, and
    // elements that are text, fractions or too large: 99999999999 does not fit a 32-bit int.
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
    // Extreme nesting can exhaust the stack of code that handles JSON recursively, so this text
    // must be refused without a crash.
    const std::string deep =
        R"({"uniqueLevels":)" + pbtest::nestedArrays(100000) + R"(,"recurringLevels":[1]})";
    std::vector<std::string> texts(std::begin(unusable), std::end(unusable));
    texts.push_back(deep);
    for (const std::string& text : texts) {
        Warnings w;
        LevelOptions o = RemoteManager::parseLevelOptions(text);
        // The message is cut to 80 characters because the nested text would flood the test output.
        EXPECT_EQ(o.uniqueLevels, kOneToTen) << text.substr(0, 80);
        EXPECT_EQ(o.recurringLevels, kOneToTen) << text.substr(0, 80);
        // One line per record, not one per bad element.
        EXPECT_EQ(w.lines.size(), 1u) << text.substr(0, 80);
    }
    // An empty unique list is a level set that recurs from the first level on.
    Warnings w;
    LevelOptions o =
        RemoteManager::parseLevelOptions(R"({"uniqueLevels":[],"recurringLevels":[3]})");
    // The two lists follow different rules: an empty unique list is valid, while an empty
    // recurring list would leave no level to continue with.
    EXPECT_TRUE(o.uniqueLevels.empty());
    EXPECT_EQ(o.recurringLevels, (std::vector<int>{3}));
    EXPECT_TRUE(w.lines.empty());
}

// An element that is not a number spoils the whole list, so the valid 500 in front of the text is
// lost as well. Numbers of 0 or below are treated differently: they are replaced one by one.
TEST(RemoteManager, UnusableEconomyOptionsGiveTheBuiltInTargetsWithOneLine) {
    const char* unusable[] = {
        "not json",
        "{}",
        R"({"basePrice":[]})",
        R"({"basePrice":[500,"x"]})",
        R"({"basePrice":{}})",
    };
    for (const char* text : unusable) {
        Warnings w;
        EXPECT_EQ(RemoteManager::parseEconomyOptions(text).basePrice, kDefaultBases) << text;
        EXPECT_EQ(w.lines.size(), 1u) << text;
    }
    Warnings w;
    // A short list is kept at its own length; it is not filled up to ten entries.
    EXPECT_EQ(RemoteManager::parseEconomyOptions(R"({"basePrice":[500]})").basePrice,
              (std::vector<int>{500}));
    EXPECT_TRUE(w.lines.empty());
}

// Each target of 0 or below gives way to the built-in target of its own level (the built-in
// list's last entry from level 10 on); the rest of the remote list stands.
TEST(RemoteManager, ATargetOfZeroOrBelowTakesTheBuiltInTargetOfItsLevelWithOneLine) {
    struct Case {
        const char* text;
        std::vector<int> bases;
    };
    // Twelve entries go past the ten built-in targets, so the last one tests the rule for levels
    // without an entry of their own.
    std::vector<int> twelve(12, 700);
    // Index 0 is level 1, whose built-in target is 8000 and not the 10000 of the other levels.
    twelve[0] = 0;
    // Index 11 is level 12. The built-in list ends at level 10, so its last entry, 10000, steps
    // in.
    twelve[11] = -5;
    std::string twelveText = R"({"basePrice":[)";
    // The comma goes before every element except the first, since JSON does not allow a trailing
    // one.
    for (size_t i = 0; i < twelve.size(); ++i)
        twelveText += (i ? "," : "") + std::to_string(twelve[i]);
    twelveText += "]}";
    std::vector<int> twelveFixed(12, 700);
    twelveFixed[0] = 8000;
    twelveFixed[11] = 10000;
    // The rows keep plain pointers, so twelveText must neither change nor go away while they are
    // in use. The third row uses the smallest 32-bit integer, which still parses as a number and
    // is then replaced like any other negative target.
    const Case cases[] = {
        {R"({"basePrice":[0]})", {8000}},
        {R"({"basePrice":[500,-1]})", {500, 10000}},
        {R"({"basePrice":[-2147483648,0,300]})", {8000, 10000, 300}},
        {twelveText.c_str(), twelveFixed},
    };
    for (const Case& c : cases) {
        Warnings w;
        EXPECT_EQ(RemoteManager::parseEconomyOptions(c.text).basePrice, c.bases) << c.text;
        // Two replaced targets in one list, as in the third and fourth rows, still give a single
        // line.
        EXPECT_EQ(w.lines.size(), 1u) << c.text;
    }

    // At creation, the same.
    Holder h;
    h.remote().set(keys::remote::kEconomyOptions, R"({"basePrice":[500,0,900]})");
    Warnings w;
    RemoteManager* r = h.make();
    // Only the middle target is replaced, by the 10000 of level 2; its neighbours 500 and 900
    // stand.
    EXPECT_EQ(r->economyOptions.basePrice, (std::vector<int>{500, 10000, 900}));
    EXPECT_EQ(w.lines.size(), 1u);
}

// Remote values that cannot stand for what they measure take their defaults, one line each:
// a frequency (seconds between two offers or advertisements) must be above 0, a duration
// (seconds of a boost or of a wait) and an amount (money, prices, counts, a money factor) must
// not be negative.
struct BadRemoteValue {
    const char* key;
    nlohmann::json value;
    // Reads the one field that the key should fill, as a double, so that all setting types fit the
    // same row.
    std::function<double(const RemoteManager&)> field;
    double expected;  // the default, or the value itself where it stands
};

// GoogleTest allows only letters, digits and underscores in case names, so the sign becomes a
// word. Names must also be unique: a second row with the same key and the same sign would clash.
std::string caseName(const testing::TestParamInfo<BadRemoteValue>& info) {
    std::string name = info.param.key;
    const double v = info.param.value.get<double>();
    name += v < 0 ? "Negative" : v == 0 ? "Zero" : "Positive";
    return name;
}

// GoogleTest finds this function by argument-dependent lookup and uses it in failure messages,
// where it would otherwise print the raw bytes of the struct.
void PrintTo(const BadRemoteValue& c, std::ostream* os) {
    *os << c.key << " " << c.value.dump();
}

class RemoteValueRange : public testing::TestWithParam<BadRemoteValue> {};

TEST_P(RemoteValueRange, TakesTheDefaultWithOneLineOrStands) {
    const BadRemoteValue& c = GetParam();
    Holder h;
    h.remote().set(c.key, c.value);
    Warnings w;
    RemoteManager* r = h.make();
    EXPECT_DOUBLE_EQ(c.field(*r), c.expected);
    // No separate flag is needed: the value stands exactly when the expected result equals the one
    // sent. A duration of 0 expects 0 and no line, while -1 expects 30 and one line. A new row
    // must not send a bad value that equals its default.
    const bool standsAsGiven = c.expected == c.value.get<double>();
    // This has to stop the test on failure, because the next check reads the first line.
    ASSERT_EQ(w.lines.size(), standsAsGiven ? 0u : 1u);
    if (!standsAsGiven) {
        // The warning must name the key, so that a bad setting can be found from the log alone.
        EXPECT_NE(w.lines[0].find(c.key), std::string::npos) << w.lines[0];
    }
}

namespace k = keys::remote;
using R = const RemoteManager&;
// Frequencies are tried with zero and with negative values, durations and amounts mainly with
// negative ones, plus zeros that must be kept. The -0.5 row matters: cut to an integer before the
// check it would become 0, which is a legal duration.
INSTANTIATE_TEST_SUITE_P(
    Keys, RemoteValueRange,
    testing::Values(
        // Frequencies.
        BadRemoteValue{k::kInterstitialFrequency, 0, [](R r) { return r.interstitialFrequency; },
                       90},
        BadRemoteValue{k::kInterstitialFrequency, -1, [](R r) { return r.interstitialFrequency; },
                       90},
        BadRemoteValue{k::kOfferFrequency, 0, [](R r) { return r.offerFrequency; }, 30},
        BadRemoteValue{k::kOfferFrequency, -30, [](R r) { return r.offerFrequency; }, 30},
        BadRemoteValue{k::kBallonOfferFrequency, 0, [](R r) { return r.ballonOfferFrequency; }, 45},
        BadRemoteValue{k::kBallonOfferFrequency, -2.5, [](R r) { return r.ballonOfferFrequency; },
                       45},
        // Durations: 0 stands.
        BadRemoteValue{k::kDoubleIncomeActiveTime, -1, [](R r) { return r.doubleIncomeActiveTime; },
                       30},
        BadRemoteValue{k::kDoubleIncomeActiveTime, 0, [](R r) { return r.doubleIncomeActiveTime; },
                       0},
        BadRemoteValue{k::kGiftBoxAppear, -20, [](R r) { return r.giftBoxAppear; }, 20},
        BadRemoteValue{k::kFirstInterAppear, -0.5, [](R r) { return r.firstInterAppear; }, 40},
        BadRemoteValue{k::kRainbowBallsActiveTime, -3, [](R r) { return r.rainbowBallsActiveTime; },
                       30},
        BadRemoteValue{k::kInfiniteLoopActiveTime, -3, [](R r) { return r.infiniteLoopActiveTime; },
                       30},
        BadRemoteValue{k::kInfiniteLoopActiveTime, 0, [](R r) { return r.infiniteLoopActiveTime; },
                       0},
        // Amounts: 0 stands.
        BadRemoteValue{k::kOfferedMoney, -1000, [](R r) { return r.offeredMoney; }, 1000},
        BadRemoteValue{k::kOfferedMoney, 0, [](R r) { return r.offeredMoney; }, 0},
        BadRemoteValue{k::kOfferedBallCount, -15, [](R r) { return r.offeredBallCount; }, 15},
        BadRemoteValue{k::kRainbowBallAmount, -1, [](R r) { return r.rainbowBallAmount; }, 10},
        BadRemoteValue{k::kRainbowBallExtraMoney, -2, [](R r) { return r.rainbowBallExtraMoney; },
                       1},
        BadRemoteValue{k::kOldLevelsBaseBallPrice, -15,
                       [](R r) { return r.oldLevelsBaseBallPrice; }, 15},
        BadRemoteValue{k::kOldLevelsBaseMergePrice, -45,
                       [](R r) { return r.oldLevelsBaseMergePrice; }, 45},
        BadRemoteValue{k::kOldLevelsBaseRopePrice, -1, [](R r) { return r.oldLevelsBaseRopePrice; },
                       112},
        BadRemoteValue{k::kNewLevelsBaseBallPrice, -1, [](R r) { return r.newLevelsBaseBallPrice; },
                       15},
        BadRemoteValue{k::kNewLevelsBaseMergePrice, -1,
                       [](R r) { return r.newLevelsBaseMergePrice; }, 45},
        BadRemoteValue{k::kNewLevelsBaseRopePrice, -112,
                       [](R r) { return r.newLevelsBaseRopePrice; }, 112}),
    caseName);

// The two records fail independently, one by an empty recurring list and one by an unquoted JSON
// key. Each therefore falls back by itself and adds its own line, which makes two.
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

// The first holder created takes the shared instance and moves to the persistent scene; a later
// one neither replaces it nor survives the next scene load.
TEST(RemoteManager, RegistersOnceAndSurvivesSceneLoads) {
    Holder h;
    // These references become empty when their object is destroyed. Plain pointers would dangle
    // after the scene change and could not be tested.
    pb::Ref<RemoteManager> first, second;
    h.engine.registerScene("Boot", [&] {
        first = h.make("First");
        second = h.make("Second");
    });
    // An empty scene is enough: loading it removes whatever belonged only to the first one.
    h.engine.registerScene("Game", [] {});
    h.engine.loadScene("Boot");
    ASSERT_TRUE(first.get() && second.get());
    EXPECT_TRUE(RemoteManager::instance == first);
    h.engine.loadScene("Game");
    // The checks come after a full frame, so that removals caused by the load have taken effect.
    h.engine.frame(1.0 / 60);
    // The registered holder survives; the unregistered duplicate went with its scene.
    ASSERT_TRUE(first.get());
    EXPECT_EQ(first.get()->gameObject()->scene(), pb::kPersistentScene);
    EXPECT_FALSE(second.get());
    EXPECT_TRUE(RemoteManager::instance == first);
    // Once the holder is gone a new one registers.
    pb::Destroy(first.get()->gameObject());
    // Destruction is carried out by the time this frame ends; only then does the shared reference
    // read as empty and leave room for a new holder.
    h.engine.frame(1.0 / 60);
    EXPECT_FALSE(RemoteManager::instance.get());
    RemoteManager* third = h.make("Third");
    EXPECT_TRUE(RemoteManager::instance.refersTo(third));
}

// Mode 0 is open in and out of the tutorial, mode 1 only when a game exists and its tutorial is
// not running, and 2 or an unknown value such as -1 is closed.
TEST(RemoteManager, TutorialGateFollowsTheModeAndTheTutorial) {
    struct Case {
        int mode;
        bool withGame, tutorial, open;
    };
    // In the rows without a game the tutorial value is not used. Mode 1 stays closed there, since
    // no game can report that its tutorial is over.
    const Case cases[] = {
        {0, true, true, true},    {0, true, false, true},   {1, true, true, false},
        {1, true, false, true},   {1, false, false, false}, {2, true, false, false},
        {2, false, false, false}, {-1, true, false, false},
    };
    for (const Case& c : cases) {
        // A new engine for each row keeps the holder and the game of the previous row from
        // answering for this one.
        Holder h;
        // The mode is set before the holder is made, because it is read at creation.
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
    // The flag is changed on the living game with no frame in between, so the gate must read it at
    // each call and not remember an earlier answer.
    game->isTutorial = true;
    EXPECT_FALSE(RemoteManager::tutorialGateOpen());
}

}  // namespace
