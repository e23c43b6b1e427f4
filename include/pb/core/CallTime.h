// The time a thread spends inside calls into code it does not own (the graphics driver, SDL's
// renderer): the thread's own processor time and the wall time, in milliseconds, added up over
// the stretches a Scope covers. The frame figures report it apart from the game's own work.
#pragma once

#include <chrono>

namespace pb {

class CallTime {
public:
    double cpuMs = 0;
    double wallMs = 0;

    // Adds the stretch of its life to `into`.
    class Scope {
    public:
        explicit Scope(CallTime& into);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CallTime& into_;
        double cpuStart_;
        std::chrono::steady_clock::time_point wallStart_;
    };

    CallTime& operator+=(const CallTime& other) {
        cpuMs += other.cpuMs;
        wallMs += other.wallMs;
        return *this;
    }
};

}  // namespace pb
