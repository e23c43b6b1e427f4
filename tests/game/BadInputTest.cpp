// The built pinbounce executable (PINBOUNCE_EXE) given bad outside input: remote values, layout
// files, script lines, saved data and command-line values that are far out of the ordinary.
// Each run ends as it should (the game plays on with safe values, or the command line is
// refused with status 2), and no line it writes is longer than a short bound. Saved data of
// every kind has its own table (HostileSaveTest.cpp), the data folder, fonts and resources
// theirs (HostileEnvironmentTest.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/DeepJson.h"
#include "../support/RunPinbounce.h"
#include "../support/TempDir.h"
#include "pb/prefs/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pbtest::linesOf;
using pbtest::Outcome;
using pbtest::TempDir;

// The longest line a run may write to its error stream: a log line quotes only a short part
// of any outside value.
constexpr size_t kLongestLine = 400;

size_t linesContaining(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (const std::string& line : linesOf(text))
        if (line.find(part) != std::string::npos) ++n;
    return n;
}

// The events the outside services received in the data folder's run.
std::vector<json> events(const std::string& data, const std::string& service,
                         const std::string& event) {
    std::vector<json> found;
    std::ifstream in(fs::path(data) / "events.jsonl");
    for (std::string line; std::getline(in, line);) {
        json e = json::parse(line, nullptr, false);
        if (e.is_object() && e["service"] == service && e["event"] == event) found.push_back(e);
    }
    return found;
}

// A data folder whose player has been through the tutorial, so that every timer runs.
std::string playedFolder(const TempDir& dir) {
    const std::string data = dir / "data";
    pb::PreferenceStore store((fs::path(data) / "prefs.db").string());
    store.setInt("Tutorial", 1);
    EXPECT_TRUE(store.flush());
    return data;
}

// A resources folder whose first old layout (the board of level 1) holds the listed pins P0 to
// P2, an object P3 that is no pin, and after them the nodes of `extra`.
std::string boardFolder(const TempDir& dir, const std::string& extra) {
    fs::create_directories(fs::path(dir / "res") / "LevelData");
    dir.file("res/LevelData/Level1.json", R"({"children": [
  {"name": "Pins", "components": [{"type": "Pins", "pins": ["Pins/P0", "Pins/P1", "Pins/P2"]}],
   "children": [
     {"name": "P0", "position": [-1.5, 0, 0], "components": [{"type": "Pin"}]},
     {"name": "P1", "position": [1.5, 0, 0], "components": [{"type": "Pin"}]},
     {"name": "P2", "position": [-1.5, 3, 0], "components": [{"type": "Pin"}]},
     {"name": "P3", "position": [1.5, 3, 0]}
   ]}, )" + extra + "]}");
    return dir / "res";
}

struct RunFolder {
    const TempDir& dir;
    std::string data;  // the data folder of the run
};

struct BadInput {
    const char* name;
    // Prepares the folder and gives the command line (the data folder is added).
    std::function<std::vector<std::string>(RunFolder&)> prepare;
    int exitCode;
    // What else must hold; `summary` is the run's last line (null when it printed none).
    std::function<void(const RunFolder&, const Outcome&, const json& summary)> check;
};

