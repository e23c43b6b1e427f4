// The built pinbounce executable (PINBOUNCE_EXE) playing the real game: the game's fields of
// the headless summary, scripted input against the play scene, and the prefs command.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/Processes.h"
#include "../support/RunPinbounce.h"
#include "../support/TempDir.h"
#include "pb/prefs/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pbtest::lastLineJson;
using pbtest::linesOf;
using pbtest::Outcome;
using pbtest::runPinbounce;

using pbtest::TempDir;

size_t linesContaining(const std::string& text, std::string_view part) {
    size_t n = 0;
    for (const std::string& line : linesOf(text))
        if (line.find(part) != std::string::npos) ++n;
    return n;
}

// A headless run of `seconds` in `data`; the summary, or null when the run failed.
json headless(const TempDir& dir, const std::string& data, const std::string& seconds,
              std::vector<std::string> more = {}, Outcome* outcome = nullptr) {
    std::vector<std::string> args = {"--headless", "--seconds", seconds, "--data-dir", data};
    args.insert(args.end(), more.begin(), more.end());
    Outcome run = runPinbounce(args, dir / "unused");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    if (outcome) *outcome = run;
    json summary = lastLineJson(run.out);
    EXPECT_TRUE(summary.is_object()) << run.out;
    return summary.is_object() ? summary : json(nullptr);
}

json printPrefs(const TempDir& dir, const std::string& data) {
    Outcome run = runPinbounce({"prefs", "--data-dir", data}, dir / "unused");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    json printed = json::parse(run.out, nullptr, false);
    EXPECT_TRUE(printed.is_array()) << run.out;
    return printed;
}

json entry(const std::string& key, const std::string& type, json value) {
    return {{"key", key}, {"type", type}, {"value", value}};
}

// A resources folder of one small board, for both kinds of layout: four pins (list positions
// 0 to 3) and the starting rope on pins 0 and 1. Screen positions stay clear of the buttons.
std::string boardResources(const TempDir& dir) {
    const std::string layout = R"({
  "children": [
    {"name": "Pins", "components": [{"type": "Pins", "pins": ["Pins/P0", "Pins/P1", "Pins/P2", "Pins/P3"]}],
     "children": [
       {"name": "P0", "position": [-1.5, 0, 0], "components": [{"type": "Pin"}]},
       {"name": "P1", "position": [1.5, 0, 0], "components": [{"type": "Pin"}]},
       {"name": "P2", "position": [-1.5, 3, 0], "components": [{"type": "Pin"}]},
       {"name": "P3", "position": [1.5, 3, 0], "components": [{"type": "Pin"}]}
     ]},
    {"name": "StartingRope", "components": [{"type": "StartingRope", "pin1": "Pins/P0", "pin2": "Pins/P1"}]}
  ]
})";
    for (const char* kind : {"LevelData", "LevelDataNew"}) {
        fs::create_directories(fs::path(dir / "res") / kind);
        dir.file(std::string("res/") + kind + "/Level1.json", layout);
    }
    return dir / "res";
}

// A resources folder of one board whose starting rope stands high at the left edge, off the
// balls' way: nothing earns in the first seconds, so the store stays untouched.
std::string quietBoard(const TempDir& dir) {
    const std::string layout = R"({
  "children": [
    {"name": "Pins", "components": [{"type": "Pins", "pins": ["Pins/P0", "Pins/P1"]}],
     "children": [
       {"name": "P0", "position": [-5, 9, 0], "components": [{"type": "Pin"}]},
       {"name": "P1", "position": [-4, 9, 0], "components": [{"type": "Pin"}]}
     ]},
    {"name": "StartingRope", "components": [{"type": "StartingRope", "pin1": "Pins/P0", "pin2": "Pins/P1"}]}
  ]
})";
    for (const char* kind : {"LevelData", "LevelDataNew"}) {
        fs::create_directories(fs::path(dir / "quiet") / kind);
        dir.file(std::string("quiet/") + kind + "/Level1.json", layout);
    }
    return dir / "quiet";
}

// The value of an int key in what `prefs` prints, or null.
json savedInt(const json& printed, const std::string& key) {
    for (const json& e : printed)
        if (e["key"] == key && e["type"] == "int") return e["value"];
    return nullptr;
}

