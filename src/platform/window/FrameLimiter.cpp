#include "platform/window/FrameLimiter.h"

#include <algorithm>

namespace pb {

void FrameLimiter::setRate(int framesPerSecond) {
    const int rate = std::max(0, framesPerSecond);
    if (rate == rate_) return;
    rate_ = rate;
    // Rounded up, so that the rate is never exceeded.
    const Nanos::rep second = std::chrono::duration_cast<Nanos>(std::chrono::seconds(1)).count();
    interval_ = Nanos(rate > 0 ? (second + rate - 1) / rate : 0);
    restart();
}

FrameLimiter::Nanos FrameLimiter::waitForFrame(const std::function<Nanos()>& now,
                                               const std::function<void(Nanos)>& sleep) {
    Nanos t = now();
    if (rate_ <= 0) return t;
    if (hasDeadline_) {
        while (t < deadline_) {
            const Nanos left = deadline_ - t;
            if (left > margin_) {
                const Nanos asked = left - margin_;
                sleep(asked);
                const Nanos woke = now();
                slept(asked, woke - t);
                t = woke;
            } else {
                t = now();  // the last stretch, spun on the clock
            }
        }
    }
    started(t);
    return t;
}

void FrameLimiter::started(Nanos now) {
    // The first frame, or one more than a whole interval late, sets the pace from its start.
    if (!hasDeadline_ || now - deadline_ >= interval_) deadline_ = now;
    deadline_ += interval_;
    hasDeadline_ = true;
}

void FrameLimiter::slept(Nanos asked, Nanos took) {
    const Nanos over = took - asked;
    if (over > margin_) {
        // A quarter more than the longest overshoot seen lately.
        margin_ = std::min(kMaximumMargin, over + over / 4);
    } else {
        // Shorter overshoots bring the margin down slowly.
        margin_ = std::max(kMinimumMargin, margin_ - (margin_ - std::max(over, Nanos(0))) / 32);
    }
}

}  // namespace pb
