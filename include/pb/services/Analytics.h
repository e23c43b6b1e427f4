// Level analytics, event analytics and attribution: narrow interfaces of outside services,
// with local implementations that record what they receive in the event log.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace pb {

class EventLog;
class PreferenceStore;

class LevelAnalytics {
public:
    virtual ~LevelAnalytics() = default;
    virtual void levelStarted(int level) = 0;
    virtual void levelCompleted(int level) = 0;
    virtual void levelFailed(int level) = 0;
    virtual void customEvent(std::string_view name, int level) = 0;
};

// Records "level_started" / "level_completed" / "level_failed" / the custom name under the
// service "level-analytics". At construction it writes its data version under the preference
// key "key_versionCorvid" when that key is absent.
class LocalLevelAnalytics final : public LevelAnalytics {
public:
    static constexpr const char* kVersionKey = "key_versionCorvid";
    static constexpr const char* kDataVersion = "1";
    LocalLevelAnalytics(EventLog& log, PreferenceStore& prefs);
    void levelStarted(int level) override;
    void levelCompleted(int level) override;
    void levelFailed(int level) override;
    void customEvent(std::string_view name, int level) override;

private:
    EventLog& log_;
};

struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, double> value;
};

class EventAnalytics {
public:
    virtual ~EventAnalytics() = default;
    // Completes with a dependency status (0: available). The completion may run on another
    // thread: it must not touch game state.
    virtual void checkAndFixDependencies(std::function<void(int status)> done) = 0;
    // Waits for a running dependency check to complete: the engine does before it goes, so
    // that no completion outlives it.
    virtual void waitForDependencyCheck() = 0;
    virtual void setCollectionEnabled(bool enabled) = 0;
    virtual void initializeDefaultApp() = 0;
    virtual void logEvent(std::string_view name, const std::vector<AnalyticsParameter>& params) = 0;
};

// Service "event-analytics". The dependency check completes on a worker thread with the
// status set by setDependencyStatus (default 0).
class LocalEventAnalytics final : public EventAnalytics {
public:
    explicit LocalEventAnalytics(EventLog& log);
    ~LocalEventAnalytics() override;  // joins the worker
    void setDependencyStatus(int status) { status_ = status; }
    void waitForDependencyCheck() override;

    void checkAndFixDependencies(std::function<void(int status)> done) override;
    void setCollectionEnabled(bool enabled) override;
    void initializeDefaultApp() override;
    void logEvent(std::string_view name, const std::vector<AnalyticsParameter>& params) override;

private:
    EventLog& log_;
    int status_ = 0;
    std::thread worker_;
};

class Attribution {
public:
    virtual ~Attribution() = default;
    virtual void trackEvent(std::string_view token) = 0;
};

// Service "attribution", event "track" with {"token": ...}.
class LocalAttribution final : public Attribution {
public:
    explicit LocalAttribution(EventLog& log) : log_(log) {}
    void trackEvent(std::string_view token) override;

private:
    EventLog& log_;
};

}  // namespace pb
