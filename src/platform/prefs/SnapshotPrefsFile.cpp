#include "platform/prefs/SnapshotPrefsFile.h"

#include <memory>
#include <utility>

#include "pb/core/Log.h"
#include "platform/prefs/PrefsSnapshot.h"

namespace pb::prefstore {

namespace {

constexpr const char* kLogPrefix = "preferences: ";

// "20261225T074000Z": when a damaged snapshot was kept aside.
std::string utcStamp(std::time_t now) {
    std::tm parts{};
    char text[32] = "unknown-time";
    if (gmtime_r(&now, &parts)) std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// A name under `storage` that holds nothing yet, for the damaged snapshot of `name`.
std::string asideName(SnapshotStorage& storage, const std::string& name, std::time_t now) {
    const std::string base = name + ".corrupt-" + utcStamp(now);
    std::string candidate = base;
    for (int n = 2; storage.read(candidate); ++n) candidate = base + "-" + std::to_string(n);
    return candidate;
}

}  // namespace

SnapshotPrefsFile::SnapshotPrefsFile(SnapshotStorage& storage, std::string name)
    : storage_(storage), name_(std::move(name)) {}

Opened SnapshotPrefsFile::open(SnapshotStorage& storage, const std::string& name,
                               PreferenceStore::Access access, Values& values, std::time_t now) {
    values.clear();
    const std::optional<std::string> text = storage.read(name);
    std::string why;
    if (text && !decodeSnapshot(*text, values, why)) {
        if (access == PreferenceStore::Access::ReadOnly) {
            log::warn(kLogPrefix + name + " is not a readable snapshot (" + why +
                      "); reading it as an empty store");
            return {};
        }
        const std::string aside = asideName(storage, name, now);
        std::string failed;
        if (storage.write(aside, *text, failed) != File::Written::Yes) {
            log::warn(kLogPrefix + name + " is not a readable snapshot (" + why +
                      ") and cannot be kept aside (" + failed +
                      "); preferences are kept in memory only and it is left as it is");
            return {};
        }
        log::warn(kLogPrefix + name + " is not a readable snapshot (" + why + "); kept it as " +
                  aside + " and started a fresh store");
        // The fresh store replaces the damaged one at once, so that it is kept aside only once.
        if (storage.write(name, encodeSnapshot(values), failed) != File::Written::Yes) {
            log::warn(std::string(kLogPrefix) + "cannot write " + name + " (" + failed +
                      "); preferences are kept in memory only");
            return {};
        }
    }
    if (access == PreferenceStore::Access::ReadOnly) return {};
    return Opened{std::make_unique<SnapshotPrefsFile>(storage, name)};
}

File::Written SnapshotPrefsFile::write(bool, const Changes&, const Values& values,
                                       std::string& why) {
    // The store's values are the whole snapshot after this flush: they replace the stored one
    // in one write, whatever the changes were.
    return storage_.write(name_, encodeSnapshot(values), why);
}

}  // namespace pb::prefstore
