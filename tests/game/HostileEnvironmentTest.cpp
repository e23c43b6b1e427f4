// The built pinbounce executable (PINBOUNCE_EXE) in a hostile environment: a data folder it
// cannot write, a disk with no room left, a store file that is not a database, a font file
// that is missing or broken, no system font at all, settings the game did not write, and a
// resource folder without layouts.
// The full disk is a tmpfs of 512 KiB filled to the last byte, mounted for the case in a mount
// namespace of its own (it takes root; elsewhere the case skips and says so). Each case starts
// on a saved game (level 3, 1234 money, two balls, the tutorial done) and must say what is
// wrong in one clear log line, never write a fresh game over the saved one, and play on to the
// run's summary. The font cases ask for a picture, so that texts are drawn.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/RunPinbounce.h"
#include "../support/SmallDisk.h"
#include "../support/TempDir.h"
#include "pb/prefs/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pbtest::linesOf;
using pbtest::Outcome;
using pbtest::TempDir;

size_t linesContaining(const std::string& text, std::string_view part) {
    size_t n = 0;
    for (const std::string& line : linesOf(text))
        if (line.find(part) != std::string::npos) ++n;
    return n;
}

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

// The saved game every case starts on.
void saveAGame(const std::string& data) {
    fs::create_directories(data);
    pb::PreferenceStore store((fs::path(data) / "prefs.db").string());
    store.setInt("Tutorial", 1);
    store.setInt("SceneSaved", 3);
    store.setInt("Money", 1234);
    store.setInt("Lvl1BallCount", 2);
    EXPECT_TRUE(store.flush());
}

// The saved game is the one saved, or that game played on: never a fresh one.
void expectTheSavedGame(const std::string& data) {
    pb::PreferenceStore saved((fs::path(data) / "prefs.db").string(),
                              pb::PreferenceStore::Access::ReadOnly);
    EXPECT_EQ(saved.getInt("Tutorial", -1), 1);
    EXPECT_EQ(saved.getInt("SceneSaved", -1), 3);
    EXPECT_GE(saved.getInt("Money", -1), 1234);
    EXPECT_EQ(saved.getInt("Lvl1BallCount", -1), 2);
}

struct Run {
    const TempDir& dir;
    std::string data;               // the data folder
    std::vector<std::string> args;  // more of the command line
    std::vector<std::string> env;   // more of the environment
    bool boundByPermissions = false;
};

// What the saved game must look like afterwards.
enum class Saved {
    Untouched,   // every file that was in the data folder holds the same bytes
    PlayedOn,    // the saved game's values, or that game played on
    MovedAside,  // an unreadable store is kept aside as it was; the game starts afresh
};

struct Environment {
    const char* name;
    // Makes the environment around the saved game in `run.data`.
    std::function<void(Run&)> prepare;
    const char* logged;  // a part of the one line that says what is wrong
    Saved saved;
    // The data folder is on a small disk of its own (a tmpfs, which takes root to mount).
    bool onSmallDisk = false;
};

const Environment kCases[] = {
    {"ReadOnlyDataFolder",
     [](Run& run) {
         for (const auto& entry : fs::directory_iterator(run.data))
             ::chmod(entry.path().c_str(), 0444);
         ::chmod(run.data.c_str(), 0555);
         run.boundByPermissions = true;
     },
     "preferences: cannot write", Saved::Untouched},
    {"FullDisk", [](Run& run) { pbtest::fillDisk(fs::path(run.data).parent_path().string()); },
     "preferences: cannot write", Saved::Untouched, true},
    {"StoreIsNotADatabase",
     [](Run& run) {
         std::string noise(4096, '\0');
         for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 37 + 11);
         fs::remove(fs::path(run.data) / "prefs.db");
         run.dir.file("data/prefs.db", noise);
     },
     "prefs.db", Saved::MovedAside},
    {"FontFileMissing",
     [](Run& run) {
         run.args = {"--font", run.dir / "missing.ttf", "--screenshot", run.dir / "shot.png"};
     },
     "is not there", Saved::PlayedOn},
    {"FontFileBroken",
     [](Run& run) {
         run.args = {"--font", run.dir.file("broken.ttf", "not a font"), "--screenshot",
                     run.dir / "shot.png"};
     },
     "cannot be opened", Saved::PlayedOn},
    {"NoSystemFont",
     [](Run& run) {
         const std::string config =
             run.dir.file("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
         run.env = {"FONTCONFIG_FILE=" + config};
         run.args = {"--screenshot", run.dir / "shot.png"};
     },
     "fontconfig offers no font", Saved::PlayedOn},
    {"SettingsOfOtherMakes",
     [](Run& run) {
         pb::PreferenceStore store((fs::path(run.data) / "prefs.db").string());
         for (const char* key : {"SettingsSound", "SettingsMusic", "SettingsVibration"})
             store.setString(key, "loud");
         store.setString("SettingsLanguage", "tlh");
         EXPECT_TRUE(store.flush());
     },
     "unknown language", Saved::PlayedOn},
    {"ResourceFolderEmpty",
     [](Run& run) {
         fs::create_directories(run.dir / "empty");
         run.args = {"--resources", run.dir / "empty"};
     },
     "the level has no board", Saved::PlayedOn},
    {"ResourceFolderWithoutLayouts",
     [](Run& run) {
         fs::create_directories(fs::path(run.dir / "res") / "LevelData");
         run.dir.file("res/readme.txt", "no layouts here");
         run.args = {"--resources", run.dir / "res"};
     },
     "the level has no board", Saved::PlayedOn},
};

