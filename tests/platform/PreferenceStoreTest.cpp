/*
 * Drives PreferenceStore in memory, on real files, on damaged files, in locked folders and with
 * failing writes, then checks what it returns, how many warnings it logs and which bytes it leaves
 * on disk. The usual path is to write through one store, let its scope end so that the destructor
 * flushes and closes, and open a second store on the same path to compare it through `contents`.
 * Order of declaration matters throughout: the temporary folder and the failing file layer have to
 * outlive the stores that use them, and a log capture has to start before the store whose warnings
 * it counts. The log sink and SQLite's default file layer are shared by the whole process, so the
 * helpers that change them put a default back when they end.
 */
#include "pb/prefs/PreferenceStore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "../support/Unprivileged.h"
#include "pb/core/Log.h"

namespace pb {
namespace {

namespace fs = std::filesystem;
using Stored = std::variant<int32_t, std::string>;

// A folder of its own for each test, removed with everything in it afterwards.
class TempFolder {
public:
    // mkdtemp writes the folder's real name over the X characters in place, so it gets the
    // string's own writable buffer. The check is an EXPECT because a fatal gtest assertion cannot
    // be used in a constructor. If creation fails, `path_` keeps the unfilled pattern, so the
    // member never stays empty.
    TempFolder() {
        std::string pattern = (fs::path(testing::TempDir()) / "pbprefs-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr) << std::strerror(errno);
        path_ = made ? made : pattern;
    }
    // Some tests take write permission away from folders, and entries cannot be removed from such
    // a folder. Access is given back first, and only then is the tree removed. Each subfolder gets
    // its permissions in the loop body, before the iterator steps on and descends into it.
    ~TempFolder() {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(path_, ec)) {
            if (entry.is_directory(ec)) fs::permissions(entry.path(), fs::perms::owner_all, ec);
        }
        // The loop visits only what is inside, so the top folder needs its own call. A test may
        // leave it at 0555, which is enough to list it but not to delete anything from it.
        fs::permissions(path_, fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Only joins the names. A name such as "saves/prefs.db" is returned without creating "saves",
    // which lets a test check whether the store creates the folder.
    std::string operator/(std::string_view name) const { return (fs::path(path_) / name).string(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Collects the log lines of a test and keeps them off the test output.
class LogCapture {
public:
    // The old level is saved in the initialiser list, before the body changes it. The sink holds
    // `this`, which is why the object can be neither copied nor moved.
    LogCapture() : previousLevel_(log::level()) {
        log::setLevel(log::Level::Debug);
        log::setSink([this](log::Level level, std::string_view line) {
            // The level is lowered to Debug, so finer lines also arrive here. They are dropped,
            // and only Warn and above are kept, so a test that expects one line is not upset by
            // informational ones.
            if (level >= log::Level::Warn) warnings_.emplace_back(line);
        });
    }
    // The sink goes first, since it points at `warnings_`, which is about to be destroyed. An
    // empty sink is set rather than an earlier one, so captures have to follow one another: the
    // end of a nested capture would leave the outer one collecting nothing.
    ~LogCapture() {
        log::setSink({});
        log::setLevel(previousLevel_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& warnings() const { return warnings_; }
    std::string all() const {
        std::string out;
        for (const auto& line : warnings_) out += line + "\n";
        return out;
    }

private:
    log::Level previousLevel_;
    std::vector<std::string> warnings_;
};

// A file that cannot be opened yields an empty string rather than a failure. Tests that depend on
// the bytes being there therefore check for emptiness or compare with a known value.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The ASSERT returns from this helper only, so the calling test records
// the failure but carries on with its next line.
void writeBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// A linear congruential generator on 32 bits that wraps on overflow. It emits the top byte of each
// state, because the low bits of such a generator repeat quickly. With seed 1 the first state is
// 1664525 + 1013904223 = 1015568748, whose top byte is 60. Equal arguments give equal bytes, so
// tests call it again to get the expected content instead of keeping a copy.
std::string noise(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    for (char& c : out) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

// Runs SQL on a file with a connection of the test's own, to lay out files by hand.
void runSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // The message belongs to SQLite, so it is copied before it is freed. The connection is closed
    // before the assertion below, because a failing ASSERT returns at once and would leave the
    // file open.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Rebuilds the store as a map through its public interface alone. The store has no call here that
// tells a value's type, so the type is found by probing, and the variant then keeps the number 5
// and the text "5" apart in comparisons.
std::map<std::string, Stored> contents(const PreferenceStore& store) {
    std::map<std::string, Stored> out;
    for (const std::string& key : store.keys()) {
        // A key holding text answers getInt with the default, and the other way round.
        const int32_t a = store.getInt(key, 1);
        const int32_t b = store.getInt(key, 2);
        // Two different defaults are needed. A stored 1 answers 1 and 1, so it counts as a number,
        // while a text answers 1 and 2. With a single read, a stored 1 could not be told from the
        // default.
        if (a == b) {
            out.emplace(key, a);
        } else {
            out.emplace(key, store.getString(key));
        }
    }
    return out;
}

// --- in memory, and the same behaviour when backed by a file -----------------------------

class PreferenceStoreBasics : public testing::TestWithParam<bool> {
protected:
    // Members are built in this order and destroyed in reverse. The folder must exist before the
    // store opens a file in it, and the store must have closed that file before the folder is
    // removed.
    TempFolder folder_;
    std::unique_ptr<PreferenceStore> owned_ =
        GetParam() ? std::make_unique<PreferenceStore>(folder_ / "prefs.db")
                   : std::make_unique<PreferenceStore>();
    PreferenceStore& store_ = *owned_;
};

TEST_P(PreferenceStoreBasics, GetOfAnAbsentKeyReturnsTheDefaultAndCreatesNothing) {
    EXPECT_EQ(store_.getInt("Coins", 42), 42);
    EXPECT_EQ(store_.getInt("Coins"), 0);
    EXPECT_EQ(store_.getString("Player name", "Guest"), "Guest");
    EXPECT_EQ(store_.getString("Player name"), "");
    EXPECT_FALSE(store_.hasKey("Coins"));
    EXPECT_FALSE(store_.hasKey("Player name"));
    EXPECT_EQ(store_.size(), 0u);
    EXPECT_TRUE(store_.keys().empty());
    // A read that inserted its default would show up here as a change waiting to be written, even
    // if the key itself were hidden.
    EXPECT_FALSE(store_.hasPendingChanges());
}

TEST_P(PreferenceStoreBasics, GetOfTheOtherTypeReturnsTheDefault) {
    store_.setInt("Level", 7);
    store_.setString("Player name", "Ann");

    EXPECT_EQ(store_.getString("Level", "none"), "none");
    EXPECT_EQ(store_.getInt("Player name", -1), -1);
    // The reads of the wrong type leave both values as they were.
    EXPECT_EQ(store_.getInt("Level", -1), 7);
    EXPECT_EQ(store_.getString("Player name", "none"), "Ann");
    EXPECT_EQ(store_.size(), 2u);
}

TEST_P(PreferenceStoreBasics, SetReplacesDeleteRemovesDeleteAllEmpties) {
    store_.setInt("Coins", 1);
    store_.setInt("Coins", 2);
    EXPECT_EQ(store_.getInt("Coins"), 2);

    store_.setString("Coins", "many");  // a change of type replaces the value
    EXPECT_EQ(store_.getInt("Coins", -1), -1);
    EXPECT_EQ(store_.getString("Coins"), "many");
    store_.setInt("Coins", 3);
    EXPECT_EQ(store_.getInt("Coins"), 3);
    EXPECT_EQ(store_.getString("Coins", "none"), "none");

    store_.setInt("Sound", 1);
    store_.setString("Ball skin", "gold");
    // The keys are expected in sorted order, not in the order they were set: "Coins" was written
    // first but stands after "Ball skin". The vectors are compared element by element, so the
    // order is part of what is tested.
    EXPECT_EQ(store_.keys(), (std::vector<std::string>{"Ball skin", "Coins", "Sound"}));

    store_.deleteKey("Coins");
    // Deleting a key that does not exist has to pass quietly and leave the other keys alone.
    store_.deleteKey("Never set");
    EXPECT_FALSE(store_.hasKey("Coins"));
    EXPECT_EQ(store_.getInt("Coins", 9), 9);
    EXPECT_EQ(store_.keys(), (std::vector<std::string>{"Ball skin", "Sound"}));

    store_.deleteAll();
    EXPECT_EQ(store_.size(), 0u);
    EXPECT_TRUE(store_.keys().empty());
    EXPECT_FALSE(store_.hasKey("Sound"));

    // The store has to stay usable after being emptied. The value 0 equals getInt's own default,
    // so the key list, not the value, shows that it was stored.
    store_.setInt("Sound", 0);
    EXPECT_EQ(store_.keys(), (std::vector<std::string>{"Sound"}));
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, PreferenceStoreBasics, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& tested) {
                             // The parameter chooses the backing in the fixture: false builds the
                             // store without a path, true gives it a file. The names here become
                             // part of the test names, which gtest requires to be unique and free
                             // of spaces.
                             return tested.param ? "File" : "Memory";
                         });

// --- persistence --------------------------------------------------------------------------

struct Entry {
    std::string key;
    Stored value;
};

// The entries cover the edges of what can be stored: both ends of int32_t, an empty key, an empty
// text, text outside ASCII, and quotes and SQL fragments that have to arrive as data. "Digits"
// must come back as text and not as the number 12345. The long text of 20000 bytes is larger than
// SQLite's default page of 4096 bytes.
const std::vector<Entry>& roundTripEntries() {
    static const std::vector<Entry> entries = {
        {"Coins", 1250},
        {"Debt", -17},
        {"Zero", 0},
        {"Lowest", INT32_MIN},
        {"Highest", INT32_MAX},
        {"Level name", std::string("关卡 ")},
        {"Empty", std::string()},
        {"Gift 3 count", 3},
        {"", std::string("a key may be empty")},
        {"Player's \"best\"", std::string("O'Brien said \"hi\"")},
        {"x'); DROP TABLE prefs; --", std::string("'; DELETE FROM prefs; --")},
        {"semi;colon", 99},
        {"Digits", std::string("12345")},
        {"Long text", std::string(20000, 'q')},
    };
    return entries;
}

TEST(PreferenceStorePersistence, EveryValueSurvivesReopening) {
    TempFolder folder;
    const std::string path = folder / "saves/prefs.db";  // the folder is created too
    {
        PreferenceStore store(path);
        ASSERT_TRUE(store.persistent());
        for (const Entry& e : roundTripEntries()) {
            if (const auto* i = std::get_if<int32_t>(&e.value)) {
                store.setInt(e.key, *i);
            } else {
                store.setString(e.key, std::get<std::string>(e.value));
            }
        }
        ASSERT_TRUE(store.flush());
        // All the entries go out in one flush, so the setters themselves must not have written
        // anything on their own.
        EXPECT_EQ(store.flushCount(), 1u);
        EXPECT_FALSE(store.hasPendingChanges());
    }
    PreferenceStore reopened(path);
    ASSERT_TRUE(reopened.persistent());
    std::map<std::string, Stored> expected;
    for (const Entry& e : roundTripEntries()) expected.emplace(e.key, e.value);
    EXPECT_EQ(contents(reopened), expected);
    EXPECT_FALSE(reopened.hasPendingChanges());
}

TEST(PreferenceStorePersistence, LaterSessionsReplaceDeleteAndRetypeValues) {
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    {
        PreferenceStore store(path);
        store.setInt("Coins", 10);
        store.setInt("Level", 4);
        store.setString("Skin", "red");
        store.setInt("Volume", 80);
    }  // written by the destructor
    {
        // Each old key takes a different route in the second session. Coins gets a new number,
        // Level turns from number to text, Skin from text to number, and Volume is deleted.
        // "Tutorial done" is new. Together they show that a flush applies updates, changes of
        // type, deletions and insertions to rows that are already in the file.
        PreferenceStore store(path);
        EXPECT_EQ(store.getInt("Coins"), 10);
        store.setInt("Coins", 11);
        store.setString("Level", "four");
        store.setInt("Skin", 2);
        store.deleteKey("Volume");
        store.setInt("Tutorial done", 1);
        ASSERT_TRUE(store.flush());
    }
    PreferenceStore reopened(path);
    const std::map<std::string, Stored> expected = {
        {"Coins", 11}, {"Level", std::string("four")}, {"Skin", 2}, {"Tutorial done", 1}};
    EXPECT_EQ(contents(reopened), expected);
}

TEST(PreferenceStorePersistence, DeleteAllThenSetsLeavesExactlyThoseKeys) {
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    {
        PreferenceStore store(path);
        for (int i = 0; i < 30; ++i) store.setInt("Old " + std::to_string(i), i);
        store.setInt("Coins", 500);
        ASSERT_TRUE(store.flush());
    }
    {
        PreferenceStore store(path);
        // The changes in this session depend on their order. This key is set before the reset and
        // must vanish with it, Coins exists in the file and is set again after it, and "Dropped
        // again" is set and deleted after it. A flush that wrote the sets first and the reset last
        // would lose Coins and Name.
        store.setInt("Written before the reset", 1);
        store.deleteAll();
        store.setInt("Coins", 5);
        store.setString("Name", "Bo");
        store.setInt("Dropped again", 1);
        store.deleteKey("Dropped again");
        ASSERT_TRUE(store.flush());
        // The reset and the sets that follow go to the file in a single flush, so there is no
        // flush of its own that leaves an empty store behind.
        EXPECT_EQ(store.flushCount(), 1u);
    }
    PreferenceStore reopened(path);
    const std::map<std::string, Stored> expected = {{"Coins", 5}, {"Name", std::string("Bo")}};
    EXPECT_EQ(contents(reopened), expected);
}

// A store file is outside input: SQL that it carries (a trigger on the table, a view of its
// name) never runs on the game's connection, so the values written are the game's own.
TEST(PreferenceStorePersistence, SqlCarriedInTheFileNeverRuns) {
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    // The trigger leaves two traces if it runs: Money becomes 999, and the inserted key is
    // recorded in `seen`. Checking both shows a run even if a later write were to cover the
    // changed value.
    runSql(path,
           "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value);"
           "CREATE TABLE seen(what);"
           "INSERT INTO prefs VALUES('Money', 1);"
           "CREATE TRIGGER rewrite AFTER INSERT ON prefs BEGIN"
           " UPDATE prefs SET value = 999 WHERE key = 'Money'; INSERT INTO seen VALUES(new.key);"
           " END;");
    {
        PreferenceStore store(path);
        ASSERT_TRUE(store.persistent());
        EXPECT_EQ(store.getInt("Money", -1), 1);
        store.setInt("Money", 5);
        store.setInt("Coins", 7);
        store.flush();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Returns the first column of the first row, or -1 if there is no row or the query fails. None
    // of the expected values is -1, so a missing row cannot pass as a match. The connection is
    // read-only and only selects, so the check itself cannot set the trigger off.
    auto count = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sql;
        const int value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return value;
    };
    EXPECT_EQ(count("SELECT value FROM prefs WHERE key = 'Money'"), 5);
    EXPECT_EQ(count("SELECT value FROM prefs WHERE key = 'Coins'"), 7);
    EXPECT_EQ(count("SELECT count(*) FROM seen"), 0) << "the file's trigger ran";
    sqlite3_close(db);
}

TEST(PreferenceStorePersistence, ValuesOfOtherTypesInTheFileAreIgnoredWithOneLine) {
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    // The value column has no declared type, so SQLite keeps each value in the type it was given.
    // 5000000000 lies beyond the int32_t limit of 2147483647. Cut to 32 bits it would read as
    // 705032704, so the row has to be left out rather than truncated.
    runSql(path,
           "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value);"
           "INSERT INTO prefs VALUES('Real', 1.5), ('Blob', x'00ff'), ('Null', NULL),"
           " ('Too big', 5000000000), ('Too small', -5000000000),"
           " ('Coins', 7), ('Name', 'Ann');");
    LogCapture logs;
    PreferenceStore store(path);
    EXPECT_TRUE(store.persistent());
    // Five rows are unusable, but they share one warning, so a file full of such rows does not
    // flood the log.
    EXPECT_EQ(logs.warnings().size(), 1u) << logs.all();
    const std::map<std::string, Stored> expected = {{"Coins", 7}, {"Name", std::string("Ann")}};
    EXPECT_EQ(contents(store), expected);
    EXPECT_EQ(store.getInt("Too big", -1), -1);
    // Leaving rows out while loading is not a change by the game, so nothing waits to be written
    // back.
    EXPECT_FALSE(store.hasPendingChanges());
}

// --- a process killed at any moment ---------------------------------------------------------

constexpr int kCrashKeys = 20;

std::string crashKey(int i) {
    return "k" + std::to_string(i);
}

// Runs in the forked child until it is killed: each generation rewrites every key (every
// seventh after a delete-all), flushes, and then reports the generation on `progressFd`.
// Ends only through _exit, with a code saying what went wrong.
[[noreturn]] void runWriter(const std::string& path, int progressFd) {
    // Asks the Linux kernel to kill this process when its parent dies. Without it, a test run that
    // crashed would leave this endless loop writing on.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    PreferenceStore store(path);
    if (!store.persistent()) _exit(2);
    // Continues from the generation found in the file, so numbers keep rising from one round to
    // the next. An empty store starts at 0, and the size check below lets it through. In a store
    // with content, a key of another generation means that a flush was only partly kept, which
    // ends the child with code 3.
    int32_t generation = store.getInt(crashKey(0), 0);
    for (int i = 0; i < kCrashKeys; ++i) {
        if (store.getInt(crashKey(i), -1) != generation && store.size() != 0) _exit(3);
    }
    for (;;) {
        ++generation;
        // A reset followed by a full rewrite is the hardest flush to keep whole. If the two were
        // not committed together, a kill between them would leave an empty or partly filled store.
        if (generation % 7 == 0) store.deleteAll();
        for (int i = 0; i < kCrashKeys; ++i) store.setInt(crashKey(i), generation);
        store.setString("note", "generation " + std::to_string(generation));
        // The report comes after the flush has succeeded, and this order is what the parent relies
        // on: any number found in the pipe stands for data that was already committed. Leaving
        // through _exit skips destructors, so the store gets no last chance to write.
        if (!store.flush()) _exit(4);
        if (write(progressFd, &generation, sizeof generation) != sizeof generation) _exit(5);
    }
}

class ChildProcess {
public:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    // Reaps the child on every way out of a test, including an early return from a failed ASSERT,
    // so neither a running writer nor a zombie stays behind.
    ~ChildProcess() { killAndWait(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Returns the wait status.
    int killAndWait() {
        int status = 0;
        // The guard matters because kill gives special meaning to other values: -1 addresses every
        // process the caller may signal, and 0 its whole group. Setting `pid_` to -1 after the
        // wait also keeps a second call from reaching an unrelated process that was given the same
        // number.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        return status;
    }
    // Waits without sending a signal, so the status shows how the child ended by itself, with its
    // exit code. It is meant for the moment when the pipe has closed; called on a running writer,
    // it would block.
    int waitExited() {
        int status = 0;
        if (pid_ > 0) waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_;
};

// Reads whole generation numbers from the pipe; returns false at end of input or on error.
bool readProgress(int fd, std::string& pending, int32_t& last, int& count) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A result of 0 means that every write end is closed, and it stops the caller. An interrupted
    // read returns true without adding anything, so the caller simply tries again.
    if (n <= 0) return n < 0 && errno == EINTR;
    pending.append(buffer, static_cast<size_t>(n));
    size_t used = 0;
    // A read may end in the middle of a number. With 10 bytes, two numbers are taken and the
    // remaining 2 bytes stay in `pending` for the next call. Each number overwrites `last`, which
    // therefore ends up as the newest, while `count` adds up over all the calls.
    for (; pending.size() - used >= sizeof(int32_t); used += sizeof(int32_t)) {
        std::memcpy(&last, pending.data() + used, sizeof(int32_t));
        ++count;
    }
    pending.erase(0, used);
    return true;
}

TEST(PreferenceStoreCrash, KilledWriterLeavesTheLastFlushedGeneration) {
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    // Each round lets the writer flush a different number of times before the kill.
    const int flushesBeforeKill[] = {50, 83, 137, 61, 97, 173, 55, 119};
    int32_t previousGeneration = 0;
    for (int target : flushesBeforeKill) {
        SCOPED_TRACE("kill after " + std::to_string(target) + " flushes");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child never returns from this branch. If it did, it would run the rest of the test
        // as a second process and remove the shared folder through its copy of TempFolder.
        if (pid == 0) {
            close(fds[0]);
            runWriter(path, fds[1]);
        }
        // The parent has to give up its copy of the write end. While it stayed open, reads would
        // never report the end of input, and the loop that drains the pipe after the kill would
        // block for ever.
        close(fds[1]);
        ChildProcess child(pid);

        std::string pending;
        int32_t last = -1;
        int count = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool open = true;
        while (count < target && open) {
            // The remaining time is worked out anew on every pass, so the 20 seconds hold for the
            // whole round, however many reads it takes. If poll times out or is interrupted,
            // nothing is read and the next pass checks the deadline again.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            ASSERT_GT(left.count(), 0) << "the writer reported only " << count << " flushes";
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) > 0) {
                open = readProgress(fds[0], pending, last, count);
            }
        }
        // The writer loops until it is killed, so a closed pipe means that it stopped with one of
        // its own exit codes. Reading the status here puts that code into the failure message.
        if (!open) {
            const int status = child.waitExited();
            close(fds[0]);
            FAIL() << "the writer ended by itself, status " << status;
        }
        child.killAndWait();
        // Generations reported between the last read and the kill were flushed as well.
        while (readProgress(fds[0], pending, last, count)) {
        }
        close(fds[0]);
        // Shows that this round made progress on top of the last one. The child started from the
        // generation left in the file, so its first report is already higher.
        ASSERT_GT(last, previousGeneration);

        LogCapture logs;
        // Opened only after the child has been reaped, and closed at the end of the round, before
        // the next fork. SQLite connections must not be carried across a fork. The absence of
        // warnings shows that a kill is recovered from as a normal event and not treated as
        // damage.
        PreferenceStore reopened(path);
        ASSERT_TRUE(reopened.persistent());
        EXPECT_TRUE(logs.warnings().empty()) << logs.all();
        ASSERT_EQ(reopened.size(), static_cast<size_t>(kCrashKeys + 1));
        const int32_t generation = reopened.getInt(crashKey(0), -1);
        // Reported means flushed; the one after it may have committed before the report.
        EXPECT_GE(generation, last);
        // If the last report was 50, the file may hold 50 or 51, since the kill can fall between
        // the commit of 51 and its report. It cannot hold 52, because the writer reports 51 before
        // it starts on the next one.
        EXPECT_LE(generation, last + 1);
        // Every key and the note have to agree on one generation. A mix would mean that part of a
        // flush reached the file without the rest.
        for (int i = 0; i < kCrashKeys; ++i) {
            EXPECT_EQ(reopened.getInt(crashKey(i), -1), generation) << crashKey(i);
        }
        EXPECT_EQ(reopened.getString("note"), "generation " + std::to_string(generation));
        previousGeneration = generation;
    }
}

// --- files that are not a readable store --------------------------------------------------

struct UnreadableCase {
    const char* name;
    // Writes the unreadable file at the given path. It runs inside the test, because the folder is
    // created anew for each case.
    std::function<void(const std::string& path)> make;
};

// Failure messages name a case by its name.
void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << c.name;
}

class PreferenceStoreUnreadableFile : public testing::TestWithParam<UnreadableCase> {};

TEST_P(PreferenceStoreUnreadableFile, IsMovedAsideIntactAndAFreshFileIsStarted) {
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    const std::string aside = path + ".corrupt";
    GetParam().make(path);
    const std::string original = readBytes(path);
    // SQLite takes a file of zero length for a valid empty database, so a case that failed to
    // write its bytes would otherwise test something quite different.
    ASSERT_FALSE(original.empty());
    {
        LogCapture logs;
        PreferenceStore store(path);
        // This has to be an ASSERT, since the next line takes the first element. The one warning
        // must name both the original path and the new place, so that a player's data can be found
        // again.
        ASSERT_EQ(logs.warnings().size(), 1u) << logs.all();
        const std::string& line = logs.warnings()[0];
        EXPECT_NE(line.find(path), std::string::npos) << line;
        EXPECT_NE(line.find(aside), std::string::npos) << line;
        EXPECT_TRUE(store.persistent());
        EXPECT_EQ(store.size(), 0u);
        store.setInt("Coins", 12);
        store.setString("Name", "关卡");
        EXPECT_TRUE(store.flush());
    }
    EXPECT_EQ(readBytes(aside), original);
    LogCapture logs;
    PreferenceStore reopened(path);
    EXPECT_TRUE(logs.warnings().empty()) << logs.all();
    const std::map<std::string, Stored> expected = {{"Coins", 12}, {"Name", std::string("关卡")}};
    EXPECT_EQ(contents(reopened), expected);
    // The second opening found a readable file. Had it moved that one away too, the next free name
    // would have appeared here.
    EXPECT_FALSE(fs::exists(aside + ".1"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferenceStoreUnreadableFile,
    testing::Values(
        UnreadableCase{"Noise", [](const std::string& p) { writeBytes(p, noise(8192, 1)); }},
        UnreadableCase{"ShortText",
                       [](const std::string& p) { writeBytes(p, "coins=5\nlevel=3\n"); }},
        UnreadableCase{"DatabaseHeaderThenNoise",
                       [](const std::string& p) {
                           // The explicit length of 16 takes in the zero byte after the 15 visible
                           // characters, which belongs to SQLite's file signature. With the 4080
                           // bytes of noise this makes 4096, one page of the default size. The
                           // file passes the first look at its signature and fails only when its
                           // content is used.
                           writeBytes(p, std::string("SQLite format 3", 16) + noise(4080, 2));
                       }},
        UnreadableCase{"DatabaseOfAnUnknownSchemaFormat",
                       [](const std::string& p) {
                           runSql(p,
                                  "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value); "
                                  "INSERT INTO prefs VALUES('Coins', 3);");
                           // The header's schema format number (4 bytes at 44), out of range.
                           std::string bytes = readBytes(p);
                           // The database is valid apart from these 4 bytes. SQLite knows schema
                           // formats up to 4, and this number is far above that. The length is
                           // passed to the string because the bytes contain a zero, which would
                           // otherwise end it early.
                           bytes.replace(44, 4, std::string("\x08\x00\xb0\x60", 4));
                           writeBytes(p, bytes);
                       }},
        UnreadableCase{"DatabaseClaimingARecordBeyondMemory",
                       [](const std::string& p) {
                           // Found by fuzzing: its schema's record claims more than SQLite
                           // could hold, and SQLite says it is out of memory.
                           const char bytes[] =
                               "\x53\x51\x4c\x69\x74\x65\x20\x66\x6f\x72\x6d\x61\x74\x20\x33\x00"
                               "\x02\x00\x01\x01\x00\x40\x20\x20"
                               "\x00\xff\xff\x02\x00\xff\xff\x07\x00\x00\x00\x00\x00\x00\x00\x04"
                               "\xe8\x00\x00\x01\x00\x00\x00\x04"
                               "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x01\x00\x9a"
                               "\x89\x06\x2e\xff\x7f\x00\x00\x00"
                               "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                               "\x00\x00\x00\x00\x00\x00\x00\x02"
                               "\x00\x2e\x63\x01\x0d\x01\xf8\x00\x02\x01\x64\x6c\x65\x31\x02\x6c"
                               "\x10\x1f\x0a\x00\xff\xff\xff\xff"
                               "\x62\x6c\x65\x70\x72\x65\x66\x73\x70\x72\x65\x02\x43\x52\x28\x02"
                               "\x6c\x65\x32\x10\x1b\x03\x25\x01"
                               "\x52\x6f\x70\x65\x30\xff\xff\xff\xff\x6e\x64\x6c\x65\x31\x02\x4c"
                               "\x73\x70\x72\x65\x02\x43\x52\x28"
                               "\xff\xff\xff\xff\xff\xff\x0a\x00\xff\xff\xff\xff\x62\x6c\x65\x70"
                               "\x72\x65\x02\x43\x52\x28\x02\xff"
                               "\xff\xff\xff\x0a\x00\xff\xff\xff\xff\x62\x6c\x65\x52\x28\x02\x62"
                               "\x6c\x65\x70\x72\x65\x02\x43\x52"
                               "\x28\x02\xff\xff\xff\xff\x0a\x00\xff\xff\xff\xff\x62\x6c\x65\x52"
                               "\x28\x02\x72\x65\x02\x43\x52\x28"
                               "\x02\xff\xff\xff\xff\x0a\x00\xff\xff\xff\xff\x62\x6c\x65\x52\x28"
                               "\x02\x73\x71\x6c\x69\x74\x65\x5f"
                               "\x6d\x61\x73\x74\x65\x72\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
                               "\xff\xff\x0a\x00\xff\xff\xff\xff"
                               "\x62\x6c\x65\x70\x72\x65\x02\x43\x52\x28\x02\xff\xff\xff\xff\x0a"
                               "\x00\xff\xff\xff\xff\x62\x6c\x52"
                               "\x28\x02";
                           // The size comes from the array, less the zero that ends the literal.
                           // Measuring it as a C string would stop at the first zero byte inside
                           // the data.
                           writeBytes(p, std::string(bytes, sizeof bytes - 1));
                       }},
        UnreadableCase{"DatabaseOfAnotherProgram",
                       [](const std::string& p) {
                           // A perfectly sound database, but without a preference table. It has to
                           // be set aside like a damaged one, rather than have a table added to
                           // it.
                           runSql(p,
                                  "CREATE TABLE scores(name, points); "
                                  "INSERT INTO scores VALUES('ann', 3);");
                       }},
        UnreadableCase{"PreferenceTableOfAnotherLayout",
                       [](const std::string& p) {
                           runSql(p,
                                  "CREATE TABLE prefs(name TEXT, amount INTEGER); "
                                  "INSERT INTO prefs VALUES('Coins', 3);");
                       }},
        UnreadableCase{"KeyThatIsNotThePrimaryKey",
                       [](const std::string& p) {
                           // The column names match, but without a primary key the table could
                           // hold the same key twice, and it would then be unclear which row is
                           // the value.
                           runSql(p,
                                  "CREATE TABLE prefs(key TEXT, value); "
                                  "INSERT INTO prefs VALUES('Coins', 3);");
                       }}),
    [](const testing::TestParamInfo<UnreadableCase>& tested) { return tested.param.name; });

TEST(PreferenceStoreUnreadable, EarlierMovedAsideFilesAreNeverReplaced) {
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    writeBytes(path + ".corrupt", "first");
    writeBytes(path + ".corrupt.1", "second");
    // Here the name ".corrupt.2" itself is free, but a log beside it is not. A database moved to
    // that name would be paired with this log by SQLite, so the number has to be skipped.
    writeBytes(path + ".corrupt.2-wal", "a log left behind");
    for (int round = 0; round < 2; ++round) {
        writeBytes(path, noise(1000, 10 + round));
        LogCapture logs;
        PreferenceStore store(path);
        EXPECT_TRUE(store.persistent());
        EXPECT_EQ(logs.warnings().size(), 1u) << logs.all();
    }
    EXPECT_EQ(readBytes(path + ".corrupt"), "first");
    EXPECT_EQ(readBytes(path + ".corrupt.1"), "second");
    EXPECT_EQ(readBytes(path + ".corrupt.2-wal"), "a log left behind");
    EXPECT_FALSE(fs::exists(path + ".corrupt.2"));
    // The first round finds the plain name and .1 taken and .2 blocked by its log, so its file
    // goes to .3, and the second round's goes to .4. The seeds 10 and 11 show which round each
    // file came from.
    EXPECT_EQ(readBytes(path + ".corrupt.3"), noise(1000, 10));
    EXPECT_EQ(readBytes(path + ".corrupt.4"), noise(1000, 11));
}

TEST(PreferenceStoreUnreadable, ALogLeftBesideTheBadFileMovesWithItAndIsNotReplayed) {
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    // A genuine log of a preference file, taken while its writer still had it open. It holds
    // a change to the table's page only, so it cannot make the bad file readable by itself;
    // replayed into a fresh file it would damage that one.
    const std::string donor = folder / "donor.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(donor.c_str(), &db), SQLITE_OK);
    // The checkpoint moves the table's creation into the database file and empties the log. With
    // automatic checkpoints off, the UPDATE that follows then stays in the log by itself.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL;"
                           "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value);"
                           "INSERT INTO prefs VALUES('Stale', 1);"
                           "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA wal_autocheckpoint=0;"
                           "UPDATE prefs SET value = 2;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The log has to be read before the connection closes. When the last connection to a database
    // in this mode closes, SQLite merges the log into the file and deletes it.
    const std::string staleLog = readBytes(donor + "-wal");
    sqlite3_close(db);
    ASSERT_FALSE(staleLog.empty());

    writeBytes(path, noise(4096, 3));
    writeBytes(path + "-wal", staleLog);
    LogCapture logs;
    {
        PreferenceStore store(path);
        EXPECT_TRUE(store.persistent());
        EXPECT_EQ(store.size(), 0u);
        store.setInt("Coins", 1);
        EXPECT_TRUE(store.flush());
    }
    EXPECT_EQ(readBytes(path + ".corrupt"), noise(4096, 3));
    // The log moves under the name that belongs to the moved file, so the two still form a pair.
    // It must be byte for byte the same, which shows that it was not used on the way.
    EXPECT_EQ(readBytes(path + ".corrupt-wal"), staleLog);
    PreferenceStore reopened(path);
    EXPECT_TRUE(reopened.persistent());
    EXPECT_EQ(reopened.keys(), (std::vector<std::string>{"Coins"}));
    // The capture spans both openings, so a total of one means that the second store had nothing
    // to complain about.
    EXPECT_EQ(logs.warnings().size(), 1u) << logs.all();
}

TEST(PreferenceStoreUnreadable, RowsReadBeforeTheDamageAreKept) {
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    {
        PreferenceStore store(path);
        for (int i = 0; i < 3000; ++i) store.setString("Key " + std::to_string(i), "value");
    }
    // Scribble over the second half: the table's first pages stay intact.
    std::string bytes = readBytes(path);
    const size_t half = bytes.size() / 2;
    // The noise has exactly the length of what it replaces, so the file keeps its size and the
    // damage lies in the content alone.
    bytes.replace(half, bytes.size() - half, noise(bytes.size() - half, 4));
    writeBytes(path, bytes);

    std::vector<std::string> salvaged;
    {
        LogCapture logs;
        PreferenceStore store(path);
        EXPECT_TRUE(store.persistent());
        EXPECT_EQ(logs.warnings().size(), 1u) << logs.all();
        EXPECT_EQ(readBytes(path + ".corrupt"), bytes);
        EXPECT_GT(store.size(), 0u);
        EXPECT_LT(store.size(), 3000u);
        // The rows that were rescued must already be in the fresh file, not merely in memory
        // waiting for a flush. Opening the path again below confirms it, since nothing was set in
        // between.
        EXPECT_FALSE(store.hasPendingChanges());
        salvaged = store.keys();
    }
    PreferenceStore reopened(path);
    EXPECT_EQ(reopened.keys(), salvaged);
}

TEST(PreferenceStoreUnreadable, NamesOutOfTheFileStayQuotedOnOneShortLine) {
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    runSql(path,
           "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value);"
           "INSERT INTO prefs VALUES('Money', 5);");
    // A schema entry that does not parse, named with a line break and a long tail: SQLite's
    // message on opening the file names it.
    const std::string name = "bad\nname" + std::string(300, 'x');
    // With writable_schema on, SQLite allows an insert into its own schema table, which is how an
    // entry that cannot be parsed gets into an otherwise sound file. The line break goes into the
    // name unescaped.
    runSql(path, ("PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES('table', '" + name +
                  "', '" + name + "', 0, 'CREATE TABLE x(');")
                     .c_str());
    // Read-only has to come first. Opening for writing moves the file aside and starts a fresh
    // one, after which a read-only store would find nothing to warn about.
    for (const auto access :
         {PreferenceStore::Access::ReadOnly, PreferenceStore::Access::ReadWrite}) {
        LogCapture logs;
        PreferenceStore store(path, access);
        ASSERT_EQ(logs.warnings().size(), 1u) << logs.all();
        const std::string& line = logs.warnings()[0];
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        // The raw string holds a backslash and the letter n as two characters, so the line break
        // has to appear escaped in the log. The name alone has 308 characters, which would leave
        // only 91 for everything else unless it is shortened.
        EXPECT_NE(line.find(R"(malformed database schema (bad\nname)"), std::string::npos) << line;
        EXPECT_LT(line.size(), 400u) << line;
    }
}

// Damage where only writing goes: the rows still read, but the key's index is not theirs.
struct IndexDamage {
    const char* name;
    // The index's page as it is to stand in the file, from the page as the last flush left it
    // and as the flush before left it.
    std::function<std::string(const std::string& last, const std::string& before)> page;
};

class PreferenceStoreDamagedIndex : public testing::TestWithParam<IndexDamage> {};

// Where the key index's page stands in the store file at `path`: its offset and size.
std::pair<size_t, size_t> indexPageOf(const std::string& path) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT rootpage, (SELECT page_size FROM pragma_page_size) "
                                 "FROM sqlite_master WHERE type = 'index'",
                                 -1, &s, nullptr),
              SQLITE_OK);
    // SQLite counts pages from 1, so the root page number is reduced by one before it is
    // multiplied: page 3 with a page size of 4096 starts at byte 8192. Only the root is located,
    // which covers the whole index while it holds the two keys of this test.
    EXPECT_EQ(sqlite3_step(s), SQLITE_ROW);
    const auto page = static_cast<size_t>(sqlite3_column_int(s, 0));
    const auto size = static_cast<size_t>(sqlite3_column_int(s, 1));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return {(page - 1) * size, size};
}

TEST_P(PreferenceStoreDamagedIndex, FileIsMovedAsideWithItsRowsAndAFreshOneSaves) {
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    {
        PreferenceStore store(path);
        store.setInt("SceneSaved", 4);
    }
    // Taken between the two sessions, so this copy holds an index that knows SceneSaved only. The
    // second session then adds totalMoneySTR, to the table as well as to the index.
    const std::string before = readBytes(path);
    {
        PreferenceStore store(path);
        store.setString("totalMoneySTR", "900");
    }
    std::string bytes = readBytes(path);
    const auto [at, size] = indexPageOf(path);
    // Page 1 holds SQLite's header and schema, so an offset of 0 would mean damage of another
    // kind. The next check makes sure that the page lies inside both copies before they are cut at
    // the same place.
    ASSERT_GT(at, 0u);
    ASSERT_LE(at + size, std::min(bytes.size(), before.size()));
    bytes.replace(at, size, GetParam().page(bytes.substr(at, size), before.substr(at, size)));
    writeBytes(path, bytes);

    {
        LogCapture logs;
        PreferenceStore store(path);
        ASSERT_EQ(logs.warnings().size(), 1u) << logs.all();
        EXPECT_NE(logs.warnings()[0].find(path + ".corrupt"), std::string::npos) << logs.all();
        EXPECT_EQ(readBytes(path + ".corrupt"), bytes);
        // The value is still there although the file was moved away, so the rows were carried over
        // into the fresh store. The final comparison also expects totalMoneySTR, which the older
        // index does not list, so the rows must come from the table and not from the index.
        EXPECT_EQ(store.getInt("SceneSaved"), 4);
        store.setInt("Money", 70);
        EXPECT_TRUE(store.flush());
    }
    LogCapture logs;
    PreferenceStore reopened(path);
    EXPECT_TRUE(logs.warnings().empty()) << logs.all();
    const std::map<std::string, Stored> expected = {
        {"Money", 70}, {"SceneSaved", 4}, {"totalMoneySTR", std::string("900")}};
    EXPECT_EQ(contents(reopened), expected);
}

void PrintTo(const IndexDamage& d, std::ostream* os) {
    *os << d.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferenceStoreDamagedIndex,
    testing::Values(
        IndexDamage{"ScribbledOver", [](const std::string& last,
                                        const std::string&) { return noise(last.size(), 5); }},
        // Whole and well formed, but without the key written last.
        IndexDamage{"OfTheFlushBefore",
                    [](const std::string&, const std::string& before) { return before; }}),
    [](const testing::TestParamInfo<IndexDamage>& tested) { return tested.param.name; });

// --- places where no file can be kept -----------------------------------------------------

struct UnusableCase {
    const char* name;
    // Returns the path to open inside `folder`.
    std::function<std::string(const TempFolder& folder)> make;
};

class PreferenceStoreUnusablePlace : public testing::TestWithParam<UnusableCase> {};

TEST_P(PreferenceStoreUnusablePlace, WorksInMemoryAfterOneLine) {
    TempFolder folder;
    const std::string path = GetParam().make(folder);
    // Permission bits do not hold back the superuser, so the checks run through a helper that
    // makes them apply. An ASSERT inside the lambda leaves only the lambda, which is why the
    // returned status is checked again afterwards.
    const int status = pbtest::runBoundByPermissions([&] {
        LogCapture logs;
        {
            PreferenceStore store(path);
            EXPECT_FALSE(store.persistent());
            store.setInt("Coins", 5);
            store.setString("Name", "Ann");
            EXPECT_EQ(store.getInt("Coins"), 5);
            EXPECT_EQ(store.getString("Name"), "Ann");
            // With no file behind it, a store has nothing that could ever be written. It therefore
            // reports no pending change even after two sets, while flush still answers false.
            EXPECT_FALSE(store.hasPendingChanges());
            EXPECT_FALSE(store.flush());
            store.tick(10.0);
        }
        // Counted after the store is gone, so the failed flush, the tick and the destructor are
        // all covered: none of them may add to the one line from opening.
        ASSERT_EQ(logs.warnings().size(), 1u) << logs.all();
        EXPECT_NE(logs.warnings()[0].find(path), std::string::npos) << logs.warnings()[0];
        EXPECT_FALSE(fs::is_regular_file(path));
    });
    if (status == pbtest::kCannotBind) GTEST_SKIP() << "file permissions cannot be made to bind";
    EXPECT_EQ(status, 0) << "the part run under file permissions failed (above)";
}

INSTANTIATE_TEST_SUITE_P(Cases, PreferenceStoreUnusablePlace,
                         testing::Values(UnusableCase{"FolderIsAFile",
                                                      [](const TempFolder& f) {
                                                          // A regular file stands where the path needs a
                                                          // folder, so neither the database nor a folder for
                                                          // it can be created. This fails for every user,
                                                          // whatever the permissions.
                                                          writeBytes(f / "blocker", "x");
                                                          return f / "blocker/prefs.db";
                                                      }},
                                         UnusableCase{"FolderBelowAFile",
                                                      [](const TempFolder& f) {
                                                          writeBytes(f / "blocker", "x");
                                                          return f / "blocker/saves/prefs.db";
                                                      }},
                                         UnusableCase{"PathIsAFolder",
                                                      [](const TempFolder& f) {
                                                          fs::create_directories(f / "prefs.db");
                                                          return f / "prefs.db";
                                                      }},
                                         UnusableCase{"ReadOnlyFolder",
                                                      [](const TempFolder& f) {
                                                          fs::create_directories(f / "locked");
                                                          // Mode 0500 lets the owner list and enter the folder
                                                          // but not create anything in it. TempFolder gives
                                                          // write permission back before it removes the tree.
                                                          chmod((f / "locked").c_str(), 0500);
                                                          return f / "locked/prefs.db";
                                                      }}),
                         [](const testing::TestParamInfo<UnusableCase>& tested) {
                             return tested.param.name;
                         });

TEST(PreferenceStoreUnusablePlace, ReadOnlyFileIsLoadedAndKeptInMemory) {
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    {
        PreferenceStore store(path);
        store.setInt("Coins", 40);
    }
    // Only the file is locked here, while its folder stays writable. The store could still rename
    // or replace the file, so the comparison of its bytes at the end is a real check.
    chmod(path.c_str(), 0400);
    const std::string bytes = readBytes(path);
    const int status = pbtest::runBoundByPermissions([&] {
        LogCapture logs;
        {
            PreferenceStore store(path);
            EXPECT_FALSE(store.persistent());
            EXPECT_EQ(store.getInt("Coins"), 40);
            store.setInt("Coins", 41);
            EXPECT_EQ(store.getInt("Coins"), 41);
        }
        EXPECT_EQ(logs.warnings().size(), 1u) << logs.all();
        EXPECT_EQ(readBytes(path), bytes);
    });
    if (status == pbtest::kCannotBind) GTEST_SKIP() << "file permissions cannot be made to bind";
    EXPECT_EQ(status, 0) << "the part run under file permissions failed (above)";
}

// --- a saved store that can be read but not written -----------------------------------------

// What a folder holds: each file's name and bytes. The log's index (-shm) is shared memory of
// the connections, which readers mark as they read; only its presence counts.
std::map<std::string, std::string> folderContents(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The index gets a fixed text in place of its bytes, so its appearing or vanishing still
        // changes the map while the marks of readers do not.
        out[name] = name.ends_with("-shm") ? std::string("(index)") : readBytes(entry.path());
    }
    return out;
}

// How a saved store was left in its folder.
struct LeftCase {
    const char* name;
    // Lays a store holding SceneSaved 3, Name "关卡" and Money 77 out at `path`.
    std::function<void(const TempFolder& scratch, const std::string& path)> make;
};

const std::map<std::string, Stored> kLeftValues = {
    {"SceneSaved", 3}, {"Name", std::string("关卡")}, {"Money", 77}};

// The files of a store whose writer is still running (or was killed): Money is only in the log.
void copyOfALiveStore(const TempFolder& scratch, const std::string& path, bool withIndex) {
    const std::string live = scratch / "live.db";
    // The store stays open while the files are copied. Closing it would fold the log into the
    // database, and the copy would no longer look like one left by a killed writer.
    PreferenceStore store(live);
    store.setInt("SceneSaved", 3);
    store.setString("Name", "关卡");
    ASSERT_TRUE(store.flush());
    store.setInt("Money", 77);
    ASSERT_TRUE(store.flush());
    ASSERT_TRUE(fs::exists(live + "-wal"));
    fs::copy_file(live, path);
    fs::copy_file(live + "-wal", path + "-wal");
    // The index can be rebuilt from the log. Leaving it out makes the reader manage without it, in
    // a place where it may not be able to create one.
    if (withIndex) fs::copy_file(live + "-shm", path + "-shm");
}

// The same values are left in three states on disk: everything in the database file, part of it in
// a log with its index, and part of it in a log alone. The tests that use these cases expect
// `kLeftValues` from each, so a reader that ignored the log would miss Money.
const LeftCase kLeftCases[] = {
    {"ClosedByItsWriter",
     [](const TempFolder&, const std::string& path) {
         PreferenceStore store(path);
         store.setInt("SceneSaved", 3);
         store.setString("Name", "关卡");
         store.setInt("Money", 77);
     }},
    {"LeftByAKilledWriter", [](const TempFolder& scratch,
                               const std::string& path) { copyOfALiveStore(scratch, path, true); }},
    {"LogWithoutItsIndex", [](const TempFolder& scratch,
                              const std::string& path) { copyOfALiveStore(scratch, path, false); }},
};

void PrintTo(const LeftCase& tested, std::ostream* out) {
    *out << tested.name;
}

std::string leftCaseName(const testing::TestParamInfo<LeftCase>& tested) {
    return tested.param.name;
}

class PreferenceStoreInAReadOnlyFolder : public testing::TestWithParam<LeftCase> {};

TEST_P(PreferenceStoreInAReadOnlyFolder, IsReadAsItStandsKeptInMemoryAndNeverWritten) {
    TempFolder scratch;
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    GetParam().make(scratch, path);
    for (const auto& entry : fs::directory_iterator(folder.path()))
        chmod(entry.path().c_str(), 0444);
    // Without write permission on the folder, SQLite cannot create a log or an index beside the
    // database, which it normally needs to read one in this mode. The snapshot below is taken
    // after the permissions are set and before the store first opens the path.
    chmod(folder.path().c_str(), 0555);
    const auto before = folderContents(folder.path());
    const int status = pbtest::runBoundByPermissions([&] {
        LogCapture logs;
        {
            PreferenceStore store(path);
            EXPECT_FALSE(store.persistent());
            EXPECT_EQ(contents(store), kLeftValues);
            store.setInt("Money", 78);
            EXPECT_EQ(store.getInt("Money"), 78);
            EXPECT_FALSE(store.flush());
        }
        // The store was opened for writing and cannot write, which deserves one warning. Compare
        // the store opened only to read, where the same state on disk has to pass in silence.
        ASSERT_EQ(logs.warnings().size(), 1u) << logs.all();
        EXPECT_NE(logs.warnings()[0].find(path), std::string::npos) << logs.warnings()[0];
        EXPECT_EQ(folderContents(folder.path()), before);
    });
    if (status == pbtest::kCannotBind) GTEST_SKIP() << "file permissions cannot be made to bind";
    EXPECT_EQ(status, 0) << "the part run under file permissions failed (above)";
}

INSTANTIATE_TEST_SUITE_P(Cases, PreferenceStoreInAReadOnlyFolder, testing::ValuesIn(kLeftCases),
                         leftCaseName);

// --- a store opened only to read ------------------------------------------------------------

class PreferenceStoreOpenedToRead : public testing::TestWithParam<LeftCase> {};

TEST_P(PreferenceStoreOpenedToRead, ReadsEverythingAndChangesNothingInTheFolder) {
    TempFolder scratch;
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    GetParam().make(scratch, path);
    // No permissions are taken away here, so the folder could be changed freely. Only the access
    // mode keeps the store from adding, merging or removing files.
    const auto before = folderContents(folder.path());
    LogCapture logs;
    {
        PreferenceStore store(path, PreferenceStore::Access::ReadOnly);
        EXPECT_FALSE(store.persistent());
        EXPECT_EQ(contents(store), kLeftValues);
        // A set is accepted in memory even in this mode, but flush has to refuse it. The
        // comparison of the folder after the store has closed shows that the destructor did not
        // write it either.
        store.setInt("Money", 78);
        EXPECT_FALSE(store.flush());
    }
    EXPECT_TRUE(logs.warnings().empty()) << logs.all();
    EXPECT_EQ(folderContents(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, PreferenceStoreOpenedToRead, testing::ValuesIn(kLeftCases),
                         leftCaseName);

TEST(PreferenceStoreOpenedToRead, LeavesAnUnreadableFileWhereItIsAfterOneLine) {
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    writeBytes(path, noise(4096, 7));
    const auto before = folderContents(folder.path());
    LogCapture logs;
    {
        PreferenceStore store(path, PreferenceStore::Access::ReadOnly);
        EXPECT_EQ(store.size(), 0u);
    }
    ASSERT_EQ(logs.warnings().size(), 1u) << logs.all();
    EXPECT_NE(logs.warnings()[0].find(path), std::string::npos) << logs.warnings()[0];
    // In this mode a bad file must not be moved aside or replaced, unlike in a store opened for
    // writing. The whole folder is compared, so an extra file would show too.
    EXPECT_EQ(folderContents(folder.path()), before);
}

TEST(PreferenceStoreOpenedToRead, AnAbsentFileIsAnEmptyStoreAndStaysAbsent) {
    TempFolder folder;
    LogCapture logs;
    {
        // The path goes through a folder that does not exist. A store opened for writing would
        // create it, so the empty folder at the end shows that reading creates neither the file
        // nor the way to it.
        PreferenceStore store(folder / "saves/prefs.db", PreferenceStore::Access::ReadOnly);
        EXPECT_EQ(store.size(), 0u);
    }
    EXPECT_TRUE(logs.warnings().empty()) << logs.all();
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// --- writes that fail after opening -------------------------------------------------------

// Lets a test make every file write fail, through a file layer put in front of the system's.
class FailingWrites {
public:
    // Copies the system's file layer, replaces what differs, and registers the copy as the
    // default, so that connections which name no layer go through it from then on. It therefore
    // has to be built before the store under test is opened.
    FailingWrites() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "pinbounce-failing-writes";
        // SQLite allocates this many bytes for each open file. The space holds the wrapper first
        // and, directly behind it, the room that the system's layer needs for its own file object.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &FailingWrites::open;
        methods_ = {};
        instance() = this;
        sqlite3_vfs_register(&vfs_, 1);
    }
    // The system's layer becomes the default again before this one is taken out. SQLite keeps
    // pointers to `vfs_` and `methods_` for open files, so every connection made through this
    // object has to be closed by now.
    ~FailingWrites() {
        sqlite3_vfs_register(real_, 1);
        sqlite3_vfs_unregister(&vfs_);
        instance() = nullptr;
    }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

    // The result every write returns from now on; SQLITE_OK lets writes through again.
    void failWith(int rc) { failure_ = rc; }

private:
    struct File {
        // This has to stay the first member. SQLite hands out a pointer to it, and the methods
        // cast that pointer back to the whole File.
        sqlite3_file base;
        sqlite3_file* real;
    };
    // SQLite's file methods are plain function pointers and receive only the file, so a lambda
    // that captured `this` could not be used. xWrite reaches the chosen failure through this
    // pointer instead, which allows for one object at a time.
    static FailingWrites*& instance() {
        static FailingWrites* current = nullptr;
        return current;
    }
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        auto* self = static_cast<FailingWrites*>(vfs->pAppData);
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        const int rc = self->real_->xOpen(self->real_, name, file->real, flags, outFlags);
        // The system's layer leaves its methods null when there is nothing to close. Passing that
        // on matters, because SQLite calls xClose on any file whose methods are set, even after a
        // failed open.
        if (file->real->pMethods == nullptr) {
            file->base.pMethods = nullptr;
            return rc;
        }
        self->wrap(file->real->pMethods);
        file->base.pMethods = &self->methods_;
        return rc;
    }

    // Each call forwards to the methods of the wrapped file itself; only the version of the
    // first file opened decides which optional methods exist.
    void wrap(const sqlite3_io_methods* base) {
        // All the wrapped files share one method table, which is rebuilt only when a file arrives
        // with other methods than the one before. Each replacement looks up the real file from its
        // argument, so files that are already open still reach their own.
        if (realMethods_ == base) return;
        realMethods_ = base;
        // Starting from a copy keeps the version number and whatever is not replaced. The methods
        // that take a file do need replacing: called directly, they would get the wrapper and read
        // it as if it were the system's own object.
        methods_ = *base;
        methods_.xClose = [](sqlite3_file* f) {
            sqlite3_file* r = real(f);
            return r->pMethods->xClose(r);
        };
        methods_.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
            return real(f)->pMethods->xRead(real(f), p, n, o);
        };
        methods_.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
            // Only writes can be made to fail. Reads, locks, truncation and syncing still go
            // through, so the store can roll back and keep reading while its writes are refused.
            // Nothing is passed on to the file when a failure is set.
            const int failure = instance()->failure_.load();
            if (failure != SQLITE_OK) return failure;
            return real(f)->pMethods->xWrite(real(f), p, n, o);
        };
        methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            return real(f)->pMethods->xTruncate(real(f), size);
        };
        methods_.xSync = [](sqlite3_file* f, int flags) {
            return real(f)->pMethods->xSync(real(f), flags);
        };
        methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return real(f)->pMethods->xFileSize(real(f), size);
        };
        methods_.xLock = [](sqlite3_file* f, int l) {
            return real(f)->pMethods->xLock(real(f), l);
        };
        methods_.xUnlock = [](sqlite3_file* f, int l) {
            return real(f)->pMethods->xUnlock(real(f), l);
        };
        methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return real(f)->pMethods->xCheckReservedLock(real(f), out);
        };
        methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return real(f)->pMethods->xFileControl(real(f), op, arg);
        };
        methods_.xSectorSize = [](sqlite3_file* f) {
            return real(f)->pMethods->xSectorSize(real(f));
        };
        methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
            return real(f)->pMethods->xDeviceCharacteristics(real(f));
        };
        // The shared-memory methods exist from version 2 of the table on, and the mapping methods
        // below from version 3. Touching them for an older table would promise calls that the
        // wrapped file does not have.
        if (base->iVersion >= 2) {
            methods_.xShmMap = [](sqlite3_file* f, int region, int size, int extend,
                                  void volatile** out) {
                return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
            };
            methods_.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
                return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
            };
            methods_.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
            methods_.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
                return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
            };
        }
        if (base->iVersion >= 3) {
            methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
                return real(f)->pMethods->xFetch(real(f), o, n, out);
            };
            methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
                return real(f)->pMethods->xUnfetch(real(f), o, p);
            };
        }
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    const sqlite3_io_methods* realMethods_ = nullptr;
    sqlite3_io_methods methods_{};
    // Holds a plain SQLite result code. SQLITE_OK doubles as the mark that nothing is to fail.
    std::atomic<int> failure_{SQLITE_OK};
};

