// The web's run counter: an entry of the browser's storage (BrowserStorage), "pinbounce:" and
// the data folder's `runs` path, beside the preference snapshot "pinbounce:/data/prefs.db", so
// that a reload of the page counts as the next run. One setItem replaces it whole. Where the
// page has no storage (node) it lives in the page's memory.
#include "platform/backends/web/BrowserStorage.h"
#include "platform/services/RunCounter.h"

namespace pb::runcounter {

namespace {

std::string entryOf(const std::string& dataDir) {
    std::string path = dataDir;
    if (!path.empty() && path.back() != '/') path += '/';
    return "pinbounce:" + path + "runs";
}

}  // namespace

std::string where(const std::string& dataDir) {
    return "the browser's storage entry " + entryOf(dataDir);
}

std::optional<std::string> read(const std::string& dataDir, bool& readable) {
    readable = true;
    return web::BrowserStorage::page().read(entryOf(dataDir));
}

bool write(const std::string& dataDir, std::string_view text) {
    std::string why;
    return web::BrowserStorage::page().write(entryOf(dataDir), text, why) ==
           prefstore::File::Written::Yes;
}

}  // namespace pb::runcounter