void PrintTo(const Environment& c, std::ostream* os) {
    *os << c.name;
}

// Runs the case on the saved game in `data` and checks what every case must hold.
void playIn(const Environment& c, const TempDir& dir, const std::string& data) {
    saveAGame(data);
    Run run{dir, data, {}, {}};
    c.prepare(run);
    const auto before = folderContents(data);

    std::vector<std::string> args = {"--headless", "--seconds", "5", "--data-dir", data};
    args.insert(args.end(), run.args.begin(), run.args.end());
    const Outcome out = pbtest::runPinbounce(args, dir / "unused", run.boundByPermissions, run.env);
    if (out.exitCode == pbtest::kCannotBind) {
        GTEST_SKIP() << "file permissions cannot be made to bind";
    }
    ASSERT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(linesContaining(out.err, c.logged), 1u) << out.err;
    // Nothing else is said: what follows from it goes without saying.
    for (const std::string& line : linesOf(out.err)) {
        if (line.find(c.logged) == std::string::npos && !line.starts_with("pinbounce: picture"))
            ADD_FAILURE() << "another line: " << line.substr(0, 300);
    }
    const json summary = pbtest::lastLineJson(out.out);
    ASSERT_TRUE(summary.is_object()) << out.out;
    EXPECT_GE(summary["seconds"].get<double>(), 5.0);
    EXPECT_EQ(summary["level"], c.saved == Saved::MovedAside ? 1 : 3) << summary.dump();
    EXPECT_EQ(summary["balls"][0], c.saved == Saved::MovedAside ? 1 : 2) << summary.dump();

    switch (c.saved) {
        case Saved::Untouched: {
            const auto after = folderContents(data);
            for (const auto& [name, bytes] : before) {
                ASSERT_TRUE(after.count(name)) << name;
                EXPECT_EQ(after.at(name), bytes) << name << " was written over";
            }
            for (const auto& [name, bytes] : after)
                EXPECT_TRUE(before.count(name)) << name << " was left behind";
            break;
        }
        case Saved::PlayedOn:
            expectTheSavedGame(data);
            break;
        case Saved::MovedAside:
            // Nothing could be read: the unreadable file is kept aside, byte for byte.
            ASSERT_TRUE(fs::exists(data + "/prefs.db.corrupt"));
            EXPECT_EQ(folderContents(data)["prefs.db.corrupt"], before.at("prefs.db"));
            break;
    }
}

class HostileEnvironment : public testing::TestWithParam<Environment> {};

TEST_P(HostileEnvironment, SaysSoOnceKeepsTheSavedGameAndPlaysOn) {
    const Environment& c = GetParam();
    TempDir dir;
    if (!c.onSmallDisk) {
        playIn(c, dir, dir / "data");
        ::chmod((dir / "data").c_str(), 0755);
        return;
    }
    const std::string disk = dir / "disk";
    fs::create_directories(disk);
    const int status =
        pbtest::runOnSmallDisk(disk, 512 << 10, [&] { playIn(c, dir, disk + "/data"); });
    if (status == pbtest::kCannotMount)
        GTEST_SKIP() << "a small disk (tmpfs) cannot be mounted here: that takes root and a mount "
                        "namespace";
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileEnvironment, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Environment>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
