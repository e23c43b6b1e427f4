/*
 * Exercises the event log on real temporary folders and in memory only: run numbering, the text of
 * a line, the bounded ring, two threads writing at once and a folder that cannot be written.
 * Typically a test makes a TempDir, opens an EventLog on it, records, and then reads the folder
 * back through EventLog::readLines or the stored run counter. Opening a log on a folder advances
 * that folder's counter, so a second log on the same TempDir stands for a second run.
 * WarningCapture takes over the shared log sink and must exist before the EventLog whose opening
 * warnings are counted.
 */
#include "pb/services/EventLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pb/core/FrameStats.h"
#include "pb/core/Log.h"
#include "platform/services/RunCounter.h"

namespace pb {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test (and per case), removed afterwards. Its name is new each time, since
// where the run counter lives outside the folder (the web's browser storage) it outlives it.
class TempDir {
public:
    TempDir() {
        // Counts the folders made by this process, so that a test that makes one per case, with
        // the same test name and process id, still gets a new path each time.
        static int made = 0;
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        path_ =
            fs::temp_directory_path() / (std::string("pinbounce_eventlog_") + info->name() + "_" +
                                         std::to_string(::getpid()) + "_" + std::to_string(++made));
        // Clears what an earlier process with the same id may have left. The folder is not created
        // again here: a test that puts its own files in it calls create_directories first.
        fs::remove_all(path_);
    }
    ~TempDir() {
        // The overload taking an error code does not throw on a failed removal; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string str() const { return path_.string(); }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// Collects the log lines of warning level and above while it lives.
class WarningCapture {
public:
    WarningCapture() {
        log::setSink([this](log::Level level, std::string_view line) {
            if (level >= log::Level::Warn) lines_.emplace_back(line);
        });
    }
    // The sink holds this object's address, so it has to go before lines_ does. It is replaced by
    // an empty one, not by the sink that was there before, so two captures cannot be nested.
    ~WarningCapture() { log::setSink({}); }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// The run counter's text as the data folder keeps it (the file `runs` on the desktop).
std::string storedCounter(const TempDir& dir) {
    bool readable = true;
    // A counter that yields no value becomes "(none)", which equals no stored number, so a
    // comparison with an expected count fails with a clear message.
    return runcounter::read(dir.str(), readable).value_or("(none)");
}

TEST(EventLog, CountsRunsAndKeepsTheLinesOfEveryRun) {
    TempDir dir;
    {
        EventLog first(dir.str());
        EXPECT_EQ(first.run(), 1);
        EXPECT_EQ(first.path(), (dir / "events.jsonl").string());
        first.setClock([] { return 2.5; });
        first.setLevelSource([] { return 3; });
        first.record("ads", "init", {{"key_length", 9}});
        // The line is in the file while the log is still open, for another process to read.
        const auto lines = EventLog::readLines(dir.str());
        ASSERT_EQ(lines.size(), 1u);
        // Compared as raw text, which pins the order of the keys, the lack of spaces and the way
        // 2.5 is written, not just the parsed values.
        EXPECT_EQ(lines[0], R"({"run":1,"t":2.5,"service":"ads","event":"init","level":3,)"
                            R"("params":{"key_length":9}})");
    }
    {
        EventLog second(dir.str());
        EXPECT_EQ(second.run(), 2);
        // A decoy: the 7 passed to recordWithLevel has to win over the 99 the level source would
        // give.
        second.setLevelSource([] { return 99; });
        second.recordWithLevel("level-analytics", "level_started", 7);
        ASSERT_EQ(second.events().size(), 1u);  // memory holds this run only
        EXPECT_EQ(second.events()[0].level, 7);
    }
    const auto lines = EventLog::readLines(dir.str());
    ASSERT_EQ(lines.size(), 2u);
    const auto line = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(line["run"], 2);
    EXPECT_EQ(line["service"], "level-analytics");
    EXPECT_EQ(line["event"], "level_started");
    EXPECT_EQ(line["level"], 7);
    // The event was recorded without params, and the line still carries an empty object.
    EXPECT_EQ(line["params"], nlohmann::json::object());
    EXPECT_EQ(storedCounter(dir), "2\n");
}

TEST(EventLog, ReadsTheRunCounter) {
    struct Case {
        const char* name;
        std::optional<std::string> counter;  // nullopt: no file
        int run;
        size_t warnings;
    };
    // A readable count n makes this run n + 1, with blanks around it ignored: "  7 \r\n" gives 8.
    // A missing counter or a zero gives run 1 silently; text that is not a usable count gives run
    // 1 and one warning. 2147483647 is refused as well, because the run after it would not fit a
    // 32-bit int.
    const Case cases[] = {
        {"missing", std::nullopt, 1, 0},    {"count", "41\n", 42, 0},
        {"padded", "  7 \r\n", 8, 0},       {"zero", "0", 1, 0},
        {"garbage", "garbage", 1, 1},       {"empty", "", 1, 1},
        {"trailing junk", "12abc", 1, 1},   {"negative", "-3", 1, 1},
        {"too large", "99999999999", 1, 1}, {"largest", "2147483647", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directories(dir.str());
        if (c.counter) {
            ASSERT_TRUE(runcounter::write(dir.str(), *c.counter));
        }
        WarningCapture warnings;
        EventLog log(dir.str());
        EXPECT_EQ(log.run(), c.run);
        EXPECT_EQ(warnings.lines().size(), c.warnings);
        // The new count replaces even unusable text, so garbage is warned about once and the next
        // run reads "1\n" and becomes 2.
        EXPECT_EQ(storedCounter(dir), std::to_string(c.run) + "\n");
    }
}

TEST(EventLog, UnwritableFolderKeepsEventsInMemory) {
    TempDir dir;
    fs::create_directories(dir.str());
    // A plain file where a parent folder is needed makes creating the data folder fail whatever
    // the user's rights; permission bits would not stop a root user.
    std::ofstream(dir / "file") << "not a folder";
    const std::string dataDir = (dir / "file" / "data").string();

    WarningCapture warnings;
    EventLog log(dataDir);
    EXPECT_EQ(warnings.lines().size(), 1u);
    EXPECT_TRUE(log.path().empty());
    EXPECT_EQ(log.run(), 1);
    log.record("social", "init");
    log.record("social", "activate_app");
    EXPECT_EQ(log.events().size(), 2u);
    EXPECT_TRUE(EventLog::readLines(dataDir).empty());
    EXPECT_EQ(warnings.lines().size(), 1u);  // one line, not one per event
}

// When the preference store has said that the folder cannot be written, the event log says
// nothing more of it.
TEST(EventLog, AnUnwritableFolderSaidElsewhereAddsNoLine) {
    TempDir dir;
    fs::create_directories(dir.str());
    std::ofstream(dir / "file") << "not a folder";
    const std::string dataDir = (dir / "file" / "data").string();

    WarningCapture warnings;
    // The same blocked path as in the test before; only the last argument differs, and it takes
    // the expected warnings from one to none.
    EventLog log(dataDir, EventLog::kDefaultCapacity, EventLog::FolderProblem::SaidElsewhere);
    EXPECT_TRUE(warnings.lines().empty());
    EXPECT_TRUE(log.path().empty());
    log.record("social", "init");
    EXPECT_EQ(log.events().size(), 1u);
}

TEST(EventLog, RecordsFromAnotherThread) {
    TempDir dir;
    EventLog log(dir.str());
    constexpr int kEach = 300;
    auto recordMany = [&log](const char* service) {
        for (int i = 0; i < kEach; ++i) log.record(service, "tick", {{"i", i}});
    };
    std::thread other(recordMany, "worker");
    recordMany("main");
    // Joined before any check, so that both sets of 300 events are complete. The in-memory checks
    // also need the default ring to hold at least 600 events.
    other.join();

    EXPECT_EQ(log.events().size(), 2u * kEach);
    EXPECT_EQ(log.find("worker").size(), size_t{kEach});
    const auto lines = EventLog::readLines(dir.str());
    ASSERT_EQ(lines.size(), 2u * kEach);
    // Whole lines, each thread's in its own order.
    int next[2] = {0, 0};
    for (const auto& text : lines) {
        const auto line = nlohmann::json::parse(text);
        const int who = line["service"] == "worker" ? 1 : 0;
        // Each service has its own expected index, so a lost, repeated or reordered event shows up
        // while the two threads may interleave freely. A torn line would already fail in the parse
        // above.
        EXPECT_EQ(line["params"]["i"], next[who]++);
    }
    EXPECT_EQ(next[0], kEach);
    EXPECT_EQ(next[1], kEach);
}

TEST(EventLog, FindsByServiceAndEvent) {
    EventLog log;
    EXPECT_EQ(log.run(), 1);
    EXPECT_TRUE(log.path().empty());
    log.record("ads", "init");
    log.record("review", "request");
    // A null passed as params has to be stored as an object, which the is_object check below
    // confirms.
    log.record("ads", "banner_load", nullptr);
    EXPECT_EQ(log.find("ads").size(), 2u);
    ASSERT_EQ(log.find("ads", "banner_load").size(), 1u);
    EXPECT_TRUE(log.find("ads", "banner_load")[0].params.is_object());
    EXPECT_TRUE(log.find("social").empty());
    log.clearMemory();
    EXPECT_TRUE(log.events().empty());
}

TEST(EventLog, WritesNamesThatAreNotValidText) {
    TempDir dir;
    EventLog log(dir.str());
    // The bytes 0xff and 0xfe never occur in UTF-8, and the JSON library's dump throws on such
    // strings by default, so the log has to write them in a way that tolerates them.
    log.record("event-analytics", "bad\xff", {{"value", "\xfe\xfe"}});
    const auto lines = EventLog::readLines(dir.str());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(nlohmann::json::parse(lines[0], nullptr, false).is_discarded());
}

TEST(EventLog, HandsEveryLineToItsSinkAsTheFileHasIt) {
    TempDir dir;
    // Declared outside the block because the sinks hold references to both vectors and must not
    // outlive them.
    std::vector<std::string> onDisk, inMemory;
    {
        EventLog log(dir.str());
        log.setLineSink([&](const std::string& line) { onDisk.push_back(line); });
        log.record("ads", "init", {{"key_length", 9}});
        log.record("social", "activate_app");
        EventLog memoryOnly;
        memoryOnly.setLineSink([&](const std::string& line) { inMemory.push_back(line); });
        memoryOnly.recordWithLevel("level-analytics", "level_started", 4);
    }
    EXPECT_EQ(onDisk, EventLog::readLines(dir.str()));
    ASSERT_EQ(inMemory.size(), 1u);
    // No clock was set on this log, so its time is written as 0.0.
    EXPECT_EQ(inMemory[0], R"({"run":1,"t":0.0,"service":"level-analytics",)"
                           R"("event":"level_started","level":4,"params":{}})");
}

TEST(EventLog, MemoryKeepsARingOfTheLatestWhileTheFileKeepsEveryEvent) {
    TempDir dir;
    {
        // Leaves one line of run 1 in the file, which makes the log under test run 2 and gives the
        // file 5001 lines in the end.
        EventLog earlier(dir.str());
        earlier.record("social", "init");
    }
    constexpr size_t kCapacity = 16;
    constexpr int kEvents = 5000;
    EventLog log(dir.str(), kCapacity);
    ASSERT_EQ(log.capacity(), kCapacity);
    for (int i = 0; i < kEvents; ++i) log.record("ads", "tick", {{"i", i}});

    const auto recent = log.events();
    ASSERT_EQ(recent.size(), kCapacity);
    // With 5000 events and room for 16, the oldest one kept is number 4984 and the newest 4999.
    EXPECT_EQ(recent.front().params["i"], kEvents - static_cast<int>(kCapacity));
    EXPECT_EQ(recent.back().params["i"], kEvents - 1);
    EXPECT_EQ(log.find("ads", "tick").size(), kCapacity);
    EXPECT_EQ(log.recordedCount(), static_cast<uint64_t>(kEvents));

    // The file has every line of both runs; read back, this run's events are all there in order.
    EXPECT_EQ(EventLog::readLines(dir.str()).size(), static_cast<size_t>(kEvents) + 1);
    const auto all = log.allEvents();
    ASSERT_EQ(all.size(), static_cast<size_t>(kEvents));
    for (int i = 0; i < kEvents; ++i) {
        EXPECT_EQ(all[static_cast<size_t>(i)].params["i"], i);
        EXPECT_EQ(all[static_cast<size_t>(i)].run, 2);
    }
    EXPECT_EQ(log.findAll("ads", "tick").size(), static_cast<size_t>(kEvents));
    EXPECT_TRUE(log.findAll("social").empty());  // the earlier run's

    // Empties the ring only: allEvents still finds all 5000 in the file.
    log.clearMemory();
    EXPECT_TRUE(log.events().empty());
    EXPECT_EQ(log.allEvents().size(), static_cast<size_t>(kEvents));
}

TEST(EventLog, HeapStaysFlatOnceTheRingIsFull) {
    EventLog log;  // the default ring, memory only
    auto recordMany = [&log](int count) {
        for (int i = 0; i < count; ++i)
            log.record("event-analytics", "ad_revenue",
                       {{"platform", "mediation"}, {"value", 0.25}, {"i", i}});
    };
    // Filling the ring twice over makes it wrap before the baseline is taken, so its first growth
    // is not counted as a leak.
    recordMany(static_cast<int>(EventLog::kDefaultCapacity) * 2);
    const size_t full = FrameStats::heapBytes();
    recordMany(static_cast<int>(EventLog::kDefaultCapacity) * 20);
    EXPECT_EQ(log.events().size(), EventLog::kDefaultCapacity);
    // Twenty rings' worth more events leave the heap where a full ring had it (a few blocks of
    // the ring's storage come and go as it turns).
    const auto grown =
        static_cast<long long>(FrameStats::heapBytes()) - static_cast<long long>(full);
    EXPECT_LT(grown, 16 * 1024) << "the heap grew by " << grown << " bytes";
}

TEST(EventLog, ReadsBackOnlyWholeEventLines) {
    struct Case {
        const char* name;
        const char* line;
        bool read;
    };
    // A line is taken whole or not at all: a missing field gets no default, and a run given as the
    // text "3" is not converted to a number.
    const Case cases[] = {
        {"an event", R"({"run":3,"t":1.5,"service":"ads","event":"init","level":2,"params":{}})",
         true},
        {"not JSON", "{\"run\":3", false},
        {"not an object", "[1,2]", false},
        {"no params", R"({"run":3,"t":1.5,"service":"ads","event":"init","level":2})", false},
        {"a text run",
         R"({"run":"3","t":1.5,"service":"ads","event":"init","level":2,"params":{}})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = ServiceEvent::fromLine(c.line);
        EXPECT_EQ(e.has_value(), c.read);
        if (e) {
            EXPECT_EQ(e->run, 3);
            EXPECT_EQ(e->t, 1.5);
            EXPECT_EQ(e->service, "ads");
            EXPECT_EQ(e->event, "init");
            EXPECT_EQ(e->level, 2);
        }
    }
}

TEST(EventLog, ReadsNoLinesFromAnEmptyFolder) {
    TempDir dir;
    // TempDir never created the folder, so this also covers a path that does not exist.
    EXPECT_TRUE(EventLog::readLines(dir.str()).empty());
}

}  // namespace
}  // namespace pb
