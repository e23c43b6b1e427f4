// The outside services the game runs with, created by the engine from its configuration.
// They are held through their narrow interfaces, so that a platform can bring its own; the
// local implementations (a log of what the game asked for) are the ones made here, and tests and
// the desktop's advertisement screen reach them through the local*() accessors.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pb/prefs/PreferenceStore.h"
#include "pb/services/Advertising.h"
#include "pb/services/Analytics.h"
#include "pb/services/Device.h"
#include "pb/services/EventLog.h"
#include "pb/services/RemoteConfig.h"

namespace pb {

struct EngineConfig;

struct Services {
    std::unique_ptr<EventLog> events;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<RemoteConfig> remote;
    std::unique_ptr<LevelAnalytics> levelAnalytics;
    std::unique_ptr<EventAnalytics> eventAnalytics;
    std::unique_ptr<Attribution> attribution;
    std::unique_ptr<Advertising> ads;
    std::unique_ptr<Social> social;
    std::unique_ptr<Review> review;
    std::unique_ptr<Haptics> haptics;

    // Advances the services that complete on the main thread.
    void tick(double realDeltaSeconds);

    // The local implementation of a service when it is the one running, else null. Owned by
    // these services: valid while they are.
    LocalRemoteConfig* localRemote() const;
    LocalEventAnalytics* localEventAnalytics() const;
    LocalAdvertising* localAds() const;
    LocalSocial* localSocial() const;
    LocalReview* localReview() const;
};

// The data folder given by `--data-dir`, else $PINBOUNCE_DATA_DIR, else
// $XDG_DATA_HOME/pinbounce, else ~/.local/share/pinbounce.
std::string defaultDataDir();

std::unique_ptr<Services> createServices(const EngineConfig& config);

// Shorthands for game code.
PreferenceStore& prefs();
RemoteConfig& remoteConfig();
LevelAnalytics& levelAnalytics();
EventAnalytics& eventAnalytics();
Attribution& attribution();
Advertising& ads();
Social& social();
Review& review();
Haptics& haptics();

}  // namespace pb
