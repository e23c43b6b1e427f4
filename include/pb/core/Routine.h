// Timed routines: C++20 coroutines that run on a component as cooperative steps of the frame.
//
//   pb::Routine Blink() {
//       co_await pb::WaitSeconds{0.5f};
//       ...
//   }
//   startRoutine(Blink());
//
// Parameters are taken by value: a routine outlives the statement that started it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "pb/core/Compat.h"

namespace pb {

class Routine {
public:
    struct promise_type {
        uint32_t slot = 0;
        Routine get_return_object() {
            return Routine(compat::coroutine_handle<promise_type>::from_promise(*this));
        }
        compat::suspend_always initial_suspend() noexcept { return {}; }
        compat::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&&) = delete;
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    // Hands the coroutine to the scheduler.
    compat::coroutine_handle<promise_type> release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(compat::coroutine_handle<promise_type> h) : handle_(h) {}
    compat::coroutine_handle<promise_type> handle_;
};

// Identifies a running routine; stale once it has ended or was stopped.
struct RoutineHandle {
    uint32_t slot = 0;
    uint32_t generation = 0;
    bool empty() const { return slot == 0; }
    bool operator==(const RoutineHandle&) const = default;
};

namespace detail {
enum class WaitKind { Frames, Seconds };
void parkRoutine(uint32_t slot, WaitKind kind, double amount);
}  // namespace detail

// Resumes in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(compat::coroutine_handle<Routine::promise_type> h) const {
        detail::parkRoutine(h.promise().slot, detail::WaitKind::Frames, 1);
    }
    void await_resume() const noexcept {}
};

// Resumes `frames` frames later (at least one).
struct WaitFrames {
    int frames = 1;
    bool await_ready() const noexcept { return false; }
    void await_suspend(compat::coroutine_handle<Routine::promise_type> h) const {
        detail::parkRoutine(h.promise().slot, detail::WaitKind::Frames, frames < 1 ? 1 : frames);
    }
    void await_resume() const noexcept {}
};

// Resumes in the first frame in which at least `seconds` of game time have passed since the
// end of the frame in which it started waiting.
struct WaitSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(compat::coroutine_handle<Routine::promise_type> h) const {
        detail::parkRoutine(h.promise().slot, detail::WaitKind::Seconds, seconds);
    }
    void await_resume() const noexcept {}
};

}  // namespace pb
