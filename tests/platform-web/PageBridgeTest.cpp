// The web's runtime and its page under node: the preference store's snapshots in the browser's
// storage (a stand-in localStorage) or in the page's memory, a damaged snapshot kept aside, the
// write-behind by game time, the event log's run counter, the event lines, the vibration, the
// remote values and the locale handed in by the page.
#include <emscripten/emscripten.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "../platform/TestSupport.h"
#include "pb/core/Engine.h"
#include "pb/core/Locale.h"
#include "pb/prefs/PreferenceStore.h"
#include "pb/services/Services.h"
#include "platform/backends/web/BrowserStorage.h"
#include "platform/prefs/PrefsSnapshot.h"

namespace pb {
namespace {

// Evaluates a script in the page and returns its result as text. Emscripten reuses the returned
// buffer on the next call, so the copy into a std::string lets callers keep one result while they
// ask for another.
std::string js(const std::string& script) {
    return emscripten_run_script_string(script.c_str());
}

// Each test starts from a page without storage, language or vibration, and forgets what the
// page kept.
class PageBridge : public ::testing::Test {
protected:
    // Runs before each test as well as after it, because the page's globals outlive a fixture and
    // Node may define a navigator of its own.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        // The event list is emptied in place, so the page goes on using the same array. The
        // vibrations array belongs to these tests; the fake navigator of the vibration test pushes
        // into it.
        emscripten_run_script(
            "delete globalThis.localStorage; delete globalThis.navigator;"
            "globalThis.pinbounce.memoryStorage.clear(); globalThis.pinbounce.eventLines.length = "
            "0;"
            "globalThis.pinbounce.remoteConfigText = null; globalThis.vibrations = [];");
    }
    // A stand-in for the browser's localStorage that counts its writes and can refuse them.
    static void installLocalStorage() {
        // A refused setItem throws before it stores or counts anything, so writes counts
        // successful writes alone and the old entry survives a failure. As in a browser, getItem
        // and key give null for what is not there; length and key(i) together let the entries be
        // enumerated.
        emscripten_run_script(R"(
            globalThis.localStorage = {
              items: new Map(), writes: 0, full: false,
              getItem(k) { return this.items.has(k) ? this.items.get(k) : null; },
              setItem(k, v) {
                if (this.full) throw new Error('QuotaExceededError');
                this.items.set(k, String(v)); this.writes++;
              },
              get length() { return this.items.size; },
              key(i) { return Array.from(this.items.keys())[i] ?? null; },
            };)");
    }
    static int storageWrites() {
        return emscripten_run_script_int("globalThis.localStorage.writes");
    }
    // A missing entry comes back as the text "null", because String() wraps the result. The name
    // is pasted into a single-quoted script literal, so it must hold no quote or backslash.
    static std::string stored(const std::string& name) {
        return js("String(globalThis.localStorage.getItem('" + name + "'))");
    }
    // Bound when the fixture is constructed, before a test can install localStorage. inBrowser()
    // must therefore look at the page as it is when asked, not as it was when this reference was
    // taken.
    web::BrowserStorage& storage = web::BrowserStorage::page();
};

TEST_F(PageBridge, WithoutBrowserStorageTheSnapshotsLiveInThePagesMemory) {
    EXPECT_FALSE(storage.inBrowser());
    {
        // No flush is called in this block: the store has to write its pending values when it is
        // destroyed, or the second store would find nothing.
        PreferenceStore store("/memory/prefs.db");
        store.setInt("SceneSaved", 4);
        store.setString("totalMoneySTR", "99");
    }
    PreferenceStore again("/memory/prefs.db");
    EXPECT_EQ(again.getInt("SceneSaved"), 4);
    EXPECT_EQ(again.getString("totalMoneySTR"), "99");
    EXPECT_EQ(storage.names("pinbounce:/memory/"),
              std::vector<std::string>{"pinbounce:/memory/prefs.db"});
}

TEST_F(PageBridge, TheStoreIsOneEntryOfTheBrowsersStorageThatANewPageReadsBack) {
    installLocalStorage();
    ASSERT_TRUE(storage.inBrowser());
    {
        PreferenceStore store("/data/prefs.db");
        store.setInt("SceneSaved", 2);
        store.setInt("Money", 2000);
        store.setString("key_versionCorvid", "v");
        ASSERT_TRUE(store.flush());
        // Three changed values make a single write, since the whole store is one entry.
        EXPECT_EQ(storageWrites(), 1);
    }
    // The text is compared exactly. Keys stand in byte order, not in the order they were set, so
    // Money precedes SceneSaved and the lower-case key comes last; integers are bare and strings
    // quoted.
    EXPECT_EQ(stored("pinbounce:/data/prefs.db"),
              R"({"values":{"Money":2000,"SceneSaved":2,"key_versionCorvid":"v"},"version":1})");
    // The page's memory holds nothing: a reload would find it all in the browser's storage.
    EXPECT_EQ(emscripten_run_script_int("globalThis.pinbounce.memoryStorage.size"), 0);
    PreferenceStore reloaded("/data/prefs.db");
    EXPECT_EQ(reloaded.keys(),
              (std::vector<std::string>{"Money", "SceneSaved", "key_versionCorvid"}));
    EXPECT_EQ(reloaded.getInt("Money"), 2000);
}

TEST_F(PageBridge, AFullStorageKeepsTheChangesPendingForTheNextFlush) {
    installLocalStorage();
    PreferenceStore store("/full/prefs.db");
    // Refusal starts after the store has opened, so it is the flush that fails and not the
    // opening.
    emscripten_run_script("globalThis.localStorage.full = true;");
    pbtest::CaptureLog log;
    store.setInt("Money", 5);
    EXPECT_FALSE(store.flush());
    // The failed flush must leave the change marked as pending: the second flush below writes
    // Money without it being set again.
    EXPECT_TRUE(store.hasPendingChanges());
    EXPECT_EQ(log.lines.size(), 1u);
    emscripten_run_script("globalThis.localStorage.full = false;");
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(stored("pinbounce:/full/prefs.db"), R"({"values":{"Money":5},"version":1})");
}

TEST_F(PageBridge, ADamagedSnapshotIsKeptAsideAndTheGameStartsFresh) {
    installLocalStorage();
    // This is well-formed JSON with the usual version; what makes it unreadable is the array where
    // Money should hold an integer or a string. The check thus covers the value's type, not just
    // the syntax.
    emscripten_run_script(
        "globalThis.localStorage.setItem('pinbounce:/bad/prefs.db', '{\"version\":1,\"values\":"
        "{\"Money\":[1]}}');");
    pbtest::CaptureLog log;
    {
        Engine engine(EngineConfig{.dataDir = "/bad"});
        EXPECT_FALSE(engine.services().prefs->hasKey("Money"));
        EXPECT_TRUE(engine.services().prefs->persistent());
        // Gives the fresh store something to save when the engine goes out of scope; the entry
        // read back below comes from that write.
        engine.services().prefs->setInt("SceneSaved", 1);
    }
    int warnings = 0;
    for (const auto& line : log.lines)
        warnings += line.find("not a readable snapshot") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    // The listing goes by prefix, so the test does not depend on what follows "corrupt-" in the
    // name.
    const auto aside = storage.names("pinbounce:/bad/prefs.db.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    // The copy has to be the original text. A snapshot the store had encoded again would put
    // values before version.
    EXPECT_EQ(stored(aside[0]), R"({"version":1,"values":{"Money":[1]}})");
    prefstore::Values fresh;
    std::string why;
    ASSERT_TRUE(prefstore::decodeSnapshot(stored("pinbounce:/bad/prefs.db"), fresh, why)) << why;
    EXPECT_FALSE(fresh.count("Money"));
    EXPECT_EQ(fresh.at("SceneSaved"), prefstore::Value(int32_t{1}));
}

TEST_F(PageBridge, TheStoreIsWrittenAtMostOnceAGameSecondAtPauseAndWhenThePageIsHidden) {
    installLocalStorage();
    Engine engine(EngineConfig{.dataDir = "/timing"});
    PreferenceStore& prefs = *engine.services().prefs;
    // The store's writes only: the event log's run counter has taken one already.
    const int counterWrites = storageWrites();
    // Subtracts the writes made while the engine started, so the counts below start from zero.
    const auto storeWrites = [&] { return storageWrites() - counterWrites; };
    int tick = 0;
    // Tick changes on every frame and keeps the store dirty, so the number of writes depends on
    // game time and not on whether there is something to save.
    const auto framesSettingValues = [&](int count) {
        for (int i = 0; i < count; ++i) {
            prefs.setInt("Lvl1BallCount", 1);  // unchanged after the first frame
            prefs.setInt("Tick", ++tick);
            engine.frames(1, pbtest::kFrame);
        }
    };
    framesSettingValues(55);  // 0.92 s of game time
    EXPECT_EQ(storeWrites(), 0);
    framesSettingValues(10);  // past 1 s
    EXPECT_EQ(storeWrites(), 1);
    // Frames add up across the calls: 55 + 10 + 120 = 185 frames, about 3.08 s, which passes the
    // marks at 1, 2 and 3 s and so gives three writes in all.
    framesSettingValues(120);  // two more seconds: two more writes
    EXPECT_EQ(storeWrites(), 3);

    // Unchanged values cost nothing.
    ASSERT_TRUE(prefs.flush());
    EXPECT_EQ(storeWrites(), 4);
    // 180 frames are about 3 s, long enough for several timed writes if setting an equal value
    // counted as a change.
    for (int i = 0; i < 180; ++i) {
        prefs.setInt("Lvl1BallCount", 1);
        engine.frames(1, pbtest::kFrame);
    }
    EXPECT_EQ(storeWrites(), 4);

    prefs.setInt("Tick", ++tick);
    // No frame runs between the change and the pause, so the write must come from setPaused
    // itself.
    engine.setPaused(true);
    EXPECT_EQ(storeWrites(), 5);
    engine.setPaused(false);

    // The page hidden or closed: page.js calls pinbounce.flush().
    prefs.setInt("Tick", ++tick);
    emscripten_run_script("globalThis.pinbounce.flush();");
    EXPECT_EQ(storeWrites(), 6);
    // Looks for the newest value, 187 by now (185 frames and two single steps), because a write
    // count alone would not show that the last change was in it.
    EXPECT_NE(stored("pinbounce:/timing/prefs.db").find("\"Tick\":" + std::to_string(tick)),
              std::string::npos);
}

TEST_F(PageBridge, TheRunCounterIsAnEntryOfTheBrowsersStorageSoThatAReloadIsTheNextRun) {
    installLocalStorage();
    {
        Engine engine(EngineConfig{.dataDir = "/runs"});
        EXPECT_EQ(engine.services().events->run(), 1);
    }
    EXPECT_EQ(stored("pinbounce:/runs/runs"), "1\n");
    // A reload: the page's memory, its files among it, starts empty; the browser's storage
    // stays.
    std::filesystem::remove_all("/runs");
    {
        Engine engine(EngineConfig{.dataDir = "/runs"});
        // The files were removed above, so the 2 can come only from the "1" kept in the browser's
        // storage.
        EXPECT_EQ(engine.services().events->run(), 2);
    }
    EXPECT_EQ(stored("pinbounce:/runs/runs"), "2\n");
    EXPECT_EQ(emscripten_run_script_int("globalThis.pinbounce.memoryStorage.size"), 0);
}

TEST_F(PageBridge, ThePageReadsTheRunningStoreAndTheServiceEvents) {
    EXPECT_EQ(js("JSON.stringify(globalThis.pinbounce.prefs())"), "null");  // no game yet
    Engine engine(EngineConfig{.dataDir = "/page"});
    engine.services().prefs->setInt("SceneSaved", 3);
    engine.services().prefs->setString("key_versionCorvid", "x");
    // Nothing has been flushed at this point: the page sees the live values of the running store,
    // not a saved snapshot.
    EXPECT_EQ(js("JSON.stringify(globalThis.pinbounce.prefs())"),
              R"({"SceneSaved":3,"key_versionCorvid":"x"})");

    engine.services().events->record("level-analytics", "level_start", {{"n", 1}});
    const std::string line = js("globalThis.pinbounce.events().at(-1)");
    EXPECT_NE(line.find(R"("service":"level-analytics","event":"level_start")"), std::string::npos)
        << line;
    // Holds because reset() emptied the page's list; lines left from an earlier test would make it
    // longer than this engine's own list.
    EXPECT_EQ(emscripten_run_script_int("globalThis.pinbounce.events().length"),
              static_cast<int>(engine.services().events->events().size()));
}

TEST_F(PageBridge, ALightPulseVibratesWhereTheBrowserCanAndIsCountedEverywhere) {
    Engine engine(EngineConfig{});
    haptics().lightImpact();  // no vibration here
    emscripten_run_script(
        "globalThis.navigator = { vibrate(ms) { globalThis.vibrations.push(ms); return true; } };");
    haptics().lightImpact();
    // Both pulses are counted, but the vibrate list below has one entry, since the first pulse
    // came before navigator existed.
    EXPECT_EQ(haptics().lightImpactCount(), 2);
    EXPECT_EQ(js("JSON.stringify(globalThis.vibrations)"), "[15]");
}

struct RemoteCase {
    const char* name;
    const char* pageText;  // null: the page found no remote-config.json
    int offeredMoney;
    size_t logLines;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failure would print the struct's raw bytes.
void PrintTo(const RemoteCase& c, std::ostream* os) {
    *os << c.name;
}

// PageBridge is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class PageRemoteConfig : public PageBridge, public ::testing::WithParamInterface<RemoteCase> {};

TEST_P(PageRemoteConfig, TheRemoteValuesAreThoseThePageFetched) {
    if (const char* text = GetParam().pageText) {
        // dump() turns the text into a quoted and escaped script literal, so quotes inside the
        // JSON survive. The text is set before the engine is made, so that it is there when the
        // engine starts.
        emscripten_run_script(
            ("globalThis.pinbounce.remoteConfigText = " + nlohmann::json(text).dump() + ";")
                .c_str());
    }
    pbtest::CaptureLog log;
    Engine engine(EngineConfig{});
    // 1000 is the caller's default, expected back both when the page has no text and when the text
    // does not parse. The log count tells the two apart: no line for a missing file, one for a
    // malformed one.
    EXPECT_EQ(remoteConfig().getInt("OfferedMoney", 1000), GetParam().offeredMoney);
    size_t remoteLines = 0;
    for (const auto& line : log.lines)
        remoteLines += line.find("remote-config.json") != std::string::npos;
    EXPECT_EQ(remoteLines, GetParam().logLines);
}

INSTANTIATE_TEST_SUITE_P(Texts, PageRemoteConfig,
                         ::testing::Values(RemoteCase{"NoFile", nullptr, 1000, 0},
                                           RemoteCase{"Values", R"({"OfferedMoney": 7})", 7, 0},
                                           RemoteCase{"Malformed", R"({"OfferedMoney": )", 1000,
                                                      1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LocaleCase {
    const char* name;
    const char* language;  // null: no navigator at all
    const char* separator;
    size_t logLines;
};

void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.name;
}

class PageLocale : public PageBridge, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(PageLocale, TheMoneyFormatsSeparatorIsThePageLanguages) {
    // A null pointer leaves the page without a navigator, which is a different case from a
    // navigator whose language is of no use.
    if (const char* language = GetParam().language) {
        emscripten_run_script(
            ("globalThis.navigator = { language: " + nlohmann::json(language).dump() + " };")
                .c_str());
    }
    pbtest::CaptureLog log;
    Engine engine(EngineConfig{});
    EXPECT_EQ(engine.locale().decimalSeparator, GetParam().separator);
    size_t localeLines = 0;
    // rfind with position 0 matches at the start of the line only, so a line that mentions
    // "locale:" further on is not counted.
    for (const auto& line : log.lines) localeLines += line.rfind("locale:", 0) == 0;
    EXPECT_EQ(localeLines, GetParam().logLines);
}

// The German and French rows show that the language is really read, because their comma differs
// from the point that the fallback gives. The Unknown row gets the point too, but with one log
// line.
INSTANTIATE_TEST_SUITE_P(Languages, PageLocale,
                         ::testing::Values(LocaleCase{"NoNavigator", nullptr, ".", 0},
                                           LocaleCase{"NoLanguage", "", ".", 0},
                                           LocaleCase{"English", "en-US", ".", 0},
                                           LocaleCase{"German", "de-DE", ",", 0},
                                           LocaleCase{"French", "fr-FR", ",", 0},
                                           LocaleCase{"Chinese", "zh-CN", ".", 0},
                                           LocaleCase{"Unknown", "not a language", ".", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pb
