// The game in a real X window on a virtual display: a player drags both handles of the rope
// the game delivers onto free pins, and the rope's keys reach the saved store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/Processes.h"
#include "content/Content.h"
#include "flow/SavedKeys.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/render/Camera.h"
#include "pb/services/Services.h"

namespace {

namespace fs = std::filesystem;
using pbtest::Clock;

using pbtest::onPath;
using pbtest::output;
using pbtest::spawn;

// Where board points show in the 540 x 960 window: the game frames its camera to the window's
// shape, so the same play scene is built headless on a screen of that size and asked.
std::vector<std::pair<int, int>> windowPoints(const std::vector<pb::Vec3>& board) {
    pb::log::setLevel(pb::log::Level::Error);
    pb::EngineConfig config;
    config.screenWidth = 540;
    config.screenHeight = 960;
    pb::Engine engine(config);
    content::registerAll(engine);
    pb::prefs().setInt(keys::kTutorial, 1);
    engine.loadScene(content::kBootScene);
    engine.frames(3);
    std::vector<std::pair<int, int>> points;
    for (const pb::Vec3& p : board) {
        pb::Vec3 s = pb::Camera::main()->worldToScreenPoint(p);
        points.push_back(
            {static_cast<int>(std::lround(s.x)), static_cast<int>(std::lround(960 - s.y))});
    }
    pb::log::setLevel(pb::log::Level::Info);
    return points;
}

TEST(Window, DraggingTheDeliveredRopeOntoPinsSavesIt) {
    if (!onPath("Xvfb") || !onPath("xdotool"))
        GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup";
    fs::path data = fs::temp_directory_path() / ("pinbounce-window-" + std::to_string(getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    const std::string exe = PINBOUNCE_EXE;
    ASSERT_EQ(std::system((exe + " prefs set Tutorial int 1 --data-dir " + data.string()).c_str()),
              0);

    const pbtest::VirtualDisplay xvfb = pbtest::startVirtualDisplay();
    ASSERT_FALSE(xvfb.name.empty()) << "Xvfb did not start";
    pbtest::StoppedAtExit displayStopped(xvfb.pid);
    const std::string name = xvfb.name;
    const std::string displayEnv = "DISPLAY=" + name;
    pid_t game = spawn({exe, "--data-dir", data.string()}, {displayEnv});
    pbtest::StoppedAtExit gameStopped(game);

    std::string window;
    // A loaded two-core machine can take half a minute to bring up Mesa and the first frame.
    auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline && window.empty()) {
        window = output(displayEnv +
                        " xdotool search --onlyvisible --name Pinbounce 2>/dev/null | tail -n 1");
        while (!window.empty() && (window.back() == '\n' || window.back() == ' '))
            window.pop_back();
    }
    ASSERT_FALSE(window.empty()) << "the game window did not appear";

    // The first board's pins 3 and 4 are free; the delivered rope waits at (0, -6).
    nlohmann::json layout;
    std::ifstream(std::string(PINBOUNCE_RESOURCE_DIR) + "/LevelData/Level1.json") >> layout;
    std::vector<std::pair<float, float>> pins;
    for (const auto& node : layout["children"])
        if (node["name"] == "Pins")
            for (const auto& p : node["children"])
                pins.push_back({p["position"][0], p["position"][1]});
    ASSERT_GT(pins.size(), 4u);
    // The middle of the board, the delivered rope's two handles and pins 3 and 4.
    const std::vector<std::pair<int, int>> at = windowPoints({{0, 0, 0},
                                                              {-1.2f, -6.0f, -0.2f},
                                                              {1.2f, -6.0f, -0.2f},
                                                              {pins[3].first, pins[3].second, 0},
                                                              {pins[4].first, pins[4].second, 0}});
    auto drag = [&](std::pair<int, int> from, std::pair<int, int> to) {
        // A finger's pace: each step lands in frames of its own.
        auto at = [&](std::pair<int, int> p) {
            return " mousemove --window " + window + " " + std::to_string(p.first) + " " +
                   std::to_string(p.second) + " sleep 0.3";
        };
        std::string cmd = displayEnv + " xdotool" + at(from) + " mousedown 1 sleep 0.3";
        std::pair<int, int> mid{(from.first + to.first) / 2, (from.second + to.second) / 2};
        cmd += at(mid) + at(to) + at(to) + " mouseup 1 sleep 0.3";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    };
    auto prefs = [&] {
        return output(exe + " prefs --data-dir " + data.string() + " 2>/dev/null");
    };
    // The game has run for a second once its first flush shows the per-step saves: by then the
    // owed rope has risen to its waiting place.
    deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline && prefs().find("\"LoadedRopeCount\"") == std::string::npos) {
    }
    // The game's own window, found now that it shows (a first match may be a passing one).
    std::string shown = output(
        displayEnv + " xdotool search --onlyvisible --name Pinbounce 2>/dev/null | tail -n 1");
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' ')) shown.pop_back();
    if (!shown.empty()) window = shown;
    // The first tap only starts the level: it takes the tap-to-play overlay away.
    {
        auto [x, y] = at[0];
        std::string tap = displayEnv + " xdotool mousemove --window " + window + " " +
                          std::to_string(x) + " " + std::to_string(y) +
                          " sleep 0.3 click 1 sleep 0.3";
        ASSERT_EQ(std::system(tap.c_str()), 0);
    }
    drag(at[1], at[3]);
    drag(at[2], at[4]);
    bool saved = false;
    deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline && !saved) {
        std::string p = prefs();
        saved = p.find("\"Rope1\"") != std::string::npos &&
                p.find("\"Rope1Handle1\"") != std::string::npos &&
                p.find("\"Rope1Handle2\"") != std::string::npos;
    }
    gameStopped.stopNow();
    displayStopped.stopNow();
    std::string p = prefs();
    fs::remove_all(data);
    EXPECT_TRUE(saved) << p;
    EXPECT_NE(p.find("{\"key\":\"Rope1Handle1\",\"type\":\"int\",\"value\":3}"), std::string::npos)
        << p;
    EXPECT_NE(p.find("{\"key\":\"Rope1Handle2\",\"type\":\"int\",\"value\":4}"), std::string::npos)
        << p;
}

}  // namespace
