// What the outside services received, one JSON object a line in events.jsonl of the data
// folder, across runs: {"run": R, "t": game-seconds, "service": S, "event": E, "level": N,
// "params": {...}}. R counts the runs of that data folder. The file keeps every event; memory
// keeps only the most recent ones, in a ring of a fixed number of events, so that a long
// session does not grow with them. Safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pb {

struct ServiceEvent {
    int run = 0;
    double t = 0;
    std::string service;  // "level-analytics", "event-analytics", "attribution", "social",
                          // "review", "ads"
    std::string event;
    int level = 0;
    nlohmann::json params = nlohmann::json::object();

    nlohmann::json toJson() const;
    // An event read back from one line of an events file; nullopt when the line is not one.
    static std::optional<ServiceEvent> fromLine(std::string_view line);
};

class EventLog {
public:
    // The events memory keeps by default: some minutes of play (a few hundred kilobytes).
    static constexpr size_t kDefaultCapacity = 1024;

    // Memory only (tests that need no file): run is 1. Memory keeps the last `capacity` events
    // (at least one).
    explicit EventLog(size_t capacity = kDefaultCapacity);
    // Appends to `<dataDir>/events.jsonl`; the run number comes from `<dataDir>/runs`, which
    // it increments. A folder that cannot be written logs one line (unless `said` is
    // SaidElsewhere: the preference store has already said that the folder cannot be written);
    // events are then kept in memory only, within the same ring.
    enum class FolderProblem { Say, SaidElsewhere };
    explicit EventLog(const std::string& dataDir, size_t capacity = kDefaultCapacity,
                      FolderProblem said = FolderProblem::Say);

    // Where the game time and the current level number come from (set by the engine and the
    // game); both default to 0. They are called on the thread that records, which may be a
    // worker thread of a service, so they must be safe to call from any thread.
    void setClock(std::function<double()> gameTime);
    void setLevelSource(std::function<int()> level);
    // Every line recorded from now on is also handed to `sink` (the web's console and page),
    // as it is written to the file; the sink runs while the log is locked and must not record.
    void setLineSink(std::function<void(const std::string& line)> sink);

    // `params` is an object (null counts as an empty object). The line reaches the file before
    // record returns.
    void record(std::string_view service, std::string_view event,
                nlohmann::json params = nlohmann::json::object());
    // As record, with the level given by the caller (level analytics passes its own number).
    void recordWithLevel(std::string_view service, std::string_view event, int level,
                         nlohmann::json params = nlohmann::json::object());

    // The most recent events of this run that memory keeps (at most capacity()), oldest first.
    // A copy, since other threads may append.
    std::vector<ServiceEvent> events() const;
    // Those of them from one service (and of one name when `event` is not empty).
    std::vector<ServiceEvent> find(std::string_view service, std::string_view event = {}) const;
    // Every event of this run, read back from the file (without a file, what memory keeps).
    std::vector<ServiceEvent> allEvents() const;
    // Those of them from one service (and of one name when `event` is not empty).
    std::vector<ServiceEvent> findAll(std::string_view service, std::string_view event = {}) const;
    // Empties memory; the file keeps what it has.
    void clearMemory();
    size_t capacity() const { return capacity_; }
    // The events recorded in this run, those memory no longer keeps included.
    uint64_t recordedCount() const;
    int run() const { return run_; }
    // The events file; empty when the log is kept in memory only.
    const std::string& path() const { return path_; }

    // Every line of a data folder's events.jsonl (for `pinbounce events`); empty when none.
    static std::vector<std::string> readLines(const std::string& dataDir);

private:
    mutable std::mutex mutex_;
    std::deque<ServiceEvent> events_;  // the ring: the newest at the back
    size_t capacity_ = kDefaultCapacity;
    uint64_t recorded_ = 0;
    std::function<double()> clock_;
    std::function<int()> level_;
    std::function<void(const std::string&)> lineSink_;
    std::string path_;
    std::ofstream file_;
    int run_ = 1;
};

}  // namespace pb