// A data folder whose player has been through the tutorial.
std::string playedFolder(const TempDir& dir) {
    const std::string data = dir / "data";
    Outcome run =
        runPinbounce({"prefs", "set", "Tutorial", "int", "1", "--data-dir", data}, dir / "unused");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return data;
}

// --- the summary -----------------------------------------------------------------------

TEST(PinbounceGame, SummaryReportsTheGameOnAFreshFolder) {
    TempDir dir;
    json summary = headless(dir, dir / "data", "3", {"--resources", boardResources(dir)});
    ASSERT_TRUE(summary.is_object());
    for (const char* field : {"seconds", "frames", "seed", "scene", "sceneLoads", "objects",
                              "dataDir", "level", "layout", "money", "earned", "balls", "ropesSet"})
        EXPECT_TRUE(summary.contains(field)) << field;
    EXPECT_EQ(summary["level"], 1);
    EXPECT_EQ(summary["scene"], "Game");
    ASSERT_TRUE(summary["layout"].is_string()) << summary.dump();
    EXPECT_TRUE(summary["layout"].get<std::string>().starts_with("LevelData")) << summary["layout"];
    EXPECT_TRUE(summary["money"].is_number_integer()) << summary.dump();
    EXPECT_TRUE(summary["earned"].is_number_integer()) << summary.dump();
    ASSERT_TRUE(summary["balls"].is_array()) << summary.dump();
    ASSERT_EQ(summary["balls"].size(), 10u);
    EXPECT_EQ(summary["balls"][0], 1) << "a fresh game owns one ball of level 1";
    for (size_t level = 2; level <= 10; ++level) EXPECT_EQ(summary["balls"][level - 1], 0);
    EXPECT_EQ(summary["ropesSet"], 1) << "the starting rope stands on its pins";
    EXPECT_FALSE(fs::exists(dir / "unused"));
}

TEST(PinbounceGame, GameFieldsAreNullWithoutThePlayScene) {
    // At no game time at all the boot scene has not handed over yet.
    TempDir dir;
    json summary = headless(dir, dir / "data", "0");
    ASSERT_TRUE(summary.is_object());
    EXPECT_EQ(summary["level"], 1);
    for (const char* field : {"layout", "money", "earned", "balls", "ropesSet"})
        EXPECT_TRUE(summary[field].is_null()) << field << ": " << summary.dump();
}

TEST(PinbounceGame, DebugKeyCAdvancesTheLevelOfTheNextRun) {
    TempDir dir;
    const std::string data = playedFolder(dir);
    const std::string script =
        dir.file("complete.jsonl", R"({"t": 1.0, "action": "key", "key": "C"})"
                                   "\n");
    json first = headless(dir, data, "2", {"--script", script});
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(first["level"], 2) << "the completed level is saved at once";
    json second = headless(dir, data, "1");
    ASSERT_TRUE(second.is_object());
    EXPECT_EQ(second["level"], 2);
}

// The value of a string key in what `prefs` prints, or null.
json savedString(const json& printed, const std::string& key) {
    for (const json& e : printed)
        if (e["key"] == key && e["type"] == "string") return e["value"];
    return nullptr;
}

TEST(PinbounceGame, TheLanguageGivenIsKeptForTheRunsAfter) {
    TempDir dir;
    const std::string data = playedFolder(dir);
    EXPECT_TRUE(savedString(printPrefs(dir, data), "SettingsLanguage").is_null());
    ASSERT_TRUE(headless(dir, data, "1", {"--lang", "en"}).is_object());
    EXPECT_EQ(savedString(printPrefs(dir, data), "SettingsLanguage"), "en");
    // A run without the option keeps the choice.
    ASSERT_TRUE(headless(dir, data, "1").is_object());
    EXPECT_EQ(savedString(printPrefs(dir, data), "SettingsLanguage"), "en");
    ASSERT_TRUE(headless(dir, data, "1", {"--lang=zh"}).is_object());
    EXPECT_EQ(savedString(printPrefs(dir, data), "SettingsLanguage"), "zh");
}

// --- scripts ---------------------------------------------------------------------------

