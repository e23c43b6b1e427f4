/*
 * Passes analytics calls on to the event log. Level events carry the level the caller gives, while
 * the others go through record, which finds the level itself. Only the dependency check may run on
 * another thread, one check at a time, and the destructor waits for it.
 */
#include "pb/services/Analytics.h"

#include <system_error>
#include <utility>

#include "pb/core/Log.h"
#include "pb/prefs/PreferenceStore.h"
#include "pb/services/EventLog.h"

namespace pb {

namespace {
constexpr const char* kLevelService = "level-analytics";
constexpr const char* kEventService = "event-analytics";
}  // namespace

// --- level analytics ---------------------------------------------------------------------

LocalLevelAnalytics::LocalLevelAnalytics(EventLog& log, PreferenceStore& prefs) : log_(log) {
    // Written only once: a version already stored stays, even if it differs from kDataVersion.
    if (!prefs.hasKey(kVersionKey)) prefs.setString(kVersionKey, kDataVersion);
}

void LocalLevelAnalytics::levelStarted(int level) {
    log_.recordWithLevel(kLevelService, "level_started", level);
}

void LocalLevelAnalytics::levelCompleted(int level) {
    log_.recordWithLevel(kLevelService, "level_completed", level);
}

void LocalLevelAnalytics::levelFailed(int level) {
    log_.recordWithLevel(kLevelService, "level_failed", level);
}

void LocalLevelAnalytics::customEvent(std::string_view name, int level) {
    log_.recordWithLevel(kLevelService, name, level);
}

// --- event analytics ---------------------------------------------------------------------

LocalEventAnalytics::LocalEventAnalytics(EventLog& log) : log_(log) {}

// The worker uses the log, and destroying a joinable std::thread ends the program, so the
// destructor waits.
LocalEventAnalytics::~LocalEventAnalytics() {
    waitForDependencyCheck();
}

void LocalEventAnalytics::waitForDependencyCheck() {
    if (worker_.joinable()) worker_.join();
}

void LocalEventAnalytics::checkAndFixDependencies(std::function<void(int status)> done) {
    // Assigning to worker_ while it is still joinable would end the program, so an earlier check
    // is joined first.
    waitForDependencyCheck();
    // The status is taken now: the worker must not read a member the main thread may change.
    auto check = [&log = log_, status = status_, done = std::move(done)] {
        // When a thread was started, done runs on it and not on the caller's, and it runs before
        // the event is recorded.
        if (done) done(status);
        log.record(kEventService, "dependency_check", {{"status", status}});
    };
#ifdef PINBOUNCE_NO_THREADS
    // A build without threads (the web's) completes the check on the calling thread.
    check();
    return;
#endif
    try {
        // The thread gets a copy, which leaves check and its done whole for the fallback below.
        worker_ = std::thread(check);
    } catch (const std::system_error& e) {
        log::error(std::string("event analytics: cannot start the dependency check thread (") +
                   e.what() + "); completing it on the calling thread");
        check();
    }
}

void LocalEventAnalytics::setCollectionEnabled(bool enabled) {
    log_.record(kEventService, "collection_enabled", {{"enabled", enabled}});
}

void LocalEventAnalytics::initializeDefaultApp() {
    log_.record(kEventService, "default_app");
}

void LocalEventAnalytics::logEvent(std::string_view name,
                                   const std::vector<AnalyticsParameter>& params) {
    auto object = nlohmann::json::object();
    for (const auto& p : params) {
        // Each value keeps its own type in the JSON. If two parameters share a name, the later one
        // wins.
        std::visit([&](const auto& value) { object[p.name] = value; }, p.value);
    }
    log_.record(kEventService, name, std::move(object));
}

// --- attribution -------------------------------------------------------------------------

void LocalAttribution::trackEvent(std::string_view token) {
    log_.record("attribution", "track", {{"token", token}});
}

}  // namespace pb
