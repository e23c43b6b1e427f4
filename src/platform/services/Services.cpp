/*
 * Builds the set of services the engine runs with and gives game code short functions to reach
 * them. createServices makes the preferences and the event log first, since the others are
 * constructed from them, and lets the platform add its part last, when the members are all filled.
 * The short functions go through engine() and dereference without a test, so they need an engine
 * whose services exist.
 */
#include "pb/services/Services.h"

#include <cstdlib>
#include <filesystem>

#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "platform/services/PlatformServices.h"

namespace pb {

void Services::tick(double realDeltaSeconds) {
    ads->tick(realDeltaSeconds);
    social->tick();
    review->tick();
}

// This and the casts below give null when the member is empty or holds another implementation.
LocalRemoteConfig* Services::localRemote() const {
    return dynamic_cast<LocalRemoteConfig*>(remote.get());
}
LocalEventAnalytics* Services::localEventAnalytics() const {
    return dynamic_cast<LocalEventAnalytics*>(eventAnalytics.get());
}
LocalAdvertising* Services::localAds() const {
    return dynamic_cast<LocalAdvertising*>(ads.get());
}
LocalSocial* Services::localSocial() const {
    return dynamic_cast<LocalSocial*>(social.get());
}
LocalReview* Services::localReview() const {
    return dynamic_cast<LocalReview*>(review.get());
}

std::string defaultDataDir() {
    // A variable that is set but empty counts as unset, so the next choice is tried.
    if (const char* d = std::getenv("PINBOUNCE_DATA_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        return (std::filesystem::path(x) / "pinbounce").string();
    if (const char* h = std::getenv("HOME"); h && *h)
        return (std::filesystem::path(h) / ".local/share/pinbounce").string();
    // The last resort is relative, so it depends on the working directory.
    return "pinbounce-data";
}

std::unique_ptr<Services> createServices(const EngineConfig& config) {
    auto s = std::make_unique<Services>();
    const bool onDisk = !config.dataDir.empty();
    // Made before the event log, which is told whether this store could persist.
    s->prefs = onDisk ? std::make_unique<PreferenceStore>(
                            (std::filesystem::path(config.dataDir) / "prefs.db").string())
                      : std::make_unique<PreferenceStore>();
    // A data folder that cannot be written is said once, by the store that keeps the saved game.
    s->events = onDisk ? std::make_unique<EventLog>(config.dataDir, EventLog::kDefaultCapacity,
                                                    s->prefs->persistent()
                                                        ? EventLog::FolderProblem::Say
                                                        : EventLog::FolderProblem::SaidElsewhere)
                       : std::make_unique<EventLog>();
    std::string remotePath = config.remoteConfigPath;
    // A configured path wins, even if its file is missing; the data folder's own file is taken
    // only when it exists.
    if (remotePath.empty() && onDisk) {
        auto candidate = std::filesystem::path(config.dataDir) / "remote-config.json";
        std::error_code ec;
        if (std::filesystem::exists(candidate, ec)) remotePath = candidate.string();
    }
    s->remote = std::make_unique<LocalRemoteConfig>(
        remotePath.empty() ? LocalRemoteConfig() : LocalRemoteConfig::fromFile(remotePath));
    // The log and the store live on the heap, so their addresses hold when `s` is returned.
    // Services declares both before the members built from them, so they are destroyed after
    // those.
    s->levelAnalytics = std::make_unique<LocalLevelAnalytics>(*s->events, *s->prefs);
    s->eventAnalytics = std::make_unique<LocalEventAnalytics>(*s->events);
    s->attribution = std::make_unique<LocalAttribution>(*s->events);
    auto modes = parseAdModes(config.adModes);
    if (!modes) {
        log::warn("ads: unknown advertisement mode " + log::quote(config.adModes) +
                  ", using finish");
        // An unreadable setting costs only a warning; startup goes on with the one mode.
        modes = std::vector<AdMode>{AdMode::Finish};
    }
    s->ads = std::make_unique<LocalAdvertising>(*s->events, *modes);
    s->social = std::make_unique<LocalSocial>(*s->events);
    s->review = std::make_unique<LocalReview>(*s->events);
    s->haptics = std::make_unique<LocalHaptics>();
    connectPlatformServices(*s, config);
    return s;
}

PreferenceStore& prefs() {
    return *engine().services().prefs;
}
RemoteConfig& remoteConfig() {
    return *engine().services().remote;
}
LevelAnalytics& levelAnalytics() {
    return *engine().services().levelAnalytics;
}
EventAnalytics& eventAnalytics() {
    return *engine().services().eventAnalytics;
}
Attribution& attribution() {
    return *engine().services().attribution;
}
Advertising& ads() {
    return *engine().services().ads;
}
Social& social() {
    return *engine().services().social;
}
Review& review() {
    return *engine().services().review;
}
Haptics& haptics() {
    return *engine().services().haptics;
}

}  // namespace pb