struct WriteFailureCase {
    const char* name;
    int failure;
    bool passes;  // the store keeps the file and retries
    // Size of a text written with the failing change; a large one overflows SQLite's page
    // cache, so the failure strikes inside a statement rather than at the commit.
    size_t textSize;
};

class PreferenceStoreWriteFailure : public testing::TestWithParam<WriteFailureCase> {};

TEST_P(PreferenceStoreWriteFailure, FileKeepsTheLastFlushAndTheStoreGoesOn) {
    const WriteFailureCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    // Declared before every store in this test, so that it is destroyed after them and their files
    // are closed through the layer that opened them.
    FailingWrites writes;
    LogCapture logs;
    {
        PreferenceStore store(path);
        store.setInt("Coins", 1);
        store.setInt("Level", 1);
        ASSERT_TRUE(store.flush());

        writes.failWith(c.failure);
        // The change that fails starts with a reset. If any part of it reached the file, Coins or
        // Level would be missing for the reader further down.
        store.deleteAll();
        store.setInt("Coins", 2);
        store.setString("Replay", noise(c.textSize, 5));
        EXPECT_FALSE(store.flush());
        store.setInt("Coins", 3);
        // The second attempt fails too but must not log again, so a full disk does not produce a
        // warning on every later flush.
        EXPECT_FALSE(store.flush());
        EXPECT_EQ(logs.warnings().size(), 1u) << logs.all();
        // A full disk may clear, so the store keeps its file and its pending changes. After a
        // storage error it gives the file up, goes on in memory and has nothing pending any more.
        // The values in memory are the newest in both cases.
        EXPECT_EQ(store.persistent(), c.passes);
        EXPECT_EQ(store.hasPendingChanges(), c.passes);
        EXPECT_EQ(store.getInt("Coins"), 3);
        EXPECT_FALSE(store.hasKey("Level"));
        // Lifted before the reader opens, because the reader goes through the same layer and might
        // need to write as well.
        writes.failWith(SQLITE_OK);

        // While the file is still the last good flush, another reader sees exactly that.
        PreferenceStore reader(path);
        const std::map<std::string, Stored> lastGood = {{"Coins", 1}, {"Level", 1}};
        EXPECT_EQ(contents(reader), lastGood);
        EXPECT_EQ(store.flush(), c.passes);
        // Failed attempts do not count. The first flush made it 1, and only a store that kept its
        // file gets to 2 with the flush just above. The other one stays at 1 although writes would
        // work again.
        EXPECT_EQ(store.flushCount(), c.passes ? 2u : 1u);
    }
    EXPECT_EQ(logs.warnings().size(), 1u) << logs.all();
    PreferenceStore reopened(path);
    const std::map<std::string, Stored> expected =
        c.passes ? std::map<std::string, Stored>{{"Coins", 3}, {"Replay", noise(c.textSize, 5)}}
                 : std::map<std::string, Stored>{{"Coins", 1}, {"Level", 1}};
    EXPECT_EQ(contents(reopened), expected);
}

