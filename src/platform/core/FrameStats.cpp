/*
 * Measures frames and turns them into live averages over stretches of about half a second and into
 * totals for the whole run. beginFrame opens a frame, addPhase and addDriverTime add to it while
 * it is open, and close folds its wall times into the stretch sums, the run sums and a histogram.
 * A frame left open is closed by the next beginFrame. Percentiles are read from the histogram, so
 * no list of single frames is kept.
 */
#include "pb/core/FrameStats.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/HeapCounter.h"

namespace pb {

namespace {

// How long a stretch of frames the shown figures average.
constexpr auto kStretch = std::chrono::milliseconds(500);

double msBetween(FrameStats::Clock::time_point from, FrameStats::Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double cpuSeconds(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

// The first stretch starts at construction, so time spent before the first frame lowers the first
// frame rate shown.
FrameStats::FrameStats() : histogram_(kBuckets, 0u), stretchStart_(Clock::now()) {}

void FrameStats::beginFrame() {
    close();
    if (frames_ == 0) {
        // Processor time a frame counts from the first frame on, not the start-up before it.
        threadCpuAtStart_ = threadCpuSeconds();
        processCpuAtStart_ = processCpuSeconds();
    }
    const Clock::time_point now = Clock::now();
    if (splitCpu_) cpuMark_ = threadCpuSeconds();
    open_ = true;
    frameStart_ = now;
    // A frame with no phase recorded keeps its end equal to its start and so counts as 0 ms of
    // work.
    frameEnd_ = now;
    phases_.fill(0);
    driverMs_ = 0;
    // Figures are replaced only here, between frames, once the stretch is long enough and holds a
    // closed frame. For example, 30 frames in 500 ms give 30 * 1000 / 500 = 60 frames per second.
    if (now - stretchStart_ >= kStretch && stretchFrames_ > 0) {
        const double frames = static_cast<double>(stretchFrames_);
        shown_.framesPerSecond = frames * 1000.0 / msBetween(stretchStart_, now);
        shown_.frameMs = stretchWorkMs_ / frames;
        for (size_t i = 0; i < kPhases; ++i) shown_.phaseMs[i] = stretchPhases_[i] / frames;
        shown_.driverMs = stretchDriverMs_ / frames;
        hasShown_ = true;
        // The same reading ends one stretch and starts the next, so no time falls between them.
        stretchStart_ = now;
        stretchFrames_ = 0;
        stretchWorkMs_ = 0;
        stretchPhases_.fill(0);
        stretchDriverMs_ = 0;
    }
}

void FrameStats::addPhase(FramePhase phase, Clock::time_point start) {
    if (!open_) return;
    const Clock::time_point now = Clock::now();
    phases_[index(phase)] += msBetween(start, now);
    // The frame's work ends with its last recorded phase; waiting after that lowers the frame rate
    // but does not add to frameMs.
    frameEnd_ = std::max(frameEnd_, now);
    if (splitCpu_) {
        const double cpu = threadCpuSeconds();
        // Processor time runs from the previous mark, not from the phase's start, so whatever the
        // thread did between two phases is charged to the later one.
        runPhaseCpuMs_[index(phase)] += (cpu - cpuMark_) * 1000.0;
        cpuMark_ = cpu;
    }
}

void FrameStats::addDriverTime(DriverWork work, const CallTime& time) {
    if (!open_) return;
    driverMs_ += time.wallMs;
    if (!splitCpu_) return;
    (work == DriverWork::Drawing ? runDriverDrawingCpuMs_ : runDriverPresentingCpuMs_) +=
        time.cpuMs;
    runDriverWallMs_ += time.wallMs;
}

void FrameStats::endFrame() {
    close();
}

void FrameStats::close() {
    // Makes a second close harmless: beginFrame after endFrame does not count the frame twice.
    if (!open_) return;
    open_ = false;
    const double work = msBetween(frameStart_, frameEnd_);
    last_ = phases_;
    ++frames_;
    const auto bucket = static_cast<size_t>(std::max(0.0, work) / kBucketMs);
    // The last bucket also takes every frame too long for the others.
    ++histogram_[std::min(bucket, kBuckets - 1)];
    ++stretchFrames_;
    stretchWorkMs_ += work;
    for (size_t i = 0; i < kPhases; ++i) {
        stretchPhases_[i] += phases_[i];
        runPhaseMs_[i] += phases_[i];
    }
    stretchDriverMs_ += driverMs_;
}

FrameStats::Summary FrameStats::shown() const {
    // Until the first stretch completes there is nothing published, so averages of the frames
    // closed so far are given instead.
    if (hasShown_ || stretchFrames_ == 0) return shown_;
    Summary s;
    const double frames = static_cast<double>(stretchFrames_);
    const double ms = msBetween(stretchStart_, Clock::now());
    s.framesPerSecond = ms > 0 ? frames * 1000.0 / ms : 0;
    s.frameMs = stretchWorkMs_ / frames;
    for (size_t i = 0; i < kPhases; ++i) s.phaseMs[i] = stretchPhases_[i] / frames;
    s.driverMs = stretchDriverMs_ / frames;
    return s;
}

double FrameStats::percentileMs(double share) const {
    if (frames_ <= 0) return 0;
    // The frame at that rank, read as the middle of its bucket.
    const auto rank = static_cast<int64_t>(std::ceil(share * static_cast<double>(frames_)));
    int64_t seen = 0;
    for (size_t i = 0; i < kBuckets; ++i) {
        seen += histogram_[i];
        // With 5 frames and a share of 0.5 the rank is ceil(2.5) = 3, so this is the first bucket
        // by which 3 frames have been seen. The minimum of 1 keeps a share of 0 from stopping at
        // an empty bucket.
        if (seen >= std::max<int64_t>(rank, 1)) return (static_cast<double>(i) + 0.5) * kBucketMs;
    }
    return static_cast<double>(kBuckets) * kBucketMs;
}

FrameStats::Run FrameStats::run() {
    Run r;
    r.frames = frames_;
    r.medianFrameMs = percentileMs(0.5);
    r.p99FrameMs = percentileMs(0.99);
    if (frames_ > 0) {
        const double frames = static_cast<double>(frames_);
        // The clock is read now, so processor time used since the last closed frame is spread over
        // the closed frames too.
        r.threadCpuMsPerFrame = (threadCpuSeconds() - threadCpuAtStart_) * 1000.0 / frames;
        r.processCpuMsPerFrame = (processCpuSeconds() - processCpuAtStart_) * 1000.0 / frames;
        for (size_t i = 0; i < kPhases; ++i) {
            r.phaseMsPerFrame[i] = runPhaseMs_[i] / frames;
            r.phaseCpuMsPerFrame[i] = runPhaseCpuMs_[i] / frames;
        }
        r.driverDrawingCpuMsPerFrame = runDriverDrawingCpuMs_ / frames;
        r.driverPresentingCpuMsPerFrame = runDriverPresentingCpuMs_ / frames;
        r.driverWallMsPerFrame = runDriverWallMs_ / frames;
    }
    r.peakHeapBytes = heap::peak();
    r.peakResidentBytes = peakResidentBytes();
    return r;
}

size_t FrameStats::heapBytes() {
    return heap::inUse();
}

size_t FrameStats::residentBytes() {
    // The second figure of /proc/self/statm: resident pages.
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long size = 0, resident = 0;
    const int read = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    if (read != 2) return 0;
    // The kernel reports pages, so the count is multiplied by the page size to get bytes.
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

size_t FrameStats::peakResidentBytes() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<size_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

// Reads the clock of the calling thread; differences make sense only if beginFrame, addPhase and
// run are called on the same thread.
double FrameStats::threadCpuSeconds() {
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

double FrameStats::processCpuSeconds() {
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

}  // namespace pb