TEST(PinbounceGame, AnUnreadableScriptLineExitsTwoNamingTheLine) {
    TempDir dir;
    const char* badLines[] = {
        R"({"t": 1, "action": "key", "key": "C",})",
        R"({"t": 1, "action": "teleport"})",
        R"({"t": 1, "action": "drag-handle", "rope": 1, "pin": 3})",
        R"({"t": 1, "action": "drag-handle", "rope": "1", "handle": 1, "pin": 3})",
        R"({"t": 1, "action": "click", "button": "NewBallButton", "times": 2})",
    };
    int n = 0;
    for (const char* bad : badLines) {
        SCOPED_TRACE(bad);
        const std::string script = dir.file(
            "bad" + std::to_string(++n) + ".jsonl",
            std::string(R"({"t": 0.5, "action": "key", "key": "Space"})") + "\n" + bad + "\n");
        const std::string data = dir / "data";
        Outcome run =
            runPinbounce({"--headless", "--seconds", "2", "--data-dir", data, "--script", script},
                         dir / "unused");
        EXPECT_EQ(run.exitCode, 2);
        ASSERT_EQ(linesOf(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find("line 2"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_FALSE(fs::exists(data)) << "the run never started";
    }
}

TEST(PinbounceGame, ScriptTargetsThatDoNotExistLogOneLineEachAndTheRunGoesOn) {
    TempDir dir;
    const std::string script =
        dir.file("missing.jsonl",
                 R"({"t": 0.5, "action": "drag-handle", "rope": 999, "handle": 1, "pin": 0}
{"t": 0.5, "action": "drag-handle", "rope": 1, "handle": 1, "pin": 100000}
{"t": 0.5, "action": "click", "button": "NoSuchButton"}
{"t": 0.6, "action": "press", "x": 0, "y": 0}
{"t": 0.7, "action": "release", "x": 0, "y": 0}
)");
    Outcome run;
    json summary = headless(dir, playedFolder(dir), "2", {"--script", script}, &run);
    ASSERT_TRUE(summary.is_object());
    EXPECT_GE(summary["seconds"].get<double>(), 2.0);
    EXPECT_EQ(linesContaining(run.err, "script line 1:"), 1u) << run.err;
    EXPECT_EQ(linesContaining(run.err, "script line 2:"), 1u) << run.err;
    EXPECT_EQ(linesContaining(run.err, "script line 3:"), 1u) << run.err;
    EXPECT_EQ(linesContaining(run.err, "script line 4:"), 0u) << run.err;
    EXPECT_EQ(linesContaining(run.err, "script line 5:"), 0u) << run.err;
}

TEST(PinbounceGame, ScriptedClickBuysABall) {
    TempDir dir;
    const std::string data = playedFolder(dir);
    const std::string script = dir.file("buy.jsonl", R"({"t": 0.5, "action": "key", "key": "Space"}
{"t": 1.0, "action": "click", "button": "NewBallButton"}
)");
    Outcome run;
    json summary = headless(dir, data, "2", {"--script", script}, &run);
    ASSERT_TRUE(summary.is_object());
    EXPECT_EQ(summary["balls"][0], 2) << summary.dump();
    EXPECT_EQ(linesContaining(run.err, "script line"), 0u) << run.err;
}

TEST(PinbounceGame, ScriptedHandleDragMovesTheStartingRope) {
    TempDir dir;
    const std::string data = playedFolder(dir);
    const std::string script = dir.file("drag.jsonl", R"({"t": 0.5, "action": "key", "key": "Space"}
{"t": 1.0, "action": "drag-handle", "rope": 0, "handle": 1, "pin": 2}
)");
    Outcome run;
    json summary =
        headless(dir, data, "2", {"--script", script, "--resources", boardResources(dir)}, &run);
    ASSERT_TRUE(summary.is_object());
    EXPECT_EQ(linesContaining(run.err, "script line"), 0u) << run.err;
    const json saved = printPrefs(dir, data);
    EXPECT_EQ(savedInt(saved, "Rope0Handle1"), 2) << saved.dump();
    EXPECT_EQ(savedInt(saved, "Rope0Handle2"), 1) << saved.dump();
}

// A press, moves and a release at board points take the handle that stands there to the pin
// they end on, whatever the screen's shape: board points go through the framed camera.
class PinbounceGameOnScreen : public ::testing::TestWithParam<const char*> {};

TEST_P(PinbounceGameOnScreen, ScriptedBoardPointsHitTheSameHandleAndPin) {
    TempDir dir;
    const std::string data = playedFolder(dir);
    // The starting rope's first handle stands on P0 (-1.5, 0); P2 is at (-1.5, 3).
    const std::string script = dir.file("drag.jsonl", R"({"t": 0.5, "action": "key", "key": "Space"}
{"t": 1.0, "action": "press", "x": -1.5, "y": 0}
{"t": 1.05, "action": "move", "x": -1.5, "y": 1, "space": "board"}
{"t": 1.1, "action": "move", "x": -1.5, "y": 2}
{"t": 1.15, "action": "move", "x": -1.5, "y": 3}
{"t": 1.2, "action": "release", "x": -1.5, "y": 3}
)");
    Outcome run;
    json summary = headless(
        dir, data, "2",
        {"--script", script, "--resources", boardResources(dir), "--screen", GetParam()}, &run);
    ASSERT_TRUE(summary.is_object());
    EXPECT_EQ(linesContaining(run.err, "script line"), 0u) << run.err;
    const json saved = printPrefs(dir, data);
    EXPECT_EQ(savedInt(saved, "Rope0Handle1"), 2) << saved.dump();
    EXPECT_EQ(savedInt(saved, "Rope0Handle2"), 1) << saved.dump();
}

INSTANTIATE_TEST_SUITE_P(Shapes, PinbounceGameOnScreen,
                         ::testing::Values("1080x1920", "1080x2520", "1600x1200", "800x1920"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("Screen") + info.param;
                         });

// What a folder holds: each file's name and bytes.
std::map<std::string, std::string> folderContents(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        out[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in),
                                                 std::istreambuf_iterator<char>()};
    }
    return out;
}

// The game itself, given such a store, is a case of HostileEnvironmentTest.cpp.
TEST(PinbounceGame, PrefsPrintLeavesACorruptStoreAsItIs) {
    TempDir dir;
    const std::string data = dir / "data";
    fs::create_directories(data);
    std::string noise(4096, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 37 + 11);
    dir.file("data/prefs.db", noise);
    const auto before = folderContents(data);

    Outcome printed = runPinbounce({"prefs", "--data-dir", data}, dir / "unused");
    EXPECT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(json::parse(printed.out, nullptr, false), json::array()) << printed.out;
    EXPECT_EQ(linesContaining(printed.err, "prefs.db"), 1u) << printed.err;
    EXPECT_EQ(folderContents(data), before) << "printing changes nothing";
}

// The README shows the saved game as `pinbounce prefs` prints it; each key in its example must
// have the type the game stores under that key.
TEST(PinbounceGame, TheReadmeSavedGameExampleShowsTheTypesTheGameStores) {
    std::ifstream readme(fs::path(PINBOUNCE_RESOURCE_DIR).parent_path() / "README.md");
    ASSERT_TRUE(readme.good());
    std::vector<json> example;
    bool inSection = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("### ")) inSection = line == "### The saved game";
        if (!inSection || !line.starts_with("  {\"key\"")) continue;
        if (line.ends_with(",")) line.pop_back();
        example.push_back(json::parse(line, nullptr, false));
    }
    ASSERT_FALSE(example.empty());

    // Two sessions: one runs the offer sequence, so that its step is stored; one completes
    // the level, so that the level number is.
    TempDir dir;
    const std::string offers = playedFolder(dir);
    const std::string remote =
        dir.file("remote.json", R"({"UseNewRewards": true, "OfferFrequency": 0.5})");
    ASSERT_TRUE(headless(dir, offers, "3", {"--remote-config", remote}).is_object());
    json stored = printPrefs(dir, offers);
    const std::string completed = dir / "completed";
    const std::string complete =
        dir.file("complete.jsonl", R"({"t": 1.0, "action": "key", "key": "C"})"
                                   "\n");
    ASSERT_TRUE(headless(dir, completed, "2", {"--script", complete}).is_object());
    for (const json& e : printPrefs(dir, completed)) stored.push_back(e);
    for (const json& shown : example) {
        SCOPED_TRACE(shown.dump());
        ASSERT_TRUE(shown.is_object());
        const json* match = nullptr;
        for (const json& e : stored)
            if (e["key"] == shown["key"]) match = &e;
        ASSERT_NE(match, nullptr) << "the session stored no such key: " << stored.dump();
        EXPECT_EQ(shown["type"], (*match)["type"]);
        EXPECT_EQ(shown["value"].is_number_integer(), (*match)["type"] == "int");
    }
}

