#include "pb/core/Routines.h"

#include <algorithm>
#include <cassert>

#include "pb/core/Component.h"
#include "pb/core/Engine.h"

namespace pb {

namespace {
// Time waits resume once the waited time has passed, give or take rounding of the summed
// frame times (six frames of 1/60 s are a wait of 0.1 s).
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

namespace detail {
void parkRoutine(uint32_t slot, WaitKind kind, double amount) {
    engine().routines().park(slot, kind, amount);
}
}  // namespace detail

Routines::Routines() {
    slots_.push_back({});
}

Routines::~Routines() {
    for (uint32_t i = 1; i < slots_.size(); ++i)
        if (slots_[i].live && slots_[i].handle) slots_[i].handle.destroy();
}

RoutineHandle Routines::start(Component* owner, Routine routine) {
    assert(owner);
    auto handle = routine.release();
    if (!handle) return {};
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
    }
    Slot& s = slots_[slot];
    s.handle = handle;
    s.owner = owner->id();
    s.ownerPtr = owner;
    s.live = true;
    s.running = false;
    s.cancelled = false;
    s.waiting = false;
    handle.promise().slot = slot;
    owner->routines_.push_back(slot);
    ++live_;
    RoutineHandle result{slot, s.generation};
    resume(slot);
    return result;
}

bool Routines::running(RoutineHandle h) const {
    return h.slot && h.slot < slots_.size() && slots_[h.slot].live &&
           slots_[h.slot].generation == h.generation && !slots_[h.slot].cancelled;
}

void Routines::stop(RoutineHandle h) {
    if (!running(h)) return;
    kill(h.slot);
}

void Routines::stopAll(Component* owner) {
    // kill() edits owner->routines_, so work on a copy.
    auto list = owner->routines_;
    for (uint32_t slot : list) kill(slot);
}

void Routines::kill(uint32_t slot) {
    Slot& s = slots_[slot];
    if (!s.live || s.cancelled) return;
    s.cancelled = true;
    // A routine that stops itself (or deactivates its own object) is destroyed once it has
    // suspended, never while its frame is executing.
    if (!s.running) release(slot);
}

void Routines::release(uint32_t slot) {
    Slot& s = slots_[slot];
    assert(s.live);
    auto h = s.handle;
    s.handle = {};
    s.live = false;
    s.waiting = false;
    if (ObjectDb::instance().find(s.owner) == s.ownerPtr && s.ownerPtr) {
        auto& list = s.ownerPtr->routines_;
        auto it = std::find(list.begin(), list.end(), slot);
        if (it != list.end()) {
            *it = list.back();
            list.pop_back();
        }
    }
    s.ownerPtr = nullptr;
    s.owner = {};
    ++s.generation;
    if (s.generation == 0) s.generation = 1;
    free_.push_back(slot);
    --live_;
    if (h) h.destroy();
}

void Routines::park(uint32_t slot, detail::WaitKind kind, double amount) {
    Slot& s = slots_[slot];
    s.waiting = true;
    s.kind = kind;
    if (kind == detail::WaitKind::Frames) {
        s.resumeFrame = engine().time().frameCount() + static_cast<uint64_t>(amount);
        frameWaits_.push_back(slot);
    } else {
        s.parkTime = engine().time().time();
        s.seconds = amount;
        timeWaits_.push_back(slot);
    }
}

void Routines::resume(uint32_t slot) {
    Slot& s = slots_[slot];
    s.running = true;
    s.waiting = false;
    s.handle.resume();
    // The slot vector may have grown while the routine ran.
    Slot& after = slots_[slot];
    after.running = false;
    if (after.cancelled || after.handle.done()) release(slot);
}

void Routines::resumeDue(uint64_t frame, double time) {
    frame_ = frame;
    time_ = time;
    // Work on snapshots: a routine that parks again while being resumed waits for a later
    // frame. Entries of stopped or already resumed routines are dropped.
    scratch_.clear();
    scratch_.swap(frameWaits_);
    for (uint32_t slot : scratch_) {
        Slot& s = slots_[slot];
        if (!s.live || s.cancelled || !s.waiting || s.kind != detail::WaitKind::Frames) continue;
        if (s.resumeFrame <= frame)
            resume(slot);
        else
            frameWaits_.push_back(slot);
    }
    scratch_.clear();
    scratch_.swap(timeWaits_);
    for (uint32_t slot : scratch_) {
        Slot& s = slots_[slot];
        if (!s.live || s.cancelled || !s.waiting || s.kind != detail::WaitKind::Seconds) continue;
        if (time - s.parkTime + kTimeEpsilon >= s.seconds && time > s.parkTime)
            resume(slot);
        else if (s.seconds <= 0 && time > s.parkTime)
            resume(slot);
        else
            timeWaits_.push_back(slot);
    }
    scratch_.clear();
}

}  // namespace pb
