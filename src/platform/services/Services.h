// The outside services the game runs with, created by the engine from its configuration.
// Game code uses the narrow interfaces; tests steer the local implementations.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/prefs/PreferenceStore.h"
#include "platform/services/Advertising.h"
#include "platform/services/Analytics.h"
#include "platform/services/Device.h"
#include "platform/services/EventLog.h"
#include "platform/services/RemoteConfig.h"

namespace pb {

struct EngineConfig;

struct Services {
    std::unique_ptr<EventLog> events;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<LocalRemoteConfig> remote;
    std::unique_ptr<LocalLevelAnalytics> levelAnalytics;
    std::unique_ptr<LocalEventAnalytics> eventAnalytics;
    std::unique_ptr<LocalAttribution> attribution;
    std::unique_ptr<LocalAdvertising> ads;
    std::unique_ptr<LocalSocial> social;
    std::unique_ptr<LocalReview> review;
    std::unique_ptr<LocalHaptics> haptics;

    // Advances the services that complete on the main thread.
    void tick(double realDeltaSeconds);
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
