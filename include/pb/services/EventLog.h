// What the outside services received, one JSON object a line in events.jsonl of the data
// folder, across runs: {"run": R, "t": game-seconds, "service": S, "event": E, "level": N,
// "params": {...}}. R counts the runs of that data folder. Safe to call from any thread.
#pragma once

#include <fstream>
#include <functional>
#include <mutex>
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
};

class EventLog {
public:
    // Memory only (tests that need no file): run is 1.
    EventLog();
    // Appends to `<dataDir>/events.jsonl`; the run number comes from `<dataDir>/runs`, which
    // it increments. A folder that cannot be written logs one line (unless `saidElsewhere`:
    // the preference store has already said that the folder cannot be written); events are
    // then kept in memory only.
    explicit EventLog(const std::string& dataDir, bool saidElsewhere = false);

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

    // The events of this run, in order. A copy, since other threads may append.
    std::vector<ServiceEvent> events() const;
    // Events of this run from one service (and of one name when `event` is not empty).
    std::vector<ServiceEvent> find(std::string_view service, std::string_view event = {}) const;
    void clearMemory();
    int run() const { return run_; }
    // The events file; empty when the log is kept in memory only.
    const std::string& path() const { return path_; }

    // Every line of a data folder's events.jsonl (for `pinbounce events`); empty when none.
    static std::vector<std::string> readLines(const std::string& dataDir);

private:
    mutable std::mutex mutex_;
    std::vector<ServiceEvent> events_;
    std::function<double()> clock_;
    std::function<int()> level_;
    std::function<void(const std::string&)> lineSink_;
    std::string path_;
    std::ofstream file_;
    int run_ = 1;
};

}  // namespace pb
