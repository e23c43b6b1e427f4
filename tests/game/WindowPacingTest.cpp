// The game's window on a virtual display, counting the frames it draws (`--measure` reports
// them once a second): paused, when it has lost the focus or is minimised, it draws a few
// frames a second at most and again once it is back; playing, the game's 300 frames a second
// are a cap that holds even when frames are cheap. Both drawing backends pace the same way, and
// a machine where OpenGL cannot be used draws with the rasteriser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "../support/Processes.h"

namespace {

namespace fs = std::filesystem;
using pbtest::Clock;

constexpr double kPlayingFramesPerSecond = 300;
// What "a few frames a second" may come to.
constexpr double kMostPausedFramesPerSecond = 5;

// One `--measure` line of the window.
struct Report {
    long long frames = 0;
    double seconds = 0;
};

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

class WindowPacing : public ::testing::Test {
protected:
    // The drawing backend the game is started with.
    virtual std::string renderer() const { return "gl"; }
    // More of the game's environment.
    virtual std::vector<std::string> environment() const { return {}; }

    void SetUp() override {
        if (!pbtest::onPath("Xvfb") || !pbtest::onPath("xdotool"))
            GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup";
        dir_ = fs::temp_directory_path() / ("pinbounce-pacing-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        display_ = pbtest::startVirtualDisplay();
        ASSERT_FALSE(display_.name.empty()) << "Xvfb did not start";
        displayEnv_ = "DISPLAY=" + display_.name;
        errors_ = (dir_ / "errors.txt").string();
        // Past the tutorial, so that the board plays on by itself.
        const std::string exe = PINBOUNCE_EXE;
        ASSERT_EQ(std::system((exe + " prefs set Tutorial int 1 --data-dir " +
                               (dir_ / "data").string() + " >/dev/null")
                                  .c_str()),
                  0);
        std::vector<std::string> env = environment();
        env.push_back(displayEnv_);
        game_ = pbtest::spawn(
            {exe, "--measure", "--renderer", renderer(), "--data-dir", (dir_ / "data").string()},
            env, errors_);
        // The first report comes once the window has drawn for a second: it shows by then.
        ASSERT_TRUE(waitForReports(1)) << log();
        window_ = trimmed(xdotool("search --onlyvisible --name Pinbounce 2>/dev/null | tail -n 1"));
        ASSERT_FALSE(window_.empty()) << "the game window did not appear";
    }

    void TearDown() override {
        pbtest::stop(game_);
        pbtest::stop(display_.pid);
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    std::string xdotool(const std::string& args) {
        return pbtest::output(displayEnv_ + " xdotool " + args);
    }
    void run(const std::string& xdotoolArgs) {
        ASSERT_EQ(std::system((displayEnv_ + " xdotool " + xdotoolArgs).c_str()), 0) << xdotoolArgs;
    }

    std::string log() const {
        std::ifstream in(errors_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<Report> reports() const {
        std::vector<Report> out;
        std::ifstream in(errors_);
        std::string line;
        while (std::getline(in, line)) {
            Report r;
            if (std::sscanf(line.c_str(), "pinbounce: window drew %lld frames in %lf s", &r.frames,
                            &r.seconds) == 2)
                out.push_back(r);
        }
        return out;
    }

    // Polls the reports until there are `count`, within a deadline.
    bool waitForReports(size_t count) const {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < deadline) {
            if (reports().size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The frames drawn over `span` reports, from the second report after now on (the first
    // may have been written as the last command was taking effect).
    Report drawnOver(size_t span) {
        const size_t from = reports().size() + 1;
        EXPECT_TRUE(waitForReports(from + span + 1)) << log();
        const std::vector<Report> all = reports();
        if (all.size() < from + span + 1) return {};
        return {all[from + span].frames - all[from].frames,
                all[from + span].seconds - all[from].seconds};
    }

    fs::path dir_;
    pbtest::VirtualDisplay display_;
    std::string displayEnv_;
    std::string errors_;
    pid_t game_ = -1;
    std::string window_;
};

struct PauseCase {
    std::string name;
    std::string renderer;
    // xdotool commands that pause the game, and those that bring it back; %w is the window.
    std::string pause;
    std::string resume;
};

void PrintTo(const PauseCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowPaused : public WindowPacing, public ::testing::WithParamInterface<PauseCase> {
protected:
    std::string renderer() const override { return GetParam().renderer; }
    std::string withWindow(std::string command) {
        for (size_t at; (at = command.find("%w")) != std::string::npos;)
            command.replace(at, 2, window_);
        for (size_t at; (at = command.find("%root")) != std::string::npos;)
            command.replace(at, 5, root());
        return command;
    }
    std::string root() {
        return trimmed(xdotool("search --maxdepth 0 '' 2>/dev/null | head -n 1"));
    }
};

TEST_P(WindowPaused, DrawsAFewFramesASecondAtMostAndPlaysOnOnceBack) {
    run("windowfocus --sync " + window_);
    run(withWindow(GetParam().pause));
    const Report paused = drawnOver(3);
    ASSERT_GT(paused.seconds, 2.0) << log();
    EXPECT_LE(static_cast<double>(paused.frames), kMostPausedFramesPerSecond * paused.seconds + 1)
        << paused.frames << " frames in " << paused.seconds << " s\n"
        << log();

    run(withWindow(GetParam().resume));
    const Report back = drawnOver(1);
    EXPECT_GT(back.frames, 0) << log();
}

// Without a window manager on the virtual display, a window that is unmapped is what SDL
// reports as minimised; the focus goes to the root window when the player leaves the window.
INSTANTIATE_TEST_SUITE_P(
    Window, WindowPaused,
    ::testing::Values(PauseCase{"FocusLostWithGl", "gl", "windowfocus %root", "windowfocus %w"},
                      PauseCase{"MinimisedWithGl", "gl", "windowunmap --sync %w",
                                "windowmap --sync %w windowfocus %w"},
                      PauseCase{"FocusLostWithCpu", "cpu", "windowfocus %root", "windowfocus %w"},
                      PauseCase{"MinimisedWithCpu", "cpu", "windowunmap --sync %w",
                                "windowmap --sync %w windowfocus %w"}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return info.param.name; });

class WindowPlaying : public WindowPacing, public ::testing::WithParamInterface<std::string> {
protected:
    std::string renderer() const override { return GetParam(); }
};

TEST_P(WindowPlaying, NeverDrawsMoreThanTheGamesFrameRate) {
    run("windowfocus --sync " + window_);
    // The smallest window makes frames cheap, so that the cap is what holds the rate.
    run("windowsize --sync " + window_ + " 270 480");
    const Report playing = drawnOver(3);
    ASSERT_GT(playing.seconds, 2.0) << log();
    EXPECT_LE(static_cast<double>(playing.frames),
              kPlayingFramesPerSecond * 1.1 * playing.seconds + 2)
        << playing.frames << " frames in " << playing.seconds << " s\n"
        << log();
}

INSTANTIATE_TEST_SUITE_P(Renderer, WindowPlaying, ::testing::Values("gl", "cpu"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param == "gl" ? std::string("Gl") : std::string("Cpu");
                         });

// A machine whose OpenGL driver cannot be loaded: the window says so once and draws on.
class WindowWithoutOpenGl : public WindowPacing {
protected:
    std::vector<std::string> environment() const override {
        return {"LIBGL_DRIVERS_PATH=" + (dir_ / "no-drivers").string()};
    }
};

TEST_F(WindowWithoutOpenGl, FallsBackToTheRasteriserWithOneLogLine) {
    const Report playing = drawnOver(1);
    EXPECT_GT(playing.frames, 0) << log();
    const std::string text = log();
    size_t lines = 0;
    for (size_t at = text.find("drawing on the cpu"); at != std::string::npos;
         at = text.find("drawing on the cpu", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << text;
}

}  // namespace
