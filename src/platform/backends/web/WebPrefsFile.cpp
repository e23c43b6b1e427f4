// The web's preference files, for now snapshots in the module's memory, one per path: each
// flush lands in its snapshot as one unit, exactly as the desktop's file takes it, and a store
// opened on the same path later reads it back. Saving the snapshots in the browser's storage,
// and reading them from there at start, is still to come; until then nothing outlives the page.
#include <map>
#include <memory>
#include <string>

#include "pb/core/Log.h"
#include "platform/prefs/PrefsFile.h"

namespace pb::prefstore {

namespace {

// Every snapshot of this page, by path. The web build has no threads.
std::map<std::string, Values>& snapshots() {
    static std::map<std::string, Values> all;
    return all;
}

class WebPrefsFile final : public File {
public:
    explicit WebPrefsFile(std::string path) : path_(std::move(path)) {}

    Written write(bool cleared, const Changes& changes, const Values& values,
                  std::string&) override {
        Values& snapshot = snapshots()[path_];
        if (cleared) snapshot.clear();
        for (const auto& [key, deleted] : changes) {
            if (deleted) {
                snapshot.erase(key);
            } else if (const auto it = values.find(key); it != values.end()) {
                snapshot.insert_or_assign(key, it->second);
            }
        }
        return Written::Yes;
    }

private:
    std::string path_;
};

}  // namespace

Opened openPrefsFile(const std::string& path, PreferenceStore::Access access, Values& values) {
    if (const auto it = snapshots().find(path); it != snapshots().end()) values = it->second;
    if (access == PreferenceStore::Access::ReadOnly) return {};
    static bool told = false;
    if (!told) {
        log::info("preferences: kept in this page's memory; the browser's storage is not used yet");
        told = true;
    }
    return Opened{std::make_unique<WebPrefsFile>(path)};
}

}  // namespace pb::prefstore
