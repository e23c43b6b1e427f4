// The game's own heap: every allocation made through C++'s operator new in this process is
// counted here (by its usable size), so that the bytes in use and their peak can be read at any
// moment. Memory that C libraries take with malloc themselves (SDL, the graphics driver, the
// font library) is not in it; the resident memory covers those.
#pragma once

#include <cstddef>

namespace pb::heap {

// Bytes handed out by operator new and not yet given back.
size_t inUse();
// The most that has been in use at once since the start (or the last resetPeak()).
size_t peak();
void resetPeak();

}  // namespace pb::heap
