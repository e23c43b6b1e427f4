#include "pb/services/EventLog.h"

#include <cassert>
#include <charconv>
#include <climits>
#include <filesystem>
#include <iterator>
#include <utility>

#include "pb/core/Log.h"
#include "platform/services/RunCounter.h"

namespace pb {
namespace fs = std::filesystem;

namespace {

constexpr const char* kEventsFile = "events.jsonl";

// Invalid UTF-8 in a name or parameter must not stop the line from being written.
std::string dumpLenient(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// The number of earlier runs of the data folder: 0 when it has no counter yet, and (with one
// log line) when the counter cannot be read or does not hold a count.
int readRunCount(const std::string& dataDir) {
    bool readable = true;
    const std::optional<std::string> text = runcounter::read(dataDir, readable);
    if (!readable) {
        log::warn("event log: cannot read the run counter " + runcounter::where(dataDir) +
                  "; counting runs from 0");
        return 0;
    }
    if (!text) return 0;
    const std::string_view digits = trim(*text);
    int value = -1;
    const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || err != std::errc() || end != digits.data() + digits.size() || value < 0 ||
        value == INT_MAX) {
        log::warn("event log: the run counter " + runcounter::where(dataDir) +
                  " does not hold a run count; counting runs from 0");
        return 0;
    }
    return value;
}

nlohmann::json normalizeParams(nlohmann::json params) {
    if (params.is_object()) return params;
    if (params.is_null()) return nlohmann::json::object();
    assert(!"event parameters must be a JSON object");
    return nlohmann::json{{"value", std::move(params)}};
}

}  // namespace

nlohmann::json ServiceEvent::toJson() const {
    return {{"run", run},     {"t", t},         {"service", service},
            {"event", event}, {"level", level}, {"params", params}};
}

EventLog::EventLog() = default;

EventLog::EventLog(const std::string& dataDir, bool saidElsewhere) {
    const fs::path dir(dataDir);
    const fs::path eventsFile = dir / kEventsFile;

    std::error_code ec;
    fs::create_directories(dir, ec);
    run_ = readRunCount(dataDir) + 1;

    std::string problem;
    if (ec) {
        problem = "cannot create the data folder " + dir.string() + " (" + ec.message() + ")";
    } else if (!runcounter::write(dataDir, std::to_string(run_) + "\n")) {
        problem = "cannot write " + runcounter::where(dataDir);
    } else {
        file_.open(eventsFile, std::ios::binary | std::ios::app);
        if (!file_) problem = "cannot open " + eventsFile.string() + " for appending";
    }
    if (!problem.empty()) {
        log::write(saidElsewhere ? log::Level::Debug : log::Level::Warn,
                   "event log: " + problem + "; the events of this run are kept in memory only");
        file_.close();
        return;
    }
    path_ = eventsFile.string();
    log::debug("event log: " + path_ + ", run " + std::to_string(run_));
}

void EventLog::setClock(std::function<double()> gameTime) {
    std::lock_guard lock(mutex_);
    clock_ = std::move(gameTime);
}

void EventLog::setLevelSource(std::function<int()> level) {
    std::lock_guard lock(mutex_);
    level_ = std::move(level);
}

void EventLog::setLineSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(mutex_);
    lineSink_ = std::move(sink);
}

void EventLog::record(std::string_view service, std::string_view event, nlohmann::json params) {
    std::function<int()> level;
    {
        std::lock_guard lock(mutex_);
        level = level_;
    }
    recordWithLevel(service, event, level ? level() : 0, std::move(params));
}

void EventLog::recordWithLevel(std::string_view service, std::string_view event, int level,
                               nlohmann::json params) {
    // The sources run outside the lock: they belong to the engine and the game and may take
    // their own locks.
    std::function<double()> clock;
    {
        std::lock_guard lock(mutex_);
        clock = clock_;
    }
    ServiceEvent e;
    e.t = clock ? clock() : 0.0;
    e.service = std::string(service);
    e.event = std::string(event);
    e.level = level;
    e.params = normalizeParams(std::move(params));

    std::lock_guard lock(mutex_);
    e.run = run_;
    if (file_.is_open() || lineSink_) {
        nlohmann::ordered_json line;
        line["run"] = e.run;
        line["t"] = e.t;
        line["service"] = e.service;
        line["event"] = e.event;
        line["level"] = e.level;
        line["params"] = e.params;
        const std::string text = dumpLenient(line);
        if (file_.is_open()) {
            file_ << text << '\n';
            file_.flush();
            if (!file_) {
                log::warn("event log: writing " + path_ +
                          " failed; the further events of this run are kept in memory only");
                file_.close();
            }
        }
        if (lineSink_) lineSink_(text);
    }
    events_.push_back(std::move(e));
}

std::vector<ServiceEvent> EventLog::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<ServiceEvent> EventLog::find(std::string_view service, std::string_view event) const {
    std::lock_guard lock(mutex_);
    std::vector<ServiceEvent> found;
    for (const auto& e : events_) {
        if (e.service == service && (event.empty() || e.event == event)) found.push_back(e);
    }
    return found;
}

void EventLog::clearMemory() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

std::vector<std::string> EventLog::readLines(const std::string& dataDir) {
    const fs::path file = fs::path(dataDir) / kEventsFile;
    std::error_code ec;
    if (!fs::exists(file, ec)) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        log::warn("event log: cannot read " + file.string());
        return {};
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
    }
    if (in.bad()) log::warn("event log: reading " + file.string() + " failed part way");
    return lines;
}

}  // namespace pb
