// `pinbounce balance`, the balancing simulator, run as the designer runs it: its command line,
// the start store of a level above 1, a stuck level, the charts, --compare, and the jobs spread
// through GNU parallel giving the report the simulator gives by itself. Every run plays level 1
// for a few game seconds only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/Processes.h"
#include "../support/RunPinbounce.h"
#include "../support/TempDir.h"

namespace {

using nlohmann::json;
using pbtest::Outcome;
using pbtest::runPinbounce;
using pbtest::TempDir;
namespace fs = std::filesystem;

// Reads in binary so that bytes such as the PNG signature's line endings arrive unchanged. A file
// that is missing gives an empty string and no failure, so a test that compares two files must
// also check that one of them is not empty.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parses with exceptions off: bad JSON, and also a missing file, which reads as empty text, gives
// a discarded value for which is_object() is false. Nothing is reported here, so the caller has to
// notice.
json readJson(const std::string& path) {
    return json::parse(readFile(path), nullptr, false);
}

// A shell command run to its end within a deadline; its exit status, its output in `out`.
int runShell(const std::string& command, std::string& out) {
    // Close-on-exec keeps the shell from inheriting the four pipe ends themselves. The copies dup2
    // makes do not carry that flag, so the shell keeps just its standard output and error.
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return -1;
    const pid_t pid = ::fork();
    // The child goes straight to exec. If that fails it leaves through _exit, which skips the exit
    // handlers and stream buffers copied from the test process; 127 is the status shells use for a
    // command that could not be found.
    if (pid == 0) {
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The parent has closed its write ends by now. While it held them, the read ends could never
    // report the end of the output, even after the shell had gone.
    std::string err;
    // One deadline covers both streams together, on the steady clock so that a change of the
    // system time cannot stretch or cut it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    const bool late = !pbtest::drainPipes(outPipe[0], errPipe[0], deadline, out, err);
    // The kill has to come before waitpid, which has no time limit and would wait on a hung shell
    // for good.
    if (late) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_FALSE(late) << command << " did not end in time";
    // Error text goes after all of the standard output, so the order in which the two were written
    // is lost. It serves as the failure message, not for matching.
    out += err;
    // A shell ended by a signal, as after the deadline, has no exit status and gives -1, the same
    // as when the pipes could not be made. A caller that expects 0 catches both.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A small balance: level 1 for a few game seconds, where no level can be completed.
std::vector<std::string> smallBalance(const std::string& out, std::vector<std::string> more = {}) {
    // The position of these arguments matters: the test that carries money between levels
    // overwrites args[2], the value of --levels, to ask for two levels. Three seconds is the limit
    // after which the level counts as stuck.
    std::vector<std::string> args = {"balance", "--levels", "1", "--stuck-after",
                                     "3",       "--out",    out};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// One refused command line. The args follow "balance --out <folder>", the word MISSING stands for
// a path where no file exists, and says is a piece of text the single error line must contain.
struct BadLine {
    const char* name;
    std::vector<std::string> args;
    const char* says;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failure would print the raw bytes of the struct.
void PrintTo(const BadLine& c, std::ostream* os) {
    *os << c.name;
}

class BalanceBadCommandLine : public testing::TestWithParam<BadLine> {};

// Checks the refusal from three sides: status 2, a single error line that names the trouble, and
// an output folder that was never created, which shows that the arguments are judged before
// anything is written.
TEST_P(BalanceBadCommandLine, IsOneLineOnTheErrorStreamAndPlaysNothing) {
    TempDir dir;
    const std::string out = dir / "out";
    std::vector<std::string> args = {"balance", "--out", out};
    // MISSING is replaced here and not in the table, because the table is built when the tests are
    // registered, before this test's temporary folder exists.
    for (const std::string& a : GetParam().args)
        args.push_back(a == "MISSING" ? dir / "missing.json" : a);
    const Outcome run = runPinbounce(args, dir.str());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(pbtest::linesOf(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The level rows pin both ends of the range, with 0 and 11 refused, and its direction, with 5-2
// refused. Names become part of the test name, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BalanceBadCommandLine,
    testing::Values(BadLine{"UnknownStrategy", {"--strategy", "lazy"}, "unknown strategy"},
                    BadLine{"LevelZero", {"--levels", "0-3"}, "--levels"},
                    BadLine{"LevelsBackwards", {"--levels", "5-2"}, "--levels"},
                    BadLine{"LevelEleven", {"--levels", "1-11"}, "--levels"},
                    BadLine{"LevelsNotANumber", {"--levels", "one"}, "--levels"},
                    BadLine{"MissingConfigFile", {"--remote-config", "MISSING"}, "no file"},
                    BadLine{"MissingComparedFile", {"--compare", "MISSING", "MISSING"}, "no file"}),
    [](const testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

struct StartStore {
    int level;
    int64_t money;  // the start money 500 times the level multiplier
};

void PrintTo(const StartStore& c, std::ostream* os) {
    *os << "level " << c.level;
}

class BalanceStartStore : public testing::TestWithParam<StartStore> {};

// Writes the start store with one process and reads it back with another, so what is compared is
// what reached the disk. The comparison covers the whole store: an extra key, a missing key or a
// wrong type fails as surely as a wrong value.
TEST_P(BalanceStartStore, HoldsWhatTheWipeAtTheLevelBeforeLeaves) {
    TempDir dir;
    const std::string data = dir / "data";
    const int level = GetParam().level;
    const Outcome made = runPinbounce(
        {"balance", "--start-store", std::to_string(level), "--data-dir", data}, dir.str());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const Outcome printed = runPinbounce({"prefs", "--data-dir", data}, dir.str());
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    const json store = json::parse(printed.out);
    const std::string ball = "Lvl" + std::to_string(level) + "BallCount";
    // json::array makes the outer list an array, while each inner list of pairs becomes an object.
    // A key newly written to the start store has to be added here too.
    json expected = json::array({
        {{"key", "Lvl1BallCount"}, {"type", "int"}, {"value", 0}},
        {{"key", ball}, {"type", "int"}, {"value", 1}},
        {{"key", "Money"}, {"type", "int"}, {"value", GetParam().money}},
        {{"key", "SceneSaved"}, {"type", "int"}, {"value", level}},
        {{"key", "Tutorial"}, {"type", "int"}, {"value", 1}},
        {{"key", "key_versionCorvid"}, {"type", "string"}, {"value", ""}},
    });
    // Array equality depends on order, and the place of the ball key changes with the level.
    // "Lvl10BallCount" sorts before "Lvl1BallCount", as '0' comes before 'B', but "Lvl2BallCount"
    // sorts after it. Sorting here lets the list above stay in one readable order.
    std::sort(expected.begin(), expected.end(),
              [](const json& a, const json& b) { return a["key"] < b["key"]; });
    EXPECT_EQ(store, expected);
}

// The multiplier in these rows is 4 to the power of level - 1: 500 * 4 = 2,000 for level 2, 500 *
// 16 = 8,000 for level 3 and 500 * 262,144 = 131,072,000 for level 10.
INSTANTIATE_TEST_SUITE_P(Levels, BalanceStartStore,
                         testing::Values(StartStore{2, 2'000}, StartStore{3, 8'000},
                                         StartStore{10, 131'072'000}),
                         [](const testing::TestParamInfo<StartStore>& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

// One small balance that cannot complete its level, shared by the tests that read its output.
class BalanceOfAStuckLevel : public testing::Test {
protected:
    // Runs once before the first test of the suite, so the simulator plays a single time however
    // many tests read its files. The exit code is only stored here; each test asserts it before it
    // opens any output.
    static void SetUpTestSuite() {
        // The process id keeps apart test processes that run at the same time, each of which makes
        // its own balance. A folder left behind under a reused id is removed before the run.
        root_ = std::filesystem::temp_directory_path() /
                ("pinbounce_BalanceOfAStuckLevel_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        run_ = runPinbounce(smallBalance((root_ / "out").string(), {"--jobs", "1"}),
                            (root_ / "home").string());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(root_); }
    static std::string out(const std::string& name) { return (root_ / "out" / name).string(); }

    // GoogleTest builds a new fixture object for each test, so whatever the tests share has to be
    // static. The tests should only read it, as their order is not fixed.
    static inline std::filesystem::path root_;
    static inline Outcome run_;
};

TEST_F(BalanceOfAStuckLevel, ReportsTheLevelAsStuck) {
    ASSERT_EQ(run_.exitCode, 0) << run_.err;
    const json report = readJson(out("report.json"));
    ASSERT_EQ(report["results"].size(), 1u) << report.dump();
    const json& result = report["results"][0];
    EXPECT_EQ(result["level"], 1);
    EXPECT_EQ(result["strategy"], "greedy");
    EXPECT_EQ(result["status"], "stuck");
    // For a level that was not completed this field holds the word "stuck" in place of a number,
    // so code that reads it must check the type first.
    EXPECT_EQ(result["seconds"], "stuck");
    // Sampled from the start to the end of the three seconds.
    ASSERT_FALSE(result["samples"].empty());
    EXPECT_GE(result["samples"].back()["t"].get<double>(), 3.0);
    EXPECT_GE(result["highestBall"].get<int>(), 1);
    const std::vector<std::string> rows = pbtest::linesOf(readFile(out("report.csv")));
    // One header row and one row for the only job, which makes rows[1] the result.
    ASSERT_EQ(rows.size(), 2u);
    // The commas on both sides make this match two whole neighbouring fields and not a part of a
    // longer text.
    EXPECT_NE(rows[1].find(",stuck,stuck,"), std::string::npos) << rows[1];
    // Without a terminal, a line per finished job.
    EXPECT_NE(run_.err.find("balance: 1/1 default.greedy.L01.r1 done"), std::string::npos)
        << run_.err;
}

TEST_F(BalanceOfAStuckLevel, DrawsEveryChartAsPngAndSvg) {
    ASSERT_EQ(run_.exitCode, 0) << run_.err;
    for (const char* chart : {"time-to-complete", "earned", "purchases"}) {
        const std::string png = readFile(out(std::string(chart) + ".png"));
        // The first eight bytes of every PNG are this signature. For a missing file substr(0, 8)
        // gives an empty string, so the check fails without throwing. IEND names the closing
        // chunk, so a picture cut short is caught as well, just as the closing tag does for the
        // SVG.
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << chart;
        EXPECT_NE(png.find("IEND"), std::string::npos) << chart;
        const std::string svg = readFile(out(std::string(chart) + ".svg"));
        EXPECT_NE(svg.find("<svg"), std::string::npos) << chart;
        EXPECT_NE(svg.find("</svg>"), std::string::npos) << chart;
    }
    // The figures behind the drawn bars are written as JSON too, which lets the tests check a
    // chart's values without looking at pixels.
    const json figures = readJson(out("charts.json"));
    ASSERT_EQ(figures["timeToComplete"].size(), 1u) << figures.dump();
    EXPECT_EQ(figures["timeToComplete"][0]["stuck"], true);
}

// The time chart's bar is the median of the runs, the summary's figure: one slow run of
// three does not lift it.
TEST(Balance, TheTimeBarIsTheMedianOfTheRuns) {
    TempDir dir;
    const fs::path out = fs::path(dir / "collected");
    // Sorted, the runs are 60, 120 and 600 s, so the median is 120 s, or 2.0 minutes. The mean
    // would be 260 s, and the middle entry as listed 600 s, so neither mistake could pass.
    const std::vector<std::pair<const char*, int>> runs = {{"r1", 60}, {"r2", 600}, {"r3", 120}};
    for (const auto& [run, seconds] : runs) {
        // The folder name is the job's key: configuration, strategy, level and run. It has to
        // match the keys that the command line below leads to, or the collector would not find the
        // records.
        const fs::path folder = out / "records" / ("default.greedy.L01." + std::string(run));
        fs::create_directories(folder);
        std::ofstream(folder / "level-01.json") << "{\"seconds\": " << seconds << "}";
    }
    // With --collect the results come from the records on disk. The levels and runs are still
    // given, as they say which jobs to expect, and the report goes into the same folder the
    // records are in.
    const std::vector<std::string> args = {"balance", "--levels",   "1",         "--runs",    "3",
                                           "--out",   out.string(), "--collect", out.string()};
    const Outcome collected = runPinbounce(args, dir.str());
    ASSERT_EQ(collected.exitCode, 0) << collected.err;
    const json figures = readJson(out / "charts.json");
    ASSERT_EQ(figures["timeToComplete"].size(), 1u) << figures.dump();
    EXPECT_EQ(figures["timeToComplete"][0]["minutes"], 2.0);
    EXPECT_EQ(figures["timeToComplete"][0]["stuck"], false);
}

TEST(Balance, TheSummarySetsNoAdsAgainstGreedyPerLevel) {
    TempDir dir;
    const Outcome run = runPinbounce(
        smallBalance(dir / "out", {"--strategy", "greedy", "--strategy", "no-ads"}), dir.str());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> rows = pbtest::linesOf(readFile(dir / "out/summary.md"));
    // The table's header is at index 2 and the row of level 1 at index 4; another level would add
    // a row. Three seconds are 0.05 minutes, shown as 0.1 with one decimal, and two equal times
    // give the ratio 1.00.
    ASSERT_EQ(rows.size(), 5u) << readFile(dir / "out/summary.md");
    EXPECT_EQ(rows[2], "| level | default greedy | default no-ads | no-ads / greedy |");
    // Both stuck at the three-second limit: as long as each other, and said to be stuck.
    EXPECT_EQ(rows[4], "| 1 | 0.1, 1 stuck | 0.1, 1 stuck | 1.00 (stuck runs at the limit) |");
}

TEST(Balance, ComparedConfigurationsGetABarEachPerLevel) {
    TempDir dir;
    const std::string early = dir.file("early-offers.json", R"({"OfferFrequency": 10})");
    const std::string late = dir.file("late-offers.json", R"({"OfferFrequency": 60})");
    const Outcome run =
        runPinbounce(smallBalance(dir / "out", {"--compare", early, late}), dir.str());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json figures = readJson(dir / "out/charts.json");
    // A group is named after its configuration file without the extension, so two compared files
    // need different names to be told apart in this chart.
    EXPECT_EQ(figures["groups"], json::array({"early-offers", "late-offers"}));
    ASSERT_EQ(figures["timeToComplete"].size(), 2u) << figures.dump();
    EXPECT_EQ(figures["timeToComplete"][0]["group"], "early-offers");
    EXPECT_EQ(figures["timeToComplete"][1]["group"], "late-offers");
    for (const json& bar : figures["timeToComplete"]) EXPECT_EQ(bar["level"], 1);
}

TEST(Balance, AConfigurationCarryingMoneyPlaysTheLevelsInSequence) {
    TempDir dir;
    const std::string carried = dir.file("carried.json", R"({"ResetMoney": false})");
    std::vector<std::string> args = smallBalance(dir / "out", {"--remote-config", carried});
    // Replaces the "1" that smallBalance puts after --levels. With ResetMoney off, level 2 starts
    // from what level 1 left, so the two cannot be separate jobs and the key spans L01-02.
    args[2] = "1-2";
    const Outcome run = runPinbounce(args, dir.str());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json results = readJson(dir / "out/report.json")["results"];
    ASSERT_EQ(results.size(), 2u) << results.dump();
    // One job for both levels; the stuck first level ends it before the second.
    for (const json& r : results) EXPECT_EQ(r["key"], "carried.greedy.L01-02.r1");
    EXPECT_EQ(results[0]["status"], "stuck");
    EXPECT_EQ(results[1]["level"], 2);
    // A level that was never reached still gets its own result, marked "missing", so the report
    // has an entry for each level asked for.
    EXPECT_EQ(results[1]["status"], "missing");
}

TEST(Balance, JobsRunThroughGnuParallelGiveTheSameReport) {
    if (!pbtest::onPath("parallel")) GTEST_SKIP() << "GNU parallel is not installed";
    TempDir dir;
    const std::vector<std::string> strategies = {"--strategy", "greedy", "--strategy", "frugal"};
    std::vector<std::string> more = strategies;
    // Only the in-process run gets --jobs. The strategies alone are shared, since the listing and
    // the collecting below must describe the same set of jobs.
    more.insert(more.end(), {"--jobs", "2"});
    const Outcome inProcess = runPinbounce(smallBalance(dir / "here", more), dir.str());
    ASSERT_EQ(inProcess.exitCode, 0) << inProcess.err;

    // First of three steps: list the jobs as shell commands, run them through parallel, then
    // collect their records. Two strategies on one level with one run each give two commands.
    std::vector<std::string> list = smallBalance(dir / "spread", strategies);
    list.push_back("--list-jobs");
    const Outcome listed = runPinbounce(list, dir.str());
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(pbtest::linesOf(listed.out).size(), 2u) << listed.out;
    const std::string commands = dir.file("jobs.txt", listed.out);
    std::string output;
    // --will-cite silences parallel's citation notice, and -j2 runs two jobs at a time. Parallel's
    // exit status counts the failed jobs, so 0 means that each of them succeeded.
    ASSERT_EQ(runShell("parallel --will-cite -j2 < " + commands, output), 0) << output;

    std::vector<std::string> collect = smallBalance(dir / "spread", strategies);
    collect.insert(collect.end(), {"--collect", dir / "spread"});
    const Outcome collected = runPinbounce(collect, dir.str());
    ASSERT_EQ(collected.exitCode, 0) << collected.err;

    const std::string spread = readFile(dir / "spread/report.json");
    // Two missing files would both read as empty and compare equal, so this check gives the
    // comparison below its meaning.
    EXPECT_FALSE(spread.empty());
    // The texts must match byte for byte although the runs used different folders and finished at
    // different times, so neither an output path nor a clock time may enter the report, and the
    // order of its results must not depend on which job ends first.
    EXPECT_EQ(spread, readFile(dir / "here/report.json"));
    EXPECT_EQ(readFile(dir / "spread/report.csv"), readFile(dir / "here/report.csv"));
    EXPECT_EQ(readFile(dir / "spread/summary.md"), readFile(dir / "here/summary.md"));
    EXPECT_EQ(readJson(dir / "spread/report.json")["results"].size(), 2u);
}

// --record: what a headless run's level came to, read from the game as a script plays it.
struct Recorded {
    // The cases name only the fields that differ from these defaults. Designated initializers must
    // follow the order of declaration, so moving a field here can stop the table from compiling.
    const char* name;
    int startLevel = 1;  // 1: a fresh install; above: the start store of that level
    int money = -1;      // the start store's money replaced by this; -1 keeps it
    const char* ads = "finish";
    const char* remote = "";  // remote values, if any
    const char* script = "";
    double seconds = 6;                       // of the run
    std::vector<std::string> purchases = {};  // "button paid|free @t", in order
    int videosWatched = 0, videosUnfinished = 0;
    bool completes = false;  // else the record says "stuck"
    bool endsEarly = false;  // before the run's seconds
};

// The overlay that asks for a first tap, dismissed.
constexpr const char* kTap =
    "{\"t\": 0.5, \"action\": \"press\", \"x\": 0, \"y\": 0}\n"
    "{\"t\": 0.6, \"action\": \"release\", \"x\": 0, \"y\": 0}\n";

void PrintTo(const Recorded& c, std::ostream* os) {
    *os << c.name;
}

class BalanceRecorder : public testing::TestWithParam<Recorded> {};

// Sets up the store, plays one scripted headless run with --record, and compares the record with
// the table, with the run's own last line and, for a completed level, with the store left behind.
TEST_P(BalanceRecorder, WritesWhatTheLevelCameTo) {
    const Recorded& c = GetParam();
    TempDir dir;
    const std::string data = dir / "data";
    if (c.startLevel > 1) {
        ASSERT_EQ(runPinbounce({"balance", "--start-store", std::to_string(c.startLevel),
                                "--data-dir", data},
                               dir.str())
                      .exitCode,
                  0);
    }
    // Has to follow the start store, which writes Money itself and would otherwise undo this
    // value. A value of 0 counts as a real setting; only a negative one means keep.
    if (c.money >= 0) {
        ASSERT_EQ(runPinbounce(
                      {"prefs", "set", "Money", "int", std::to_string(c.money), "--data-dir", data},
                      dir.str())
                      .exitCode,
                  0);
    }
    // The tap goes before every case's script, even an empty one. It ends at 0.6 s, so a case's
    // own lines should start later than that.
    const std::string script = dir.file("script.jsonl", std::string(kTap) + c.script);
    const std::string record = dir / "record.json";
    std::vector<std::string> args = {"--headless",
                                     "--script",
                                     script,
                                     "--ads",
                                     c.ads,
                                     "--seconds",
                                     std::to_string(c.seconds),
                                     "--data-dir",
                                     data,
                                     "--record",
                                     record};
    if (*c.remote) args.insert(args.end(), {"--remote-config", dir.file("remote.json", c.remote)});
    const Outcome run = runPinbounce(args, dir.str());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json r = readJson(record);
    ASSERT_TRUE(r.is_object()) << readFile(record);
    EXPECT_EQ(r["level"], c.startLevel);
    std::vector<std::string> purchases;
    for (const json& p : r["purchases"]) {
        // Rounding to a tenth of a second gives room for a purchase that lands a little after its
        // script line: 6.02 still reads "6.0". Joined into one text, the button, payment and time
        // are compared in order and are easy to read in a failure.
        char at[32];
        std::snprintf(at, sizeof at, "%.1f", p["t"].get<double>());
        purchases.push_back(p["button"].get<std::string>() + (p["paid"] ? " paid @" : " free @") +
                            at);
    }
    EXPECT_EQ(purchases, c.purchases);
    EXPECT_EQ(r["videosWatched"], c.videosWatched);
    EXPECT_EQ(r["videosUnfinished"], c.videosUnfinished);
    // The run ends with the completed level, or at its limit.
    const double end = pbtest::lastLineJson(run.out)["seconds"].get<double>();
    if (c.completes) {
        ASSERT_TRUE(r["seconds"].is_number()) << r.dump();
        // The level starts with the run and its completion ends the run, so the level's time and
        // the run's time must be the same.
        EXPECT_NEAR(r["seconds"].get<double>(), end, 1e-3);
        // The wipe is done: the store holds the next level's start.
        const json store = json::parse(runPinbounce({"prefs", "--data-dir", data}, dir.str()).out);
        // Looking up a key that is absent gives a null value, so a missing entry shows as a failed
        // expectation and not as an exception.
        std::map<std::string, json> values;
        for (const json& entry : store) values[entry["key"]] = entry["value"];
        EXPECT_EQ(values["SceneSaved"], c.startLevel + 1);
        // The level is written out here because the one completing case starts at level 1; a case
        // completing another level would need the key built from startLevel.
        EXPECT_EQ(values["Lvl2BallCount"], 1);
    } else {
        EXPECT_EQ(r["seconds"], "stuck");
    }
    // A run can end early without completing its level, so the two flags are separate: the record
    // then still says "stuck".
    if (c.completes || c.endsEarly) {
        EXPECT_LT(end, c.seconds);
    } else {
        EXPECT_DOUBLE_EQ(end, c.seconds);
    }
    // Money and the earned total every five game seconds and at the end, where the run ended.
    const json& samples = r["samples"];
    ASSERT_GE(samples.size(), 2u);
    // Leaves out the first sample and the last, which falls wherever the run ended. A 13 s run is
    // checked at 5 and 10. Writing i + 1 < size() avoids subtracting from an unsigned size.
    for (size_t i = 1; i + 1 < samples.size(); ++i)
        EXPECT_DOUBLE_EQ(samples[i]["t"].get<double>(), 5.0 * static_cast<double>(i));
    EXPECT_NEAR(samples.back()["t"].get<double>(), end, 1e-3);
}

// The two video cases share a script and a player with no money, and differ only in how the ad
// ends: a finished video gives a free ball, a skipped one gives nothing and counts as unfinished.
// The base price of 1 lets the stage bar fill with no purchases inside 20 s. In the last case the
// key and the button end the run before its limit, yet the level must not be recorded as
// completed.
INSTANTIATE_TEST_SUITE_P(
    Cases, BalanceRecorder,
    testing::Values(
        Recorded{.name = "TheTutorialsPurchasesArePaid",
                 .script = "{\"t\": 1.5, \"action\": \"drag-handle\", \"rope\": 0, \"handle\": 1, "
                           "\"pin\": 2}\n"
                           "{\"t\": 3.0, \"action\": \"drag-handle\", \"rope\": 1, \"handle\": 1, "
                           "\"pin\": 3}\n"
                           "{\"t\": 4.0, \"action\": \"drag-handle\", \"rope\": 1, \"handle\": 2, "
                           "\"pin\": 4}\n"
                           "{\"t\": 6.0, \"action\": \"click\", \"button\": \"NewBallButton\"}\n"
                           "{\"t\": 7.0, \"action\": \"click\", \"button\": \"NewBallButton\"}\n"
                           "{\"t\": 9.0, \"action\": \"click\", \"button\": \"MergeBallButton\"}\n"
                           "{\"t\": 12.0, \"action\": \"click\", \"button\": \"NewRopeButton\"}\n",
                 .seconds = 13,
                 .purchases = {"ball paid @6.0", "ball paid @7.0", "merge paid @9.0",
                               "rope paid @12.0"}},
        Recorded{.name = "ABallThroughAVideoIsFree",
                 .startLevel = 2,
                 .money = 0,
                 .script = "{\"t\": 2.0, \"action\": \"click\", \"button\": \"NewBallButton\"}\n",
                 .purchases = {"ball free @2.0"},
                 .videosWatched = 1},
        Recorded{.name = "ASkippedVideoBuysNothing",
                 .startLevel = 2,
                 .money = 0,
                 .ads = "skip",
                 .script = "{\"t\": 2.0, \"action\": \"click\", \"button\": \"NewBallButton\"}\n",
                 .videosUnfinished = 1},
        Recorded{.name = "AFullStageBarCompletesTheLevelAndEndsTheRun",
                 .remote = R"({"EconomyOptions": {"basePrice": [1]}})",
                 .seconds = 20,
                 .completes = true},
        Recorded{.name = "TheDebugKeyCompletesNothing",
                 .startLevel = 2,
                 .script = "{\"t\": 2.0, \"action\": \"key\", \"key\": \"C\"}\n"
                           "{\"t\": 4.0, \"action\": \"click\", \"button\": \"NextLevelButton\"}\n",
                 .seconds = 20,
                 .endsEarly = true}),
    [](const testing::TestParamInfo<Recorded>& info) { return std::string(info.param.name); });

}  // namespace
