// The browser's storage (localStorage) as the preference snapshots' medium: each name one
// entry, written by one setItem, so an entry holds the old text or the new one and never a
// part. Where the page has no storage (node, a browser that refuses it) the entries live in
// the page's memory instead and end with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefs/SnapshotStorage.h"

namespace pb::web {

class BrowserStorage final : public prefstore::SnapshotStorage {
public:
    // The page's one storage.
    static BrowserStorage& page();

    // True when the entries reach the browser's storage, false when they stay in memory.
    bool inBrowser() const;

    std::optional<std::string> read(std::string_view name) override;
    prefstore::File::Written write(std::string_view name, std::string_view text,
                                   std::string& why) override;

    // The names stored that begin with `prefix`, sorted (for tests and tools).
    std::vector<std::string> names(std::string_view prefix) const;
    // Writes that landed since the page started (for tests).
    uint64_t writeCount() const { return writes_; }

private:
    BrowserStorage() = default;
    uint64_t writes_ = 0;
};

}  // namespace pb::web
