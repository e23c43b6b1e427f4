/*
 * Keeps the events of a run in a bounded memory list and, when the data folder can be written,
 * appends each as one JSON line to a file shared by all runs. The constructor with a folder takes
 * a run number from a counter there, and that number tells this run's lines from older ones.
 * record adds the current level and hands over to recordWithLevel, which does the work. mutex_
 * guards the shared state, so events may come from several threads. Once writing fails, the log
 * goes on without the file.
 */
#include "pb/services/EventLog.h"

#include <algorithm>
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
    // An indent of -1 keeps the event on one line, as the line-by-line readers of the file need.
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
    // The whole trimmed text must be a number: 12 with a line break after it gives 12, while "12x"
    // stops early and is refused. INT_MAX is refused because the constructor adds 1.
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
    // Stops a build with asserts; without them the value is wrapped, so 5 becomes {"value": 5}.
    assert(!"event parameters must be a JSON object");
    return nlohmann::json{{"value", std::move(params)}};
}

}  // namespace

nlohmann::json ServiceEvent::toJson() const {
    return {{"run", run},     {"t", t},         {"service", service},
            {"event", event}, {"level", level}, {"params", params}};
}

std::optional<ServiceEvent> ServiceEvent::fromLine(std::string_view line) {
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto member = [&j](const char* name) -> const nlohmann::json* {
        const auto it = j.find(name);
        return it == j.end() ? nullptr : &*it;
    };
    const nlohmann::json* run = member("run");
    const nlohmann::json* t = member("t");
    const nlohmann::json* service = member("service");
    const nlohmann::json* event = member("event");
    const nlohmann::json* level = member("level");
    const nlohmann::json* params = member("params");
    // All six members must be there with the right type; t may be whole or fractional, and further
    // members are ignored.
    if (!run || !run->is_number_integer() || !t || !t->is_number() || !service ||
        !service->is_string() || !event || !event->is_string() || !level ||
        !level->is_number_integer() || !params || !params->is_object())
        return std::nullopt;
    ServiceEvent e;
    e.run = run->get<int>();
    e.t = t->get<double>();
    e.service = service->get<std::string>();
    e.event = event->get<std::string>();
    e.level = level->get<int>();
    e.params = *params;
    return e;
}

// A capacity of 0 becomes 1, because recordWithLevel drops the oldest event from a full list and
// needs one to drop.
EventLog::EventLog(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

EventLog::EventLog(const std::string& dataDir, size_t capacity, FolderProblem said)
    : capacity_(std::max<size_t>(capacity, 1)) {
    const fs::path dir(dataDir);
    const fs::path eventsFile = dir / kEventsFile;

    std::error_code ec;
    fs::create_directories(dir, ec);
    // The first run is 1. The number is set even when the folder fails, so events in memory still
    // carry one.
    run_ = readRunCount(dataDir) + 1;

    // The counter is saved before the events file is opened: if it could not be, the next run
    // would take the same number and its lines would mix with this run's.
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
        log::write(said == FolderProblem::SaidElsewhere ? log::Level::Debug : log::Level::Warn,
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
    // Called without the lock, which recordWithLevel takes itself. Without a level source the
    // level is 0.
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

    // One lock covers the file, the sink and the memory list, so all three get the events in the
    // same order. The sink runs under it and must not call back into this log.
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
            // Flushed per event, so that allEvents can read the line back and a failed write shows
            // at once.
            file_.flush();
            if (!file_) {
                log::warn("event log: writing " + path_ +
                          " failed; the further events of this run are kept in memory only");
                file_.close();
            }
        }
        if (lineSink_) lineSink_(text);
    }
    // With a capacity of 3, a fourth event pushes out the first; recorded_ still goes up to 4.
    if (events_.size() == capacity_) events_.pop_front();
    events_.push_back(std::move(e));
    ++recorded_;
}

std::vector<ServiceEvent> EventLog::events() const {
    std::lock_guard lock(mutex_);
    return {events_.begin(), events_.end()};
}

// Searches memory only, so events pushed out by newer ones are missing. An empty event name
// matches every event of the service.
std::vector<ServiceEvent> EventLog::find(std::string_view service, std::string_view event) const {
    std::lock_guard lock(mutex_);
    std::vector<ServiceEvent> found;
    for (const auto& e : events_) {
        if (e.service == service && (event.empty() || e.event == event)) found.push_back(e);
    }
    return found;
}

std::vector<ServiceEvent> EventLog::allEvents() const {
    std::lock_guard lock(mutex_);
    // Without the file (none, or one whose writing failed) memory is all there is.
    if (!file_.is_open()) return {events_.begin(), events_.end()};
    // The file is flushed line by line under the lock, so it holds whole lines here.
    std::vector<ServiceEvent> all;
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::optional<ServiceEvent> e = ServiceEvent::fromLine(line);
        // The file may hold earlier runs and lines that do not parse; both are passed over.
        if (e && e->run == run_) all.push_back(std::move(*e));
    }
    return all;
}

// Also covers events already dropped from memory, as long as the file is open. allEvents takes the
// lock and returns copies, so they can be moved from here.
std::vector<ServiceEvent> EventLog::findAll(std::string_view service,
                                            std::string_view event) const {
    std::vector<ServiceEvent> found;
    for (auto& e : allEvents()) {
        if (e.service == service && (event.empty() || e.event == event))
            found.push_back(std::move(e));
    }
    return found;
}

uint64_t EventLog::recordedCount() const {
    std::lock_guard lock(mutex_);
    return recorded_;
}

// Leaves the file, the run number and recorded_ alone, so allEvents still finds the events in an
// open file.
void EventLog::clearMemory() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

// Returns the lines of all runs as raw text, unparsed. A missing file gives an empty list without
// a warning.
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
    // Lines read before the failure are still returned; reaching the end of the file does not set
    // bad.
    if (in.bad()) log::warn("event log: reading " + file.string() + " failed part way");
    return lines;
}

}  // namespace pb
