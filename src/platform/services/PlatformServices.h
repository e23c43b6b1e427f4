// What the platform the build compiles adds to the local services once createServices has made
// them. The build links exactly one connectPlatformServices: the desktop's adds nothing; the
// web's (backends/web/WebServices.cpp) hands the event lines to the page, the haptic pulses to
// the browser's vibration and the remote values to the page's remote-config.json.
#pragma once

namespace pb {

struct EngineConfig;
struct Services;

void connectPlatformServices(Services& services, const EngineConfig& config);

}  // namespace pb