// Each kind of failure runs with a small text and with one of 8 << 20 = 8388608 bytes, so both are
// met at the commit and in the middle of a statement. The expected outcome depends on the kind of
// failure and not on the size.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreferenceStoreWriteFailure,
    testing::Values(WriteFailureCase{"DiskFull", SQLITE_FULL, true, 100},
                    WriteFailureCase{"DiskFullDuringALargeChange", SQLITE_FULL, true, 8 << 20},
                    WriteFailureCase{"StorageFails", SQLITE_IOERR_WRITE, false, 100},
                    WriteFailureCase{"StorageFailsDuringALargeChange", SQLITE_IOERR_WRITE, false,
                                     8 << 20}),
    [](const testing::TestParamInfo<WriteFailureCase>& tested) { return tested.param.name; });

TEST(PreferenceStoreWriteFailureLock, FileLockedByAnotherWriterKeepsTheChangePending) {
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    PreferenceStore store(path);
    store.setInt("Coins", 1);
    ASSERT_TRUE(store.flush());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without writing anything, and holds it until
    // the COMMIT. That stands in for another program in the middle of a save.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    LogCapture logs;
    store.setInt("Coins", 2);
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(store.flush());
    // A lock is a passing state, so the store must not give the file up. Both failed flushes share
    // one warning, and the change is still there to be written when the lock is gone.
    EXPECT_TRUE(store.persistent());
    EXPECT_TRUE(store.hasPendingChanges());
    EXPECT_EQ(logs.warnings().size(), 1u) << logs.all();
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    EXPECT_TRUE(store.flush());
    EXPECT_FALSE(store.hasPendingChanges());
    PreferenceStore reopened(path);
    EXPECT_EQ(reopened.getInt("Coins"), 2);
}

