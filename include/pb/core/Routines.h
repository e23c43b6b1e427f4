// The scheduler of timed routines (see Routine.h). Owned by the engine.
#pragma once

#include <cstdint>
#include <vector>

#include "pb/core/Compat.h"
#include "pb/core/Object.h"
#include "pb/core/Routine.h"

namespace pb {

class Component;

class Routines {
public:
    Routines();
    ~Routines();

    RoutineHandle start(Component* owner, Routine routine);
    void stop(RoutineHandle handle);
    void stopAll(Component* owner);
    bool running(RoutineHandle handle) const;
    // Resumes what is due this frame: next-frame and frame-count waits first, then time waits.
    void resumeDue(uint64_t frame, double time);
    size_t count() const { return live_; }

    // Called by the awaitables.
    void park(uint32_t slot, detail::WaitKind kind, double amount);

private:
    struct Slot {
        compat::coroutine_handle<Routine::promise_type> handle;
        ObjectId owner;
        Component* ownerPtr = nullptr;
        uint32_t generation = 1;
        bool live = false;
        bool running = false;
        bool cancelled = false;
        bool waiting = false;
        detail::WaitKind kind = detail::WaitKind::Frames;
        uint64_t resumeFrame = 0;
        double parkTime = 0;
        double seconds = 0;
    };
    void resume(uint32_t slot);
    void release(uint32_t slot);
    void kill(uint32_t slot);

    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> frameWaits_, timeWaits_;
    std::vector<uint32_t> scratch_;
    size_t live_ = 0;
    uint64_t frame_ = 0;
    double time_ = 0;
};

}  // namespace pb
