// The desktop's form of the platform's services: the local services as they are made, with
// the remote values from the data folder's remote-config.json (or --remote-config).
#include "platform/services/PlatformServices.h"

namespace pb {

void connectPlatformServices(Services&, const EngineConfig&) {}

}  // namespace pb
