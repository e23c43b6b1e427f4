// `--measure` in the game's window, on a virtual display: a scripted run that closes itself
// after its game time prints, at exit, the frames, the median and 99th-percentile frame time,
// the processor time a frame of the main thread and of the process, the game's peak heap and
// the peak resident memory, as a headless run does; and, in the window only, the main thread's
// processor time a frame split into the game's own work and the driver's (with either drawing
// backend), with the other threads' time apart.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "../support/MeasureLine.h"
#include "../support/Processes.h"

namespace {

namespace fs = std::filesystem;
using pbtest::Clock;

std::string read(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class WindowMeasure : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pbtest::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is installed by scripts/setup";
        dir_ = fs::temp_directory_path() / ("pinbounce-measure-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        display_ = pbtest::startVirtualDisplay();
        ASSERT_FALSE(display_.name.empty()) << "Xvfb did not start";
    }
    void TearDown() override {
        pbtest::stop(game_);
        pbtest::stop(display_.pid);
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Runs the game in its window until it closes by itself; its error stream.
    std::string runToTheEnd(const std::vector<std::string>& args) {
        const std::string errors = (dir_ / "errors.txt").string();
        std::vector<std::string> argv{PINBOUNCE_EXE, "--data-dir", (dir_ / "data").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        game_ = pbtest::spawn(argv, {"DISPLAY=" + display_.name}, errors);
        const auto deadline = Clock::now() + std::chrono::seconds(90);
        int status = 0;
        while (Clock::now() < deadline) {
            if (waitpid(game_, &status, WNOHANG) == game_) {
                game_ = -1;
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read(errors);
                return read(errors);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the window did not close after its game time\n" << read(errors);
        return read(errors);
    }

    fs::path dir_;
    pbtest::VirtualDisplay display_;
    pid_t game_ = -1;
};

TEST_F(WindowMeasure, AScriptedRunPrintsTheFramesTimesProcessorAndMemoryAtExit) {
    const fs::path script = dir_ / "script.jsonl";
    std::ofstream(script) << "{\"t\": 0.2, \"action\": \"key\", \"key\": \"Space\"}\n"
                          << "{\"t\": 0.5, \"action\": \"key\", \"key\": \"F\"}\n";
    const std::string errors =
        runToTheEnd({"--measure", "--show-fps", "--script", script.string(), "--seconds", "1.5"});
    EXPECT_NE(errors.find("pinbounce: window drew "), std::string::npos)
        << "the game did not play in a window\n"
        << errors;
    pbtest::MeasureLine m;
    ASSERT_TRUE(pbtest::parseMeasureLine(errors, m)) << errors;
    EXPECT_GT(m.frames, 10);
    EXPECT_GT(m.wallSeconds, 1.0);
    EXPECT_GT(m.medianMs, 0);
    EXPECT_GE(m.p99Ms, m.medianMs);
    EXPECT_GT(m.threadMs, 0);
    EXPECT_GE(m.processMs + 1e-3, m.threadMs);
    EXPECT_GT(m.heapMiB, 1);
    EXPECT_GE(m.residentMiB, m.heapMiB / 2);
}

// Each backend in the window: the parts add up to the main thread's and the process's times.
class WindowMeasureSplit : public WindowMeasure,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowMeasureSplit, TheMainThreadsTimeIsTheGamesOwnTheDriversAndBetweenFrames) {
    const fs::path script = dir_ / "script.jsonl";
    std::ofstream(script) << "{\"t\": 0.2, \"action\": \"key\", \"key\": \"Space\"}\n";
    const std::string errors = runToTheEnd(
        {"--renderer", GetParam(), "--measure", "--script", script.string(), "--seconds", "1.5"});
    EXPECT_EQ(errors.find("drawing on the cpu"), std::string::npos) << errors;
    pbtest::MeasureLine m;
    ASSERT_TRUE(pbtest::parseMeasureLine(errors, m)) << errors;
    pbtest::MeasureSplit split;
    ASSERT_TRUE(pbtest::parseMeasureSplit(errors, split)) << errors;
    // Figures of three decimals: sums agree to a few thousandths.
    constexpr double kRounding = 0.01;
    EXPECT_GT(split.updateMs, 0);
    EXPECT_GT(split.physicsMs, 0);
    EXPECT_GT(split.listMs, 0);
    EXPECT_GT(split.issuingMs, 0);
    EXPECT_NEAR(split.gameMs, split.updateMs + split.physicsMs + split.listMs + split.issuingMs,
                kRounding);
    EXPECT_GT(split.driverDrawingMs, 0);
    EXPECT_GT(split.driverPresentingMs, 0);
    EXPECT_NEAR(split.driverMs, split.driverDrawingMs + split.driverPresentingMs, kRounding);
    // One thread's processor time cannot pass the wall time it covers.
    EXPECT_GE(split.driverWallMs + kRounding, split.driverMs);
    EXPECT_NEAR(split.gameMs + split.driverMs + split.betweenMs, m.threadMs, kRounding);
    EXPECT_NEAR(split.otherThreadsMs, m.processMs - m.threadMs, kRounding);
}

INSTANTIATE_TEST_SUITE_P(Backends, WindowMeasureSplit, ::testing::Values("gl", "cpu"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
