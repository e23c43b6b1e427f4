// The pinbounce executable: its command line and script format in-process, and the built
// program (PINBOUNCE_EXE) run as a child process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/services/EventLog.h"

// The executable's units are not in a library of their own; the ones that need no game content
// are compiled into this test directly.
#include "app/HeadlessDriver.cpp"
#include "app/Options.cpp"
#include "app/Script.cpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A fresh folder per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() /
                (std::string("pinbounce_app_") + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string str() const { return path_.string(); }
    std::string file(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
        return (path_ / name).string();
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// --- in-process: options ---------------------------------------------------------------

TEST(Options, ReadsEveryOption) {
    TempDir dir;
    const std::string remote = dir.file("remote.json", "{}");
    const std::string script = dir.file("script.json", "[]");
    auto parsed = app::parseOptions({"--headless", "--seconds", "2.5", "--seed=42", "--data-dir",
                                     dir / "data", "--remote-config", remote, "--ads",
                                     "skip,finish", "--fixed-dt", "0.02", "--script", script,
                                     "--resources", dir.str(), "--seconds", "3"});
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const app::Options& o = parsed.options;
    EXPECT_EQ(o.command, app::Command::Headless);
    EXPECT_EQ(o.seconds, 3) << "the last of a repeated option counts";
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.dataDir, dir / "data");
    EXPECT_EQ(o.remoteConfigPath, remote);
    EXPECT_EQ(o.adModes, "skip,finish");
    EXPECT_DOUBLE_EQ(o.fixedDt, 0.02);
    EXPECT_EQ(o.scriptPath, script);
    EXPECT_EQ(o.resourceDir, dir.str());
}

TEST(Options, DefaultsAndCommands) {
    auto plain = app::parseOptions({});
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain.options.command, app::Command::Play);
    EXPECT_EQ(plain.options.seconds, 60);
    EXPECT_DOUBLE_EQ(plain.options.fixedDt, 1.0 / 60.0);
    EXPECT_EQ(plain.options.dataDir, pb::defaultDataDir());

    EXPECT_EQ(app::parseOptions({"events", "--data-dir", "/x"}).options.command,
              app::Command::Events);
    EXPECT_EQ(app::parseOptions({"--headless", "--help"}).options.command, app::Command::Help);
}

TEST(Options, RejectsBadCommandLinesWithOneLine) {
    TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"stray"},
        {"--headless", "--seconds"},
        {"--seconds", "abc"},
        {"--seconds", "-1"},
        {"--seconds", "nan"},
        {"--seconds", "2x"},
        {"--seed", "-3"},
        {"--fixed-dt", "0"},
        {"--fixed-dt", "1.5"},
        {"--ads", "bogus"},
        {"--ads", "skip,,finish"},
        {"--remote-config", dir / "none.json"},
        {"--script", dir / "none.json"},
        {"--resources", dir / "none"},
        {"--headless=yes"},
        {"events", "--seconds", "3"},
    };
    for (const auto& args : cases) {
        auto parsed = app::parseOptions(args);
        EXPECT_FALSE(parsed.ok()) << args[0] << (args.size() > 1 ? " " + args[1] : "");
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    }
}

TEST(Options, HelpListsEveryOptionOnItsOwnLine) {
    const auto lines = linesOf(app::helpText());
    for (const char* name : {"--headless", "--seconds", "--seed", "--data-dir", "--remote-config",
                             "--ads", "--fixed-dt", "--script", "--resources", "--help"}) {
        int found = 0;
        for (const auto& line : lines)
            if (line.starts_with(std::string("  ") + name + " ") ||
                line == std::string("  ") + name)
                ++found;
        EXPECT_EQ(found, 1) << name;
    }
}

// --- in-process: scripts ----------------------------------------------------------------

