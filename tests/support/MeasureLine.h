// The line `--measure` prints at the end of a run, headless or in the window, read back.
#pragma once

#include <cstdio>
#include <string>

namespace pbtest {

struct MeasureLine {
    long long frames = 0;
    double wallSeconds = 0, perFrameMs = 0, medianMs = 0, p99Ms = 0, threadMs = 0, processMs = 0,
           heapMiB = 0, residentMiB = 0;
};

// False when `text` holds no such line.
inline bool parseMeasureLine(const std::string& text, MeasureLine& m) {
    const size_t at = text.find("pinbounce: measured ");
    if (at == std::string::npos) return false;
    return std::sscanf(text.c_str() + at,
                       "pinbounce: measured %lld frames in %lf s of wall time (%lf ms a frame), "
                       "frame time median %lf ms, 99th percentile %lf ms, processor time a frame "
                       "%lf ms on the main thread, %lf ms in the process, peak heap %lf MiB, "
                       "peak memory %lf MiB",
                       &m.frames, &m.wallSeconds, &m.perFrameMs, &m.medianMs, &m.p99Ms, &m.threadMs,
                       &m.processMs, &m.heapMiB, &m.residentMiB) == 9;
}

}  // namespace pbtest
