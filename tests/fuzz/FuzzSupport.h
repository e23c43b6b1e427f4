// What the fuzz targets share: the log held to what the game promises of it, and a check that
// stops the run with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

// The longest line the log may carry: a line quotes only the first 64 bytes of an outside value
// (each escaped to at most four characters), so even two quotes at their longest and the words
// around them stay well under it, while a value written out whole would not.
inline constexpr size_t kLongestLine = 1024;

// Once per process: the log goes quiet (nothing is printed while the fuzzer runs), and a line
// that is longer than kLongestLine bytes or spans more than one line stops the run.
void holdTheLog();

// Stops the run (a finding) with `what` when `ok` is false.
void check(bool ok, const char* what);

inline std::string_view text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
