// Paces the window's frames to a rate: the next frame may start at a deadline one interval
// after the previous one's deadline, so waits never add up rounding errors and the rate is a
// cap that holds. A frame that starts more than a whole interval late re-syncs the deadlines
// to its own start instead of rushing to catch up.
//
// Waiting sleeps the bulk of the time and spins on the clock for the last stretch, the part a
// sleep may overshoot; that stretch is learnt from the sleeps themselves. The clock and the
// sleep are given to waitForFrame, so the pacing is pure and can run on a fake clock.
#pragma once

#include <chrono>
#include <functional>

namespace pb {

class FrameLimiter {
public:
    // Clock readings (time since any fixed point) and spans.
    using Nanos = std::chrono::nanoseconds;

    // What a sleep is first expected to overshoot, and the bounds of the learnt estimate.
    static constexpr Nanos kInitialMargin = std::chrono::microseconds(1000);
    static constexpr Nanos kMinimumMargin = std::chrono::microseconds(100);
    static constexpr Nanos kMaximumMargin = std::chrono::microseconds(4000);

    // At most `framesPerSecond` frame starts a second; 0 or less lifts the limit. A changed
    // rate restarts the pacing.
    void setRate(int framesPerSecond);
    int rate() const { return rate_; }
    Nanos interval() const { return interval_; }

    // Forgets the deadline: the next frame starts at once and the pacing restarts from it
    // (after the window was paused, say).
    void restart() { hasDeadline_ = false; }

    // Waits until the next frame is due and returns the clock's reading at its start. `now`
    // reads the clock; `sleep` sleeps for at least about the span it is given.
    Nanos waitForFrame(const std::function<Nanos()>& now, const std::function<void(Nanos)>& sleep);

    // How early a sleep ends before the deadline, to spin the rest.
    Nanos margin() const { return margin_; }

private:
    // A frame starts at `now`: sets the next deadline.
    void started(Nanos now);
    // A sleep asked for `asked` took `took`: updates the margin.
    void slept(Nanos asked, Nanos took);

    int rate_ = 0;
    Nanos interval_{0};
    Nanos deadline_{0};  // when the next frame may start
    bool hasDeadline_ = false;
    Nanos margin_ = kInitialMargin;
};

}  // namespace pb