// --- write-behind -------------------------------------------------------------------------

struct TickStep {
    double time;
    bool change;       // set a new value just before the tick
    uint64_t flushes;  // flushes expected after the tick
};

TEST(PreferenceStoreWriteBehind, FlushesOnceAnIntervalHasPassedSinceTheLastFlush) {
    // The first interval counts from 0, so the change at 0.2 is written at 1.0. The change at 1.6
    // waits until 2.0, a second after the last flush. At 0.3 the time is lower than before, and
    // waiting for 22.0 would hold changes back for a long while. The count starts again from
    // there: 1.25 is 0.95 later and too early, 1.4 is 1.1 later and writes.
    const TickStep steps[] = {
        {0.2, true, 0},   {0.5, false, 0},  {0.99, false, 0},
        {1.0, false, 1},  {1.5, false, 1},  // nothing changed
        {1.6, true, 1},   {1.99, false, 1}, {2.0, false, 2},
        {9.0, false, 2},  {20.0, true, 3},  // long after the last flush: at once
        {20.5, true, 3},  {20.9, true, 3},  {21.0, false, 4},
        {0.3, true, 4},  // the game clock started over
        {1.25, false, 4}, {1.4, false, 5},
    };
    TempFolder folder;
    PreferenceStore store(folder / "prefs.db");
    int value = 0;
    bool changedSinceFlush = false;
    for (const TickStep& step : steps) {
        SCOPED_TRACE("tick at " + std::to_string(step.time));
        const uint64_t before = store.flushCount();
        if (step.change) {
            store.setInt("Coins", ++value);
            changedSinceFlush = true;
        }
        store.tick(step.time);
        EXPECT_EQ(store.flushCount(), step.flushes);
        // Keeps the test's own idea of whether something is unsaved. A tick that flushed clears
        // it, even when the change was made just before that same tick, as at 20.0.
        if (store.flushCount() != before) changedSinceFlush = false;
        EXPECT_EQ(store.hasPendingChanges(), changedSinceFlush);
    }
    EXPECT_FALSE(store.hasPendingChanges());
    // Opened while the first store still has the file open, so the value it sees was put there by
    // the last tick and not by a destructor. The steps contain six changes, which makes the
    // expected value 6.
    PreferenceStore reader(folder / "prefs.db");
    EXPECT_EQ(reader.getInt("Coins"), value);
}

