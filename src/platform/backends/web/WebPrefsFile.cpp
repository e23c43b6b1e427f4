// The web's preference file, for now a snapshot in the module's memory: each flush lands in it
// as one unit, exactly as the desktop's file takes it. Saving the snapshot in the browser's
// storage, and reading it back at start, is still to come; until then nothing outlives the
// page.
#include <memory>
#include <string>

#include "pb/core/Log.h"
#include "platform/prefs/PrefsFile.h"

namespace pb::prefstore {

namespace {

class WebPrefsFile final : public File {
public:
    Written write(bool cleared, const Changes& changes, const Values& values,
                  std::string&) override {
        if (cleared) snapshot_.clear();
        for (const auto& [key, deleted] : changes) {
            if (deleted) {
                snapshot_.erase(key);
            } else if (const auto it = values.find(key); it != values.end()) {
                snapshot_.insert_or_assign(key, it->second);
            }
        }
        return Written::Yes;
    }

private:
    Values snapshot_;
};

}  // namespace

Opened openPrefsFile(const std::string& path, PreferenceStore::Access access, Values&) {
    log::info("preferences: " + path +
              " is kept in this page's memory; the browser's storage is not used yet");
    if (access == PreferenceStore::Access::ReadOnly) return {};
    return Opened{std::make_unique<WebPrefsFile>()};
}

}  // namespace pb::prefstore