TEST(Script, RejectsMalformedSteps) {
    const char* cases[] = {
        R"({"t": 0, "key": "C"})",
        R"([{"key": "C"}])",
        R"([{"t": -1, "key": "C"}])",
        R"([{"t": 0}])",
        R"([{"t": 0, "key": "Q"}])",
        R"([{"t": 0, "key": "C", "down": [1, 2]}])",
        R"([{"t": 0, "down": [1]}])",
        R"([{"t": 0, "down": [1, "2"]}])",
        R"([{"t": 0, "up": [1, 2], "finger": -1}])",
        R"([{"t": 0, "press": [1, 2]}])",
        R"([{"t": 0, "drag": {"from": [0, 0], "duration": 1}}])",
        R"([{"t": 0, "drag": {"from": [0, 0], "to": [1, 1], "duration": -1}}])",
        R"([{"t": 0, "drag": {"from": [0, 0], "to": [1, 1], "speed": 2}}])",
    };
    for (const char* text : cases) {
        std::string error;
        EXPECT_FALSE(app::Script::fromJson(json::parse(text), error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    TempDir dir;
    std::string error;
    EXPECT_FALSE(app::Script::load(dir.file("broken.json", "[{\"t\": 0,"), error));
    EXPECT_NE(error.find("broken.json"), std::string::npos) << error;
}

// What the game sees of the input, frame by frame.
class InputRecorder : public pb::Behaviour<InputRecorder> {
public:
    struct Seen {
        double t;
        std::string what;
        pb::Vec2 position;
    };
    std::vector<Seen> seen;
    void Update() override {
        pb::Input& in = pb::engine().input();
        const double t = pb::engine().time().time();
        if (in.getMouseButtonDown(0)) seen.push_back({t, "down", in.mousePosition()});
        if (in.getMouseButton(0) && !in.getMouseButtonDown(0) && !in.getMouseButtonUp(0))
            seen.push_back({t, "held", in.mousePosition()});
        if (in.getMouseButtonUp(0)) seen.push_back({t, "up", in.mousePosition()});
        if (in.getKeyDown(pb::Key::Space)) seen.push_back({t, "Space", {}});
    }
};

TEST(Script, FeedsEachStepInTheFrameThatReachesItsTime) {
    std::string error;
    auto script = app::Script::fromJson(json::parse(R"([
        {"t": 0.5, "drag": {"from": [0, 100], "to": [400, 100], "duration": 0.4}},
        {"t": 0.1, "down": [10, 20]},
        {"t": 0.12, "up": [30, 40]},
        {"t": 0.3, "key": "Space"}
    ])"),
                                        error);
    ASSERT_TRUE(script) << error;

    pb::Engine engine;
    auto* recorder = engine.createObject("recorder")->addComponent<InputRecorder>();
    app::HeadlessDriver driver(engine, 1.2, 0.1, &*script);
    EXPECT_EQ(driver.run(), 12);
    EXPECT_TRUE(script->finished());

    struct Expected {
        double t;
        const char* what;
        float x;
    };
    const Expected expected[] = {
        {0.1, "down", 10},  {0.2, "up", 30},    {0.3, "Space", 0},  {0.5, "down", 0},
        {0.6, "held", 100}, {0.7, "held", 200}, {0.8, "held", 300}, {0.9, "up", 400},
    };
    ASSERT_EQ(recorder->seen.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(recorder->seen[i].t, expected[i].t, 1e-6);
        EXPECT_EQ(recorder->seen[i].what, expected[i].what);
        if (recorder->seen[i].what != "Space") {
            EXPECT_NEAR(recorder->seen[i].position.x, expected[i].x, 1e-3);
        }
    }
}

TEST(HeadlessDriver, StopsAtTheFrameLimitWhenGameTimeStandsStill) {
    pb::Engine engine;
    engine.setPaused(true);
    app::HeadlessDriver driver(engine, 1.0, 0.1, nullptr);
    EXPECT_EQ(driver.run(), app::HeadlessDriver::frameLimit(1.0, 0.1));
    EXPECT_EQ(app::HeadlessDriver::frameLimit(1.0, 0.1), 1040);
    EXPECT_EQ(engine.time().time(), 0);
}

// --- the executable -------------------------------------------------------------------------

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

// Runs the executable with `args`, its data folder variable pointing at `dataDir`, reading its
// output until it ends; a run that outlives the deadline is killed and fails the test.
Outcome runPinbounce(const std::vector<std::string>& args, const std::string& dataDir) {
    Outcome result;
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return result;
    }
    std::vector<char*> argv{const_cast<char*>(PINBOUNCE_EXE)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::string dataVariable = "PINBOUNCE_DATA_DIR=" + dataDir;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("PINBOUNCE_DATA_DIR=")) envp.push_back(*e);
    envp.push_back(dataVariable.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::execve(PINBOUNCE_EXE, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    bool late = false;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            late = true;
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    if (late) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_FALSE(late) << "pinbounce did not end in time";
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

json lastLineJson(const std::string& out) {
    const auto lines = linesOf(out);
    if (lines.empty()) return nullptr;
    return json::parse(lines.back(), nullptr, false);
}

TEST(Pinbounce, HeadlessRunPrintsItsSummaryLast) {
    TempDir dir;
    const std::string script = dir.file("script.json", R"([
        {"t": 0.2, "drag": {"from": [540, 300], "to": [700, 900], "duration": 0.5}},
        {"t": 1.0, "key": "Space"}, {"t": 1.1, "key": "C"}
    ])");
    struct Case {
        std::vector<std::string> args;
        uint64_t seed;
        int64_t minFrames;  // more when game time stands still (an advertisement)
    };
    const Case cases[] = {
        {{"--headless", "--seconds", "2"}, 1, 120},
        // A step beyond the longest frame counts as the longest frame (1/3 s).
        {{"--headless", "--seconds", "2", "--fixed-dt", "0.5", "--seed", "7", "--ads", "skip,fail"},
         7,
         6},
        {{"--headless", "--seconds", "2", "--script", script, "--fixed-dt", "0.1"}, 1, 20},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(++n);
        const std::string data = dir / ("data" + std::to_string(n));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", data});
        Outcome run = runPinbounce(args, dir / "unused");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        json summary = lastLineJson(run.out);
        ASSERT_TRUE(summary.is_object()) << run.out;
        EXPECT_GE(summary["seconds"].get<double>(), 2.0);
        EXPECT_GE(summary["frames"].get<int64_t>(), c.minFrames);
        EXPECT_EQ(summary["seed"], c.seed);
        EXPECT_TRUE(summary["scene"].is_string());
        EXPECT_GE(summary["sceneLoads"].get<int>(), 1);
        EXPECT_TRUE(summary["objects"].is_number_integer());
        EXPECT_EQ(summary["dataDir"], data);
        EXPECT_TRUE(fs::exists(fs::path(data) / "runs")) << "the run used its data folder";
        EXPECT_FALSE(fs::exists(dir / "unused"));
    }
}

TEST(Pinbounce, WithoutArgumentsRunsAMinuteInTheDefaultDataFolder) {
    TempDir dir;
    Outcome run = runPinbounce({}, dir / "data");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = linesOf(run.out);
    ASSERT_GE(lines.size(), 2u) << run.out;
    EXPECT_NE(lines.front().find("window"), std::string::npos) << lines.front();
    json summary = lastLineJson(run.out);
    ASSERT_TRUE(summary.is_object()) << run.out;
    EXPECT_GE(summary["seconds"].get<double>(), 60.0);
    EXPECT_EQ(summary["dataDir"], dir / "data");
}

TEST(Pinbounce, BadCommandLinesExitTwoWithOneLine) {
    TempDir dir;
    const std::string malformed = dir.file("malformed.json", R"([{"t": 0, "key": "Q"}])");
    const std::string notJson = dir.file("notjson.json", "[{");
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--headless", "--ads", "bogus"},
        {"--headless", "--script", dir / "missing.json"},
        {"--headless", "--script", malformed},
        {"--headless", "--script", notJson},
        {"--headless", "--seconds", "soon"},
        {"--headless", "--fixed-dt", "0"},
        {"--headless", "--remote-config", dir / "missing.json"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        Outcome run = runPinbounce(args, dir / "data");
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(linesOf(run.err).size(), 1u) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    EXPECT_FALSE(fs::exists(dir / "data")) << "a refused command line touches no data";
}

TEST(Pinbounce, HelpExitsZero) {
    TempDir dir;
    Outcome run = runPinbounce({"--help"}, dir / "data");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, app::helpText());
}

TEST(Pinbounce, EventsPrintsTheRecordedLines) {
    TempDir dir;
    const std::string data = dir / "data";
    Outcome empty = runPinbounce({"events", "--data-dir", data}, dir / "unused");
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_TRUE(empty.out.empty()) << empty.out;

    ASSERT_EQ(runPinbounce({"--headless", "--seconds", "1", "--data-dir", data}, data).exitCode, 0);
    const std::string known =
        R"({"run":9,"t":0.5,"service":"social","event":"probe","level":1,"params":{}})";
    std::ofstream(fs::path(data) / "events.jsonl", std::ios::app) << known << "\n";

    Outcome events = runPinbounce({"events"}, data);
    EXPECT_EQ(events.exitCode, 0) << events.err;
    const auto lines = linesOf(events.out);
    EXPECT_EQ(lines, pb::EventLog::readLines(data));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), known);
}

}  // namespace
