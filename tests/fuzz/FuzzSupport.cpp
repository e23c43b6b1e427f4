/*
 * Gives the fuzz targets two ways to stop a run, a watched log and a plain check, both ending in
 * abort after a message on stderr.
 */
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pb/core/Log.h"

namespace fuzz {

void holdTheLog() {
    // The static's initialiser runs once, so calling this for every input installs the sink a
    // single time.
    static const bool held = [] {
        pb::log::setLevel(pb::log::Level::Info);
        pb::log::setSink([](pb::log::Level, std::string_view line) {
            if (line.size() > kLongestLine || line.find('\n') != std::string_view::npos) {
                std::fprintf(stderr,
                             "fuzz: a log line of %zu bytes, or of more than one line: %.*s\n",
                             line.size(), static_cast<int>(std::min<size_t>(line.size(), 2000)),
                             line.data());
                std::abort();
            }
        });
        return true;
    }();
    (void)held;
}

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

}  // namespace fuzz
