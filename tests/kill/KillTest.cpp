// The crash test's table form: the real pinbounce plays the scripted session of
// tests/kill/session/ and is killed with SIGKILL at each moment of moments.txt; after each kill
// it restarts on the same folder. Each moment checks that the store is a state the game wrote
// and whole, that the kill lost at most a second of progress, that the restart boots from that
// state and that the session goes on from it to its end (CrashSession.cpp).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>

#include "CrashSession.h"

namespace {

using killtest::CrashSession;
using killtest::json;
using killtest::Moment;

std::string workFolder(const std::string& name) {
    std::string safe = name;
    for (char& c : safe)
        if (c == '/') c = '_';
    return (std::filesystem::temp_directory_path() /
            ("pinbounce_kill_" + safe + "_" + std::to_string(::getpid())))
        .string();
}

class KilledSession : public testing::TestWithParam<Moment> {
protected:
    static void SetUpTestSuite() {
        session_ =
            std::make_unique<CrashSession>(KILL_SESSION_DIR, workFolder("session"), PINBOUNCE_EXE);
        ready_ = session_->prepare(error_);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        std::filesystem::remove_all(workFolder("session"), ec);
        session_.reset();
    }

    static std::unique_ptr<CrashSession> session_;
    static bool ready_;
    static std::string error_;
};

std::unique_ptr<CrashSession> KilledSession::session_;
bool KilledSession::ready_ = false;
std::string KilledSession::error_;

TEST_P(KilledSession, RestartsFromAWholeStateTheGameWrote) {
    ASSERT_TRUE(ready_) << error_;
    const killtest::Outcome outcome = session_->play(GetParam());
    for (const std::string& failure : outcome.failures) ADD_FAILURE() << failure;
    EXPECT_LE(outcome.lostSeconds, CrashSession::kMostLost);
}

// The same table played on one folder: each restart goes on from where the saved game stands
// and the next moment kills that run.
TEST_F(KilledSession, OneFolderKilledAtMomentAfterMoment) {
    ASSERT_TRUE(ready_) << error_;
    int kills = 0;
    for (const killtest::Outcome& outcome :
         session_->chain(CrashSession::table(KILL_SESSION_DIR))) {
        SCOPED_TRACE(outcome.moment);
        if (!outcome.skipped.empty()) continue;
        if (outcome.moment != "TheEnd") ++kills;
        for (const std::string& failure : outcome.failures) ADD_FAILURE() << failure;
        EXPECT_LE(outcome.lostSeconds, CrashSession::kMostLost);
    }
    EXPECT_GE(kills, 30);
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledSession,
                         testing::ValuesIn(CrashSession::table(KILL_SESSION_DIR)),
                         [](const testing::TestParamInfo<Moment>& info) {
                             return info.param.name;
                         });

// The table holds the moments the session is known for: one in the frame of every scripted
// purchase, frames on both sides of each wipe and kills between the statements of each wipe's
// flush, and at least thirty in all.
TEST(KillTable, CoversEveryPurchaseAndBothSidesOfEveryWipe) {
    const auto moments = CrashSession::table(KILL_SESSION_DIR);
    EXPECT_GE(moments.size(), 30u);
    const auto has = [&](int leg, const std::string& when) {
        for (const Moment& m : moments)
            if (m.leg == leg &&
                (m.when == when || (when == "wipeflush" && m.when.starts_with("wipeflush:"))))
                return true;
        return false;
    };
    for (int leg : {1, 2}) {
        SCOPED_TRACE("leg " + std::to_string(leg));
        for (const char* when : {"wipe:-1", "wipe:0", "wipe:1", "wipeflush"})
            EXPECT_TRUE(has(leg, when)) << when;
        std::ifstream script(std::string(KILL_SESSION_DIR) + "/leg" + std::to_string(leg) +
                             ".jsonl");
        for (std::string line; std::getline(script, line);) {
            const json j = json::parse(line, nullptr, false);
            if (!j.is_object() || j.value("action", "") != "click") continue;
            const std::string button = j.value("button", "");
            if (button != "NewBallButton" && button != "MergeBallButton" &&
                button != "NewRopeButton")
                continue;
            std::ostringstream when;
            when << "click:" << std::fixed << std::setprecision(1) << j.value("t", 0.0);
            EXPECT_TRUE(has(leg, when.str())) << "no kill in the frame of " << line;
        }
    }
}

// The testing aids: the kill lands where it is asked for, and a moment that cannot be read
// kills nothing and says so once.
struct AidCase {
    const char* name;
    const char* killAt;
    bool killed;
    double lastFlushBefore;  // the flush log's last game time is below this
};

class KillSwitchAid : public testing::TestWithParam<AidCase> {};

TEST_P(KillSwitchAid, KillsWhereAskedOrNowhere) {
    const AidCase& tested = GetParam();
    const std::string dir = workFolder(std::string("aid_") + tested.name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string log = dir + "/flushes.jsonl";
    const killtest::Run run = killtest::runProcess(
        PINBOUNCE_EXE,
        {"--headless", "--seconds", "3", "--data-dir", dir + "/data", "--script",
         std::string(KILL_SESSION_DIR) + "/leg1.jsonl"},
        {std::string("PINBOUNCE_KILL_AT=") + tested.killAt, "PINBOUNCE_FLUSH_LOG=" + log});
    EXPECT_EQ(run.signal != 0, tested.killed) << run.err;
    if (tested.killed) {
        EXPECT_EQ(run.signal, SIGKILL);
    } else {
        EXPECT_TRUE(run.exited && run.code == 0) << run.err;
    }
    double last = -1;
    int warnings = 0;
    std::ifstream lines(log);
    for (std::string line; std::getline(lines, line);)
        last = json::parse(line, nullptr, false).value("time", -1.0);
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);)
        warnings += line.find("PINBOUNCE_KILL_AT") != std::string::npos;
    EXPECT_LT(last, tested.lastFlushBefore);
    EXPECT_GE(last, 0) << "nothing was flushed";
    EXPECT_EQ(warnings, tested.killed ? 0 : 1) << run.err;
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Aids, KillSwitchAid,
    testing::Values(AidCase{"AtAFrame", "time:2.5", true, 2.5},
                    // The second flush (at 1 s) dies before its commit: the log has only the
                    // first, from the scene load at the start.
                    AidCase{"InsideAFlush", "flush:2:3", true, 0.5},
                    AidCase{"NotAMoment", "at noon", false, 99},
                    AidCase{"AFlushWithoutAStatement", "flush:2", false, 99}),
    [](const testing::TestParamInfo<AidCase>& info) { return std::string(info.param.name); });

