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

// The window's addition to the line: the main thread's processor time a frame split into the
// game's own work and the driver's, and the other threads' time.
struct MeasureSplit {
    double gameMs = 0, updateMs = 0, physicsMs = 0, listMs = 0, issuingMs = 0, driverMs = 0,
           driverDrawingMs = 0, driverPresentingMs = 0, driverWallMs = 0, betweenMs = 0,
           otherThreadsMs = 0;
};

// False when `text` holds no measured line with the split.
inline bool parseMeasureSplit(const std::string& text, MeasureSplit& m) {
    const size_t line = text.find("pinbounce: measured ");
    if (line == std::string::npos) return false;
    const size_t at = text.find("; main thread's processor time a frame: ", line);
    if (at == std::string::npos || text.find('\n', line) < at) return false;
    return std::sscanf(text.c_str() + at,
                       "; main thread's processor time a frame: game %lf ms (update %lf, physics "
                       "%lf, draw list %lf, issuing %lf), driver %lf ms (drawing %lf, presenting "
                       "%lf; %lf ms of wall time), between frames %lf ms; other threads %lf ms",
                       &m.gameMs, &m.updateMs, &m.physicsMs, &m.listMs, &m.issuingMs, &m.driverMs,
                       &m.driverDrawingMs, &m.driverPresentingMs, &m.driverWallMs, &m.betweenMs,
                       &m.otherThreadsMs) == 11;
}

// The wall time a frame of each phase, the line's last part.
struct MeasurePhases {
    double updateMs = 0, physicsMs = 0, listMs = 0, drawingMs = 0;
};

// False when `text` holds no measured line with the phases.
inline bool parseMeasurePhases(const std::string& text, MeasurePhases& m) {
    const size_t line = text.find("pinbounce: measured ");
    if (line == std::string::npos) return false;
    const size_t at = text.find("; wall time a frame: ", line);
    if (at == std::string::npos || text.find('\n', line) < at) return false;
    return std::sscanf(text.c_str() + at,
                       "; wall time a frame: update %lf ms, physics %lf ms, draw list %lf ms, "
                       "drawing %lf ms",
                       &m.updateMs, &m.physicsMs, &m.listMs, &m.drawingMs) == 4;
}

}  // namespace pbtest
