// Where the preference store keeps its values between runs, behind one small interface: on the
// desktop an SQLite file (SqlitePrefsFile.cpp), on the web the browser's storage
// (backends/web/WebPrefsFile.cpp). The build links exactly one openPrefsFile.
#pragma once

#include <memory>
#include <string>

#include "pb/prefs/PreferenceStore.h"

namespace pb::prefstore {

class File {
public:
    virtual ~File() = default;

    enum class Written {
        Yes,    // every change landed, as one unit
        Retry,  // nothing landed, for a reason that may pass (a lock, a full disk)
        Never,  // nothing landed, and writing will not work in this session
    };
    // Writes a delete-all first when `cleared`, then every key of `changes` (true: deleted)
    // with its value in `values`; all of it or nothing. On failure `why` says what failed.
    virtual Written write(bool cleared, const Changes& changes, const Values& values,
                          std::string& why) = 0;
};

struct Opened {
    // Empty when the store goes on in memory only (what went wrong is logged).
    std::unique_ptr<File> file;
    // Values read from a damaged store were kept; the fresh file still has to get them all.
    bool salvaged = false;
};

// Opens the store at `path` (not empty) and reads what it holds into `values`. With
// `Access::ReadOnly` it only reads: it creates, moves and writes nothing, and gives no file.
Opened openPrefsFile(const std::string& path, PreferenceStore::Access access, Values& values);

}  // namespace pb::prefstore