// The wholeness checks catch the states a torn write would leave: a table of them, each from a
// whole state with one part of a change missing.
struct Torn {
    const char* name;
    json values;
};

class TornState : public testing::TestWithParam<Torn> {};

const json kWholeLevel1 = {{"SceneSaved", 1},   {"Money", 486},       {"totalMoneySTR", "1"},
                           {"NewBallLevel", 2}, {"Lvl1BallCount", 2}, {"LoadedRopeCount", 1},
                           {"Rope0", 1},        {"Tutorial", 1}};
const json kWholeWipe = {{"SceneSaved", 2},    {"Money", 2000},
                         {"Lvl2BallCount", 1}, {"Lvl1BallCount", 0},
                         {"Tutorial", 1},      {"key_versionCorvid", "1"},
                         {"SettingsMusic", 1}, {"SettingsLanguage", "en"}};

json with(json values, const char* key, json value) {
    if (value.is_null())
        values.erase(key);
    else
        values[key] = value;
    return values;
}

TEST(WholeState, AcceptsAPurchaseAndAWipe) {
    EXPECT_EQ(CrashSession::wholeness(kWholeLevel1), std::vector<std::string>{});
    EXPECT_EQ(CrashSession::wholeness(kWholeWipe), std::vector<std::string>{});
}

TEST_P(TornState, IsRefused) {
    EXPECT_FALSE(CrashSession::wholeness(GetParam().values).empty()) << GetParam().values.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Torn, TornState,
    testing::Values(Torn{"BallBoughtUnpaid", with(kWholeLevel1, "Money", 501)},
                    Torn{"BallPaidNotCounted", with(kWholeLevel1, "NewBallLevel", nullptr)},
                    Torn{"BallPaidNotMade", with(kWholeLevel1, "Lvl1BallCount", 1)},
                    Torn{"MergeTookBallsGaveNone",
                         with(with(kWholeLevel1, "MergeBallLevel", 2), "Lvl1BallCount", 0)},
                    Torn{"RopeCountedNotSaved", with(kWholeLevel1, "LoadedRopeCount", 2)},
                    Torn{"WipeWithoutMoney", with(kWholeWipe, "Money", nullptr)},
                    Torn{"WipeWithoutItsBall", with(kWholeWipe, "Lvl2BallCount", nullptr)},
                    Torn{"WipeKeepingTheOldBalls", with(kWholeWipe, "Lvl1BallCount", 3)},
                    Torn{"WipeWithTheOldCounters", with(kWholeWipe, "NewBallLevel", 5)}),
    [](const testing::TestParamInfo<Torn>& info) { return std::string(info.param.name); });

}  // namespace
