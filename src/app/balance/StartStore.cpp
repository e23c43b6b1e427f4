#include "app/balance/StartStore.h"

#include <filesystem>

#include "economy/IncrementalManager.h"
#include "flow/SavedKeys.h"
#include "pb/core/Log.h"
#include "pb/prefs/PreferenceStore.h"

namespace app::balance {

std::string writeStartStore(const std::string& dataDir, int level) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    const std::string file = (fs::path(dataDir) / "prefs.db").string();
    pb::PreferenceStore store(file);
    // The store as the completion of the level before leaves it for the wipe: the level number
    // advanced and the tutorial done. The wipe then keeps what it keeps.
    store.deleteAll();
    store.setInt(keys::kTutorial, 1);
    store.setInt(keys::kSceneSaved, level);
    IncrementalManager::Wipe(store, level, IncrementalManager::kDefaultStartMoney, false);
    if (!store.persistent() || !store.flush())
        return "balance: the store " + pb::log::quote(file) + " could not be written";
    return {};
}

}  // namespace app::balance