// Game time is a sum of frame steps, which does not come out even: sixty steps of 1/60 s may
// add up to a hair under one second. A change in every frame still reaches the disk every
// sixty frames of 1/60 s, so a kill never loses more than a second of play.
TEST(PreferenceStoreWriteBehind, FlushesEverySecondOfFramesWhoseStepsDoNotAddUpEvenly) {
    TempFolder folder;
    PreferenceStore store(folder / "prefs.db");
    double time = 0;
    std::vector<int> flushFrames;
    for (int frame = 1; frame <= 600; ++frame) {
        // The time is added up on purpose, so that rounding errors gather as they do in a game.
        // Computing frame / 60.0 would hide them.
        time += 1.0 / 60;
        const uint64_t before = store.flushCount();
        store.setInt("Coins", frame);
        store.tick(time);
        if (store.flushCount() != before) flushFrames.push_back(frame);
    }
    std::vector<int> everySecond;
    for (int frame = 60; frame <= 600; frame += 60) everySecond.push_back(frame);
    // Expects exactly the frames 60, 120 and so on up to 600. If the store compared strictly
    // against a full second, a sum that falls just short would push a flush to the next frame, and
    // the frames after it would shift as well.
    EXPECT_EQ(flushFrames, everySecond);
}

TEST(PreferenceStoreWriteBehind, DestructorWritesWhatTickHadNotYet) {
    TempFolder folder;
    const std::string path = folder / "prefs.db";
    {
        PreferenceStore store(path);
        store.setInt("Coins", 9);
        store.tick(0.5);
        // Half a second is too early for a flush. The zero proves that the value read back below
        // was written by the destructor.
        EXPECT_EQ(store.flushCount(), 0u);
    }
    PreferenceStore reopened(path);
    EXPECT_EQ(reopened.getInt("Coins"), 9);
}

