// The web's form of the platform's services: every service event line also goes to the page
// (the browser's console and pinbounce.events()), a light haptic pulse also asks the browser to
// vibrate where it can, and the remote values come from the remote-config.json that page.js
// fetched from beside the page before the game started (unless a path was given).
#include <memory>
#include <optional>
#include <string>

#include "pb/core/Engine.h"
#include "pb/services/Services.h"
#include "platform/backends/web/PageBridge.h"
#include "platform/services/PlatformServices.h"

namespace pb {

namespace {

// Short: a tap's tick, not a buzz.
constexpr int kLightPulseMilliseconds = 15;

}  // namespace

void connectPlatformServices(Services& services, const EngineConfig& config) {
    services.events->setLineSink([](const std::string& line) { pb_page_event_line(line.c_str()); });
    if (auto* haptics = dynamic_cast<LocalHaptics*>(services.haptics.get()))
        haptics->setRumble([] { pb_page_vibrate(kLightPulseMilliseconds); });
    if (config.remoteConfigPath.empty()) {
        if (const std::optional<std::string> text = web::takeText(pb_page_remote_config())) {
            services.remote = std::make_unique<LocalRemoteConfig>(
                LocalRemoteConfig::fromJsonText(*text, "remote-config.json beside the page"));
        }
    }
}

}  // namespace pb
