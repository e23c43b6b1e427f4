// The soak's player and report in the real executable: a few game minutes of play through
// several levels, every line of the report, and the check's verdict.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "../support/RunPinbounce.h"
#include "../support/TempDir.h"

namespace {

using pbtest::json;

TEST(Soak, AutoplayPlaysLevelsAndTheReportPassesTheCheck) {
    pbtest::TempDir dir;
    ASSERT_EQ(pbtest::runPinbounce(
                  {"prefs", "set", "Tutorial", "int", "1", "--data-dir", dir.str()}, dir.str())
                  .exitCode,
              0);
    dir.file("remote-config.json",
             R"({"UseNewRewards": true, "EconomyOptions": {"basePrice": [1000]}})");

    // A seed whose games reach the fourth level (the first layout again) well within the time.
    const pbtest::Outcome run =
        pbtest::runPinbounce({"--headless", "--autoplay", "--soak-report", "--seed", "2",
                              "--seconds", "240", "--data-dir", dir.str()},
                             dir.str());
    EXPECT_EQ(run.exitCode, 0) << run.err;

    int starts = 0, minutes = 0;
    std::string verdict, played;
    for (const std::string& line : pbtest::linesOf(run.err)) {
        if (line.starts_with("pinbounce: soak start")) ++starts;
        if (line.starts_with("pinbounce: soak minute=")) ++minutes;
        if (line.starts_with("pinbounce: soak check")) verdict = line;
        if (line.starts_with("pinbounce: autoplay:")) played = line;
    }
    EXPECT_EQ(minutes, 4) << run.err;
    EXPECT_GE(starts, 4) << run.err;
    EXPECT_EQ(verdict.rfind("pinbounce: soak check passed", 0), 0u) << verdict;

    // Levels won by the stage bar, not by the key C, and offers of several kinds claimed.
    std::smatch won;
    ASSERT_TRUE(std::regex_search(played, won, std::regex(R"((\d+) levels won \((\d+) with)")))
        << played;
    EXPECT_GE(std::stoi(won[1]), 3) << played;
    EXPECT_EQ(std::stoi(won[2]), 0) << played;
    std::set<std::string> claimed;
    for (const std::string& line : pbtest::linesOf(
             pbtest::runPinbounce({"events", "--data-dir", dir.str()}, dir.str()).out)) {
        const std::string event = json::parse(line)["event"];
        if (event.find("claimed") != std::string::npos) claimed.insert(event);
    }
    EXPECT_GE(claimed.size(), 5u) << json(claimed).dump();
}

}  // namespace