// --- a kill right after a purchase ----------------------------------------------------------

struct KillCase {
    const char* name;
    const char* button;
    int price;
    const char* counter;
    std::array<int, 10> balls;  // owned afterwards, by level
};

void PrintTo(const KillCase& tested, std::ostream* out) {
    *out << tested.name;
}

class PinbounceKilledAfterPurchase : public testing::TestWithParam<KillCase> {};

// The game is stopped dead right after the frame of the purchase: a picture asked for at that
// game time is written to a pipe that no one reads, so the game waits there, after the frame's
// end, with the store as that frame left it. The store flushes at the end of that frame, since
// nothing was written in the second before. Once the purchase shows in the file, the game is
// killed; what the file holds must then be a whole purchase.
TEST_P(PinbounceKilledAfterPurchase, LeavesMoneyCounterAndBallsInAgreement) {
    const KillCase& tested = GetParam();
    TempDir dir;
    const std::string data = playedFolder(dir);
    ASSERT_EQ(runPinbounce({"prefs", "set", "Lvl1BallCount", "int", "3", "--data-dir", data},
                           dir / "unused")
                  .exitCode,
              0);
    const std::string hold = dir / "hold.png";
    ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0);
    // Frames every 1/60 s: the press comes in the frame at 2.2167 s, the release (the purchase)
    // in the one at 2.2333 s, and the picture is due after that frame.
    const std::string script =
        dir.file("buy.jsonl", std::string(R"({"t": 0.5, "action": "key", "key": "Space"})") + "\n" +
                                  R"({"t": 2.2084, "action": "click", "button": ")" +
                                  tested.button + "\"}\n");
    const pid_t game = pbtest::spawn({PINBOUNCE_EXE, "--headless", "--seconds", "30", "--data-dir",
                                      data, "--script", script, "--resources", quietBoard(dir),
                                      "--screenshot", hold, "--screenshot-at", "2.225"});
    ASSERT_GT(game, 0);

    const std::string file = (fs::path(data) / "prefs.db").string();
    bool onDisk = false;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!onDisk && !ended && std::chrono::steady_clock::now() < deadline) {
        ended = ::waitpid(game, nullptr, WNOHANG) == game;
        pb::PreferenceStore store(file, pb::PreferenceStore::Access::ReadOnly);
        onDisk = store.getInt(tested.counter, 1) == 2;
        if (!onDisk) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) {
        ::kill(game, SIGKILL);
        ::waitpid(game, nullptr, 0);
    }
    ASSERT_FALSE(ended) << "the game ended before it was killed";
    ASSERT_TRUE(onDisk) << tested.counter
                        << " = 2 never reached the file: " << printPrefs(dir, data).dump();

    {
        pb::PreferenceStore saved(file, pb::PreferenceStore::Access::ReadOnly);
        EXPECT_EQ(saved.getInt("Money", -1), 500 - tested.price);
        for (int level = 1; level <= 10; ++level)
            EXPECT_EQ(saved.getInt("Lvl" + std::to_string(level) + "BallCount", -1),
                      tested.balls[static_cast<size_t>(level - 1)])
                << "level " << level;
        // Ropes: the starting rope is set, and one rope more is owed per rope bought.
        EXPECT_EQ(saved.getInt("LoadedRopeCount", -1), 1);
        EXPECT_EQ(saved.getInt("NewRopeLevel", 1),
                  std::string(tested.counter) == "NewRopeLevel" ? 2 : 1);
    }
    json restarted = headless(dir, data, "0.5", {"--resources", quietBoard(dir)});
    ASSERT_TRUE(restarted.is_object());
    EXPECT_EQ(restarted["money"], 500 - tested.price);
    EXPECT_EQ(restarted["balls"], json(tested.balls)) << restarted.dump();
    EXPECT_EQ(restarted["ropesSet"], 1);
}