const BadInput kCases[] = {
    {"RemoteRecordNested100000Deep",
     [](RunFolder& run) -> std::vector<std::string> {
         run.data = playedFolder(run.dir);
         const std::string remote = run.dir.file(
             "remote.json", R"({"UseNewLevels": 1, "LevelOptions": )" +
                                pbtest::nestedArrays(100000) + R"(, "OfferedMoney": 1001})");
         return {"--headless", "--seconds", "2", "--remote-config", remote};
     },
     0,
     [](const RunFolder&, const Outcome& out, const json& summary) {
         // The built-in layout lists stand; the other remote values are read as given.
         EXPECT_EQ(summary["layout"], "LevelDataNew/Level1") << summary.dump();
         EXPECT_EQ(linesContaining(out.err, "LevelOptions"), 1u) << out.err;
         EXPECT_EQ(linesContaining(out.err, "OfferedMoney"), 0u) << out.err;
     }},
    {"ScriptLineNested100000Deep",
     [](RunFolder& run) -> std::vector<std::string> {
         run.data = run.dir / "data";
         const std::string script = run.dir.file(
             "deep.jsonl", std::string(R"({"t": 0.5, "action": "key", "key": "Space"})") + "\n" +
                               R"({"t": 1, "action": "key", "key": )" +
                               pbtest::nestedArrays(100000) + "}\n");
         return {"--headless", "--seconds", "2", "--script", script};
     },
     2,
     [](const RunFolder& run, const Outcome& out, const json&) {
         ASSERT_EQ(linesOf(out.err).size(), 1u) << out.err.substr(0, 400);
         EXPECT_NE(out.err.find("line 2"), std::string::npos) << out.err;
         EXPECT_NE(out.err.find("nested deeper than 64 levels"), std::string::npos) << out.err;
         EXPECT_TRUE(out.out.empty());
         EXPECT_FALSE(fs::exists(run.data)) << "the run never started";
     }},
    {"LayoutChildrenNested30000Deep",
     [](RunFolder& run) -> std::vector<std::string> {
         run.data = playedFolder(run.dir);
         fs::create_directories(fs::path(run.dir / "res") / "LevelData");
         run.dir.file("res/LevelData/Level1.json", pbtest::nestedChildren(30000));
         return {"--headless", "--seconds", "2", "--resources", run.dir / "res"};
     },
     0,
     [](const RunFolder&, const Outcome& out, const json& summary) {
         // The layout counts as missing: the level plays without a board.
         EXPECT_EQ(summary["scene"], "Game") << summary.dump();
         EXPECT_TRUE(summary["layout"].is_null()) << summary.dump();
         EXPECT_EQ(linesContaining(out.err, "nested deeper than 64 levels"), 1u) << out.err;
     }},
    {"LayoutStartingRopeOnAnObjectThatIsNotAPin",
     [](RunFolder& run) -> std::vector<std::string> {
         run.data = playedFolder(run.dir);
         const std::string res = boardFolder(run.dir, R"(
  {"name": "StartingRope", "components": [{"type": "StartingRope", "pin1": "Pins/P0", "pin2": "Pins/P3"}]})");
         return {"--headless", "--seconds", "2", "--resources", res};
     },
     0,
     [](const RunFolder& run, const Outcome& out, const json& summary) {
         // A rope that could never be saved is left out of the board, with one line.
         EXPECT_EQ(summary["scene"], "Game") << summary.dump();
         EXPECT_EQ(linesContaining(out.err, "stands on an object that is not a pin"), 1u)
             << out.err;
         const pb::PreferenceStore store((fs::path(run.data) / "prefs.db").string(),
                                         pb::PreferenceStore::Access::ReadOnly);
         EXPECT_FALSE(store.hasKey("Rope0"));
     }},
    {"LayoutBackgroundBeyondTheWholeNumbers",
     [](RunFolder& run) -> std::vector<std::string> {
         run.data = playedFolder(run.dir);
         const std::string res = boardFolder(run.dir, R"(
  {"name": "Backdrop", "components": [{"type": "Background", "index": 1e300}]})");
         return {"--headless", "--seconds", "2", "--resources", res};
     },
     0,
     [](const RunFolder&, const Outcome& out, const json& summary) {
         // The component is not made; the board plays on its pins.
         EXPECT_EQ(summary["layout"], "LevelData/Level1") << summary.dump();
         EXPECT_EQ(linesContaining(out.err, R"(component "Background" on "Backdrop" not made)"), 1u)
             << out.err;
         EXPECT_EQ(linesContaining(out.err, "background:"), 0u) << out.err;
     }},
    {"LayoutPositionBeyondAFloat",
     [](RunFolder& run) -> std::vector<std::string> {
         run.data = playedFolder(run.dir);
         const std::string res = boardFolder(run.dir, R"(
  {"name": "Far", "position": [3.91, -1e39, 0], "components": [{"type": "Pin"}]})");
         return {"--headless", "--seconds", "2", "--resources", res};
     },
     0,
     [](const RunFolder&, const Outcome& out, const json& summary) {
         // The file is refused as a whole: the level plays without a board.
         EXPECT_TRUE(summary["layout"].is_null()) << summary.dump();
         EXPECT_EQ(linesContaining(out.err, R"("position" must be [x, y, z], each from -1e6)"), 1u)
             << out.err;
     }},
    {"LayoutObstacleSizeBeyondAFloat",
     [](RunFolder& run) -> std::vector<std::string> {
         run.data = playedFolder(run.dir);
         const std::string res = boardFolder(run.dir, R"(
  {"name": "Wall", "position": [0, -3, 0], "components": [{"type": "Obstacle", "size": [1e39, 1]}]})");
         return {"--headless", "--seconds", "2", "--resources", res};
     },
     0,
     [](const RunFolder&, const Outcome& out, const json& summary) {
         // The obstacle is not made; the board plays on its pins.
         EXPECT_EQ(summary["layout"], "LevelData/Level1") << summary.dump();
         EXPECT_EQ(linesContaining(out.err, R"(component "Obstacle" on "Wall" not made)"), 1u)
             << out.err;
     }},
    {"FixedStepBelowATenThousandthOfASecond",
     [](RunFolder& run) -> std::vector<std::string> {
         run.data = run.dir / "data";
         return {"--headless", "--seconds", "2", "--fixed-dt", "1e-320"};
     },
     2,
     [](const RunFolder& run, const Outcome& out, const json&) {
         ASSERT_EQ(linesOf(out.err).size(), 1u) << out.err;
         EXPECT_NE(out.err.find("--fixed-dt"), std::string::npos) << out.err;
         EXPECT_FALSE(fs::exists(run.data));
     }},
    {"InterstitialFrequencyZero",
     [](RunFolder& run) -> std::vector<std::string> {
         run.data = playedFolder(run.dir);
         const std::string remote = run.dir.file("remote.json", R"({"InterstitialFrequency": 0})");
         return {"--headless", "--seconds", "240", "--remote-config", remote};
     },
     0,
     [](const RunFolder& run, const Outcome& out, const json&) {
         // The default pace: one interstitial each time 90 s of play have passed.
         const auto shown = events(run.data, "ads", "interstitial_show");
         ASSERT_EQ(shown.size(), 2u);
         EXPECT_NEAR(shown[0]["t"].get<double>(), 90, 0.1);
         EXPECT_NEAR(shown[1]["t"].get<double>(), 180, 0.1);
         EXPECT_EQ(linesContaining(out.err, "InterstitialFrequency"), 1u) << out.err;
     }},
};

// ctest and failure messages name a case by its name.
void PrintTo(const BadInput& c, std::ostream* os) {
    *os << c.name;
}

class BadInputRun : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputRun, EndsAsItShouldWithShortLines) {
    const BadInput& c = GetParam();
    TempDir dir;
    RunFolder run{dir, dir / "data"};
    std::vector<std::string> args = c.prepare(run);
    args.push_back("--data-dir");
    args.push_back(run.data);
    const Outcome out = pbtest::runPinbounce(args, dir / "unused");
    EXPECT_EQ(out.exitCode, c.exitCode) << out.err.substr(0, 2000);
    for (const std::string& line : linesOf(out.err))
        EXPECT_LE(line.size(), kLongestLine) << line.substr(0, 200);
    const json summary = c.exitCode == 0 ? pbtest::lastLineJson(out.out) : json(nullptr);
    if (c.exitCode == 0) {
        ASSERT_TRUE(summary.is_object()) << out.out.substr(0, 400);
    }
    c.check(run, out, summary);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputRun, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BadInput>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
