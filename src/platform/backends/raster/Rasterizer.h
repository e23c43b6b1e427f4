// Turns a DrawList into pixels. Each call draws every command into one band of rows, so
// bands can be drawn on different threads at once: each pixel belongs to one band and sees
// the commands in their recorded order, whatever the number of threads.
#pragma once

#include <cstdint>

#include "pb/render/DrawList.h"

namespace pb {

// Opaque 0xAARRGGBB pixels, `pitch` pixels from one row to the next.
struct RasterTarget {
    uint32_t* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
};

class Rasterizer {
public:
    // Draws the commands into rows [y0, y1) of the target (which has the list's size).
    static void run(const DrawList& list, const RasterTarget& target, int y0, int y1);
};

}  // namespace pb