INSTANTIATE_TEST_SUITE_P(
    Purchases, PinbounceKilledAfterPurchase,
    testing::Values(KillCase{"NewBall", "NewBallButton", 15, "NewBallLevel", {4}},
                    KillCase{"Merge", "MergeBallButton", 45, "MergeBallLevel", {0, 1}},
                    KillCase{"NewRope", "NewRopeButton", 112, "NewRopeLevel", {3}}),
    [](const testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

// --- prefs -----------------------------------------------------------------------------

TEST(PinbounceGame, PrefsSetPrintDeleteClearRoundTrip) {
    TempDir dir;
    const std::string data = dir / "data";
    EXPECT_EQ(printPrefs(dir, data), json::array());
    EXPECT_FALSE(fs::exists(data)) << "printing creates no store";

    struct Set {
        const char* key;
        const char* type;
        const char* value;
    };
    // The values 0 and 1, and strings that read as numbers, must keep their own type.
    const Set sets[] = {
        {"SceneSaved", "int", "3"},
        {"Zero", "int", "0"},
        {"One", "int", "1"},
        {"Low", "int", "-2147483648"},
        {"offerLine", "string", "0,1"},
        {"NumberText", "string", "42"},
        {"Empty", "string", ""},
        {"名字", "string", "金币 \"x\""},
        {"SceneSaved", "int", "4"},  // the last write counts
    };
    for (const Set& s : sets) {
        Outcome run = runPinbounce({"prefs", "set", s.key, s.type, s.value, "--data-dir", data},
                                   dir / "unused");
        EXPECT_EQ(run.exitCode, 0) << s.key << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    const json expected = json::array({
        entry("Empty", "string", ""),
        entry("Low", "int", -2147483648LL),
        entry("NumberText", "string", "42"),
        entry("One", "int", 1),
        entry("SceneSaved", "int", 4),
        entry("Zero", "int", 0),
        entry("offerLine", "string", "0,1"),
        entry("名字", "string", "金币 \"x\""),
    });
    EXPECT_EQ(printPrefs(dir, data), expected);
    {
        // The file holds what was printed: the commands flushed before exiting.
        pb::PreferenceStore store((fs::path(data) / "prefs.db").string());
        EXPECT_EQ(store.getInt("SceneSaved"), 4);
        EXPECT_EQ(store.getString("名字"), "金币 \"x\"");
        EXPECT_FALSE(store.hasKey("Missing"));
    }

    const std::vector<std::string> refused[] = {
        {"prefs", "set", "Money", "float", "1.5"},
        {"prefs", "set", "Money", "int", "1.5"},
        {"prefs", "set", "Money", "int", "ten"},
        {"prefs", "set", "Money", "int", "2147483648"},
    };
    for (auto args : refused) {
        SCOPED_TRACE(args[3] + " " + args[4]);
        args.insert(args.end(), {"--data-dir", data});
        Outcome run = runPinbounce(args, dir / "unused");
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(linesOf(run.err).size(), 1u) << run.err;
    }
    EXPECT_EQ(printPrefs(dir, data), expected) << "a refused command changes nothing";

    EXPECT_EQ(runPinbounce({"prefs", "delete", "One", "--data-dir", data}, dir / "unused").exitCode,
              0);
    EXPECT_EQ(
        runPinbounce({"prefs", "delete", "NotThere", "--data-dir", data}, dir / "unused").exitCode,
        0);
    json afterDelete = expected;
    afterDelete.erase(3);
    EXPECT_EQ(printPrefs(dir, data), afterDelete);

    EXPECT_EQ(runPinbounce({"prefs", "clear", "--data-dir", data}, dir / "unused").exitCode, 0);
    EXPECT_EQ(printPrefs(dir, data), json::array());
}

TEST(PinbounceGame, PrefsShowWhatARunSavedAndFeedTheNextRun) {
    TempDir dir;
    const std::string data = playedFolder(dir);
    ASSERT_EQ(
        runPinbounce({"prefs", "set", "SceneSaved", "int", "3", "--data-dir", data}, dir / "unused")
            .exitCode,
        0);
    json summary = headless(dir, data, "2");
    ASSERT_TRUE(summary.is_object());
    EXPECT_EQ(summary["level"], 3);
    bool found = false;
    for (const json& e : printPrefs(dir, data))
        if (e["key"] == "SceneSaved") {
            found = true;
            EXPECT_EQ(e, entry("SceneSaved", "int", 3));
        }
    EXPECT_TRUE(found);
}

}  // namespace
