// The game in a real X window on a virtual display: a player short of money taps the new-rope
// button, the free offer's rewarded video shows full screen, and its close button ends it as
// skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/Processes.h"

namespace {

namespace fs = std::filesystem;
using pbtest::Clock;

using pbtest::onPath;
using pbtest::output;
using pbtest::spawn;

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

TEST(AdScreenWindow, ClosingTheRewardedVideoSkipsIt) {
    if (!onPath("Xvfb") || !onPath("xdotool"))
        GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup";
    fs::path data = fs::temp_directory_path() / ("pinbounce-adscreen-" + std::to_string(getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    const std::string exe = PINBOUNCE_EXE;
    const std::string dataArg = " --data-dir " + data.string();
    ASSERT_EQ(std::system((exe + " prefs set Tutorial int 1" + dataArg).c_str()), 0);
    ASSERT_EQ(std::system((exe + " prefs set Money int 0" + dataArg).c_str()), 0);

    const pbtest::VirtualDisplay xvfb = pbtest::startVirtualDisplay();
    ASSERT_FALSE(xvfb.name.empty()) << "Xvfb did not start";
    pbtest::StoppedAtExit displayStopped(xvfb.pid);
    const std::string name = xvfb.name;
    const std::string displayEnv = "DISPLAY=" + name;
    // Every entry would finish headless: only the screen can make the result a skip.
    const std::string errors = (data / "game.err").string();
    pid_t game = spawn({exe, "--data-dir", data.string(), "--ads", "finish"}, {displayEnv}, errors);
    pbtest::StoppedAtExit gameStopped(game);

    auto events = [&] { return output(exe + " events" + dataArg + " 2>/dev/null"); };
    auto findWindow = [&] {
        return trimmed(output(displayEnv +
                              " xdotool search --onlyvisible --name Pinbounce 2>/dev/null | "
                              "tail -n 1"));
    };
    // In the 540 x 960 window: the new-rope button at the bottom right, and the close button
    // 50 points from the top and right edges.
    auto click = [&](const std::string& window, int x, int y) {
        std::string cmd = displayEnv + " xdotool mousemove --window " + window + " " +
                          std::to_string(x) + " " + std::to_string(y) + " click 1";
        return std::system(cmd.c_str()) == 0;
    };

    std::string window;
    // A loaded two-core machine can take half a minute to bring up Mesa and the first frame.
    auto deadline = Clock::now() + std::chrono::seconds(60);
    // Whether the game has ended, left for its stopper to reap.
    siginfo_t ending{};
    auto ended = [&] {
        ending.si_pid = 0;
        return waitid(P_PID, static_cast<id_t>(game), &ending, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               ending.si_pid == game;
    };
    bool gone = false;
    while (Clock::now() < deadline && window.empty() && !gone) {
        window = findWindow();
        gone = ended();
    }
    // What the game said, to tell a slow start from one that failed.
    ASSERT_FALSE(window.empty()) << "the game window did not appear; the game "
                                 << (gone ? "ended with status " + std::to_string(ending.si_status)
                                          : std::string("was still running"))
                                 << "; its error stream:\n"
                                 << output("cat " + errors);

    // Taps on the button until its video shows (the scene may still be loading at first).
    bool shown = false;
    deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline && !shown) {
        if (std::string w = findWindow(); !w.empty()) window = w;
        // A window found while the game was still starting may be gone: found again next turn.
        if (!click(window, 440, 885)) continue;
        auto wait = Clock::now() + std::chrono::seconds(1);
        while (Clock::now() < wait && !shown)
            shown = events().find("\"rewarded_show\"") != std::string::npos;
    }
    ASSERT_TRUE(shown) << events();

    // Taps on the close button until the result comes: on a loaded machine the first taps may
    // come before the advertisement's first frame is drawn, and the video ends by itself after
    // its seconds, so the taps come often.
    std::string log;
    deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline && log.find("\"rewarded_result\"") == std::string::npos) {
        click(window, 490, 50);
        auto wait = Clock::now() + std::chrono::milliseconds(300);
        while (Clock::now() < wait && log.find("\"rewarded_result\"") == std::string::npos)
            log = events();
    }
    gameStopped.stopNow();
    displayStopped.stopNow();
    fs::remove_all(data);
    EXPECT_NE(log.find("\"result\":\"skipped\""), std::string::npos) << log;
    EXPECT_EQ(log.find("\"result\":\"finished\""), std::string::npos) << log;
}

}  // namespace
