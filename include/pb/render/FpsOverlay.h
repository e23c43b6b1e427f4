// The frame figures over every frame (--show-fps, the F key): a small dark pill at the right
// edge of the output, below the top bars (clear of the money), with the frames a second, the
// time of a frame and the drawing's time inside the driver's calls, and below them that time
// split into update, physics, building the draw list and drawing, in milliseconds.
#pragma once

#include <string>

#include "pb/core/FrameStats.h"

namespace pb {

class DrawList;
class TextCache;

class FpsOverlay {
public:
    // The pill's two lines for `figures`.
    static std::string text(const FrameStats::Summary& figures);
    // Records the pill over everything recorded so far.
    static void record(DrawList& list, TextCache& cache, const FrameStats::Summary& figures);
};

}  // namespace pb
