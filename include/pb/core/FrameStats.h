// The frames measured: the time of each frame split into its phases (update, physics, building
// the draw list, drawing), on a steady clock; the frame times of the whole run for the median
// and the 99th percentile; the processor time of the main thread and of the process; the game's
// own heap (core/HeapCounter) and the resident memory.
//
// Measuring (splitProcessorTime), the main thread's processor time is also split: each phase
// takes the thread's time since the phase before it (the physics phase includes the components'
// fixed steps that precede each step), and the time inside the driver's calls while drawing and
// presenting (addDriverTime, in the draw phase) is kept apart, so that the game's own work can be
// told from the driver's.
//
// The engine opens a frame at the start of Engine::frame, and the frame lasts until the end of
// the last phase recorded before the next one opens (the drawing and the presenting, when the
// frame is drawn): the time spent waiting for the next frame is not part of it. The figures on
// show (shown()) are averages over about half a second of frames, so that they can be read.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pb/core/CallTime.h"

namespace pb {

enum class FramePhase { Update, Physics, Record, Draw, Count };

// What a stretch of the driver's time was spent on: the calls that draw a frame (uploads, draw
// calls) or showing it (the swap).
enum class DriverWork { Drawing, Presenting };

class FrameStats {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kPhases = static_cast<size_t>(FramePhase::Count);

    // Averages over a stretch of recent frames.
    struct Summary {
        double framesPerSecond = 0;
        double frameMs = 0;
        std::array<double, kPhases> phaseMs{};
        double driverMs = 0;  // of the draw phase, inside the driver's calls (wall time)
    };

    // What a whole run comes to (Engine::frameStats().run(), printed by --measure).
    struct Run {
        int64_t frames = 0;
        double medianFrameMs = 0;
        double p99FrameMs = 0;
        double threadCpuMsPerFrame = 0;   // the main thread
        double processCpuMsPerFrame = 0;  // every thread of the process
        size_t peakHeapBytes = 0;
        size_t peakResidentBytes = 0;
        // The wall time a frame in each phase (the draw phase includes the driver's), measured
        // alike in every build, the browser's included.
        std::array<double, kPhases> phaseMsPerFrame{};
        // With the processor time split (splitProcessorTime), the main thread's processor time
        // a frame: in each phase (the draw phase includes the driver's), inside the driver's
        // calls while drawing and while presenting, and the driver's wall time on the main
        // thread (waits included). Zero without.
        std::array<double, kPhases> phaseCpuMsPerFrame{};
        double driverDrawingCpuMsPerFrame = 0;
        double driverPresentingCpuMsPerFrame = 0;
        double driverWallMsPerFrame = 0;
    };

    FrameStats();

    // Opens a frame (closing the one before).
    void beginFrame();
    // Adds the time from `start` to now to `phase` of the open frame.
    void addPhase(FramePhase phase, Clock::time_point start);
    // Closes the open frame, if any (at the end of a run).
    void endFrame();
    // Reads the main thread's processor time at each phase from now on (each read costs a
    // system call; headless frames are short, so only a measured run asks for it).
    void splitProcessorTime(bool on) { splitCpu_ = on; }
    // Adds time the main thread spent inside the driver's calls in the open frame (shown with
    // the figures; the processor time only with the split).
    void addDriverTime(DriverWork work, const CallTime& time);

    int64_t frames() const { return frames_; }
    // The last closed frame's phases.
    double lastPhaseMs(FramePhase phase) const { return last_[index(phase)]; }
    // The figures on show; before half a second of frames, those so far.
    Summary shown() const;
    Run run();

    // The game's own heap in use now (core/HeapCounter); run() has its peak.
    static size_t heapBytes();
    // Resident memory now and the most it has been, in bytes.
    static size_t residentBytes();
    static size_t peakResidentBytes();
    // Processor time of the calling thread and of the whole process, in seconds.
    static double threadCpuSeconds();
    static double processCpuSeconds();

    // The frame figures drawn over every frame (--show-fps, the F key).
    bool overlayShown() const { return overlay_; }
    void setOverlayShown(bool shown) { overlay_ = shown; }
    void toggleOverlay() { overlay_ = !overlay_; }

private:
    static size_t index(FramePhase phase) { return static_cast<size_t>(phase); }
    void close();

    // Frame times in steps of 10 microseconds up to 100 ms; longer frames share the last one.
    static constexpr double kBucketMs = 0.01;
    static constexpr size_t kBuckets = 10001;
    double percentileMs(double share) const;

    bool open_ = false;
    Clock::time_point frameStart_{};
    Clock::time_point frameEnd_{};
    std::array<double, kPhases> phases_{};
    double driverMs_ = 0;  // the open frame's
    std::array<double, kPhases> last_{};
    std::array<double, kPhases> runPhaseMs_{};
    int64_t frames_ = 0;
    std::vector<uint32_t> histogram_;

    // The stretch of frames the shown figures average.
    Clock::time_point stretchStart_{};
    int64_t stretchFrames_ = 0;
    double stretchWorkMs_ = 0;
    std::array<double, kPhases> stretchPhases_{};
    double stretchDriverMs_ = 0;
    Summary shown_;
    bool hasShown_ = false;

    bool splitCpu_ = false;
    double cpuMark_ = 0;  // the main thread's processor seconds at the last phase's end
    std::array<double, kPhases> runPhaseCpuMs_{};
    double runDriverDrawingCpuMs_ = 0;
    double runDriverPresentingCpuMs_ = 0;
    double runDriverWallMs_ = 0;

    double threadCpuAtStart_ = 0;
    double processCpuAtStart_ = 0;
    bool overlay_ = false;
};

}  // namespace pb
