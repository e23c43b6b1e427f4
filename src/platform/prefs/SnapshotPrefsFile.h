// The preference store kept as one snapshot text (PrefsSnapshot.h) under one name of a
// SnapshotStorage: every flush replaces the whole snapshot in one write, so a closed page never
// leaves half a flush (half a level-completion wipe) behind.
//
// Opening reads the snapshot. One that cannot be read (not JSON, wrong types) logs one line, is
// kept aside under "<name>.corrupt-<UTC time>" and replaced by an empty snapshot: the game
// starts fresh. When it cannot be kept aside the store goes on in memory and never writes over
// it.
#pragma once

#include <ctime>
#include <string>

#include "platform/prefs/PrefsFile.h"
#include "platform/prefs/SnapshotStorage.h"

namespace pb::prefstore {

class SnapshotPrefsFile final : public File {
public:
    // `storage` outlives the file.
    SnapshotPrefsFile(SnapshotStorage& storage, std::string name);

    // Reads the snapshot under `name` into `values` as described above. `now` stamps the name
    // a damaged snapshot is kept under. With `Access::ReadOnly` it only reads (a damaged
    // snapshot then reads as an empty store and stays where it is) and gives no file.
    static Opened open(SnapshotStorage& storage, const std::string& name,
                       PreferenceStore::Access access, Values& values,
                       std::time_t now = std::time(nullptr));

    Written write(bool cleared, const Changes& changes, const Values& values,
                  std::string& why) override;

private:
    SnapshotStorage& storage_;
    std::string name_;
};

}  // namespace pb::prefstore
