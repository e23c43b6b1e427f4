// A medium that keeps texts by name and replaces one whole in a single step (the browser's
// storage on the web): what the preference store's snapshot file writes to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/prefs/PrefsFile.h"

namespace pb::prefstore {

class SnapshotStorage {
public:
    virtual ~SnapshotStorage() = default;
    // The text stored under `name`; empty when there is none.
    virtual std::optional<std::string> read(std::string_view name) = 0;
    // Replaces the text under `name` with `text` in one step: afterwards it holds the old text
    // or the new one, never a part. On failure `why` says what failed.
    virtual File::Written write(std::string_view name, std::string_view text, std::string& why) = 0;
};

}  // namespace pb::prefstore
