// The web's preference files: each store one snapshot in the browser's storage (BrowserStorage)
// under "pinbounce:<path>", replaced whole at every flush (SnapshotPrefsFile), so that closing
// the page at any moment leaves the previous or the next flushed state and never half a wipe.
// Where the page has no storage (node) the snapshots live in its memory.
//
// The page reaches the running game's store through two exported calls (page.js):
// pinbounce.prefs() and pinbounce.flush(), the latter also when the page is hidden or closed.
#include <emscripten/emscripten.h>

#include <string>

#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/services/Services.h"
#include "platform/backends/web/BrowserStorage.h"
#include "platform/backends/web/PageBridge.h"
#include "platform/prefs/PrefsFile.h"
#include "platform/prefs/PrefsSnapshot.h"
#include "platform/prefs/SnapshotPrefsFile.h"

namespace pb::prefstore {

Opened openPrefsFile(const std::string& path, PreferenceStore::Access access, Values& values) {
    web::BrowserStorage& storage = web::BrowserStorage::page();
    static bool told = false;
    if (!told && access == PreferenceStore::Access::ReadWrite) {
        log::info(storage.inBrowser()
                      ? "preferences: saved in the browser's storage"
                      : "preferences: no browser storage here; kept in this page's memory");
        told = true;
    }
    return SnapshotPrefsFile::open(storage, "pinbounce:" + path, access, values);
}

}  // namespace pb::prefstore

namespace {

pb::PreferenceStore* runningStore() {
    pb::Engine* engine = pb::Engine::current();
    return engine ? engine->services().prefs.get() : nullptr;
}

}  // namespace

extern "C" {

// pinbounce.flush(): the page is hidden or closed, or a test asks.
EMSCRIPTEN_KEEPALIVE void pb_web_flush_prefs() {
    if (pb::PreferenceStore* store = runningStore()) store->flush();
}

// pinbounce.prefs(): the running store's values, as a snapshot text handed to the page.
EMSCRIPTEN_KEEPALIVE void pb_web_prefs_json() {
    pb::PreferenceStore* store = runningStore();
    if (!store) return;
    pb::prefstore::Values values;
    for (const std::string& key : store->keys()) {
        // A key holds an integer when both defaults of an integer read give the same value.
        if (store->getInt(key, 0) == store->getInt(key, 1)) {
            values.emplace(key, pb::prefstore::Value(store->getInt(key)));
        } else {
            values.emplace(key, pb::prefstore::Value(store->getString(key)));
        }
    }
    pb_page_take_prefs(pb::prefstore::encodeSnapshot(values).c_str());
}
}
