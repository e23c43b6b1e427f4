// The store a level above 1 starts with: what the wipe at the completion of the level before it
// leaves (the level number, the tutorial done, one ball of the level, the start money).
#pragma once

#include <string>

namespace app::balance {

// Writes it into `<dataDir>/prefs.db` (the folder is made); returns why it could not, or empty.
std::string writeStartStore(const std::string& dataDir, int level);

}  // namespace app::balance
