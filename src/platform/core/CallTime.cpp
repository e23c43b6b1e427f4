/*
 * Measures a scope: its constructor notes the thread's CPU time and the steady clock, and its
 * destructor adds both differences, in milliseconds, to the CallTime.
 */
#include "pb/core/CallTime.h"

#include "pb/core/FrameStats.h"

namespace pb {

CallTime::Scope::Scope(CallTime& into)
    : into_(into),
      cpuStart_(FrameStats::threadCpuSeconds()),
      wallStart_(std::chrono::steady_clock::now()) {}

CallTime::Scope::~Scope() {
    into_.wallMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart_)
            .count();
    into_.cpuMs += (FrameStats::threadCpuSeconds() - cpuStart_) * 1000.0;
}

}  // namespace pb