struct UnchangedCase {
    const char* name;
    std::function<void(PreferenceStore&)> write;
    bool changes;
};

class PreferenceStoreUnchangedWrite : public testing::TestWithParam<UnchangedCase> {};

TEST_P(PreferenceStoreUnchangedWrite, OnlyARealChangeMakesTheStoreDirty) {
    TempFolder folder;
    PreferenceStore store(folder / "prefs.db");
    store.setInt("Coins", 5);
    store.setString("Name", "Ann");
    ASSERT_TRUE(store.flush());
    GetParam().write(store);
    EXPECT_EQ(store.hasPendingChanges(), GetParam().changes);
    // At this time the interval has long passed, so whether the tick writes depends only on the
    // store being dirty. The flush in the setup was the first, which makes the expected count 2
    // after a real change and 1 otherwise.
    store.tick(100.0);
    EXPECT_EQ(store.flushCount(), GetParam().changes ? 2u : 1u);
}

// The type is part of the value, so replacing the number 5 with the text "5" counts as a change.
// "NewKey" and "StringBecomesInt" store 0, which is also what getInt returns for an absent key or
// a text. A store that compared with getInt alone would miss both.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreferenceStoreUnchangedWrite,
    testing::Values(
        UnchangedCase{"SameInt", [](PreferenceStore& s) { s.setInt("Coins", 5); }, false},
        UnchangedCase{"SameString", [](PreferenceStore& s) { s.setString("Name", "Ann"); }, false},
        UnchangedCase{"DeleteOfAnAbsentKey", [](PreferenceStore& s) { s.deleteKey("None"); },
                      false},
        UnchangedCase{"Reads",
                      [](PreferenceStore& s) {
                          s.getInt("Coins");
                          s.getInt("None", 3);
                          s.getString("Name");
                          s.getString("Coins", "x");
                      },
                      false},
        UnchangedCase{"OtherInt", [](PreferenceStore& s) { s.setInt("Coins", 6); }, true},
        UnchangedCase{"OtherString", [](PreferenceStore& s) { s.setString("Name", "Bo"); }, true},
        UnchangedCase{"IntBecomesString", [](PreferenceStore& s) { s.setString("Coins", "5"); },
                      true},
        UnchangedCase{"StringBecomesInt", [](PreferenceStore& s) { s.setInt("Name", 0); }, true},
        UnchangedCase{"NewKey", [](PreferenceStore& s) { s.setInt("Level", 0); }, true},
        UnchangedCase{"DeleteOfAKey", [](PreferenceStore& s) { s.deleteKey("Coins"); }, true},
        UnchangedCase{"DeleteAll", [](PreferenceStore& s) { s.deleteAll(); }, true}),
    [](const testing::TestParamInfo<UnchangedCase>& tested) { return tested.param.name; });

}  // namespace
}  // namespace pb
