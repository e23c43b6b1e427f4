// The preference store as one text: the whole store in a single JSON object, for a medium that
// keeps one entry per store and replaces it whole at every flush (the web's browser storage).
//
//   {"version":1,"values":{"Money":500,"key_versionCorvid":""}}
//
// An integer value is a JSON integer (32-bit signed), a string value a JSON string; the keys
// are written sorted.
#pragma once

#include <string>
#include <string_view>

#include "pb/prefs/PreferenceStore.h"

namespace pb::prefstore {

inline constexpr int kSnapshotVersion = 1;

// Invalid UTF-8 in a key or a string is written as U+FFFD rather than refused.
std::string encodeSnapshot(const Values& values);

// Reads a snapshot into `values` (replacing what it held). False, with `why` saying in one
// short clause what is wrong, when the text is not JSON, not a snapshot of this version, or
// holds a value that is neither a 32-bit integer nor a string; `values` is then empty.
bool decodeSnapshot(std::string_view text, Values& values, std::string& why);

}  // namespace pb::prefstore
