// The window's frame pacing on a fake clock: frames of various lengths and sleeps that
// overshoot by various amounts. The rate is a cap that holds over any stretch of time, quick
// frames keep the rate without drifting, an overrunning frame re-syncs the pace instead of
// being followed by a burst, and the last stretch before a deadline is spun, not slept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/window/FrameLimiter.h"

namespace pb {
namespace {

using Nanos = FrameLimiter::Nanos;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr int kRate = 300;

// A clock that moves by a little at every reading (a spinning loop takes time too) and by a
// sleep's span plus an overshoot at every sleep.
struct FakeClock {
    Nanos t{milliseconds(5000)};
    Nanos readCost{200};
    std::function<Nanos(int64_t)> overshoot = [](int64_t) { return Nanos(0); };
    int64_t sleeps = 0;
    Nanos slept{0};

    Nanos now() {
        t += readCost;
        return t;
    }
    void sleep(Nanos span) {
        const Nanos over = overshoot(sleeps++);
        slept += span;
        t += span + over;
    }
};

struct PacingCase {
    std::string name;
    // The work of frame k, after its start.
    std::function<Nanos(int64_t)> work;
    // The overshoot of sleep k.
    std::function<Nanos(int64_t)> overshoot;
};

void PrintTo(const PacingCase& c, std::ostream* os) {
    *os << c.name;
}

// Frame start times of `frames` frames paced at kRate.
std::vector<Nanos> run(const PacingCase& c, int frames, FakeClock& clock, FrameLimiter& limiter) {
    clock.overshoot = c.overshoot;
    limiter.setRate(kRate);
    std::vector<Nanos> starts;
    for (int k = 0; k < frames; ++k) {
        starts.push_back(limiter.waitForFrame([&] { return clock.now(); },
                                              [&](Nanos span) { clock.sleep(span); }));
        clock.t += c.work(k);
    }
    return starts;
}

// The most frame starts that fall in any span of length `span` (half-open).
size_t mostStartsIn(const std::vector<Nanos>& starts, Nanos span) {
    size_t most = 0;
    size_t end = 0;
    for (size_t begin = 0; begin < starts.size(); ++begin) {
        while (end < starts.size() && starts[end] < starts[begin] + span) ++end;
        most = std::max(most, end - begin);
    }
    return most;
}

// A spread of overshoots from 0 to `most`, the same for every run.
Nanos spread(int64_t k, Nanos most) {
    return Nanos(((k * 7919) % 1000) * most.count() / 1000);
}

class Pacing : public ::testing::TestWithParam<PacingCase> {};

TEST_P(Pacing, NeverStartsMoreFramesThanTheRateInAnySpan) {
    FakeClock clock;
    FrameLimiter limiter;
    const std::vector<Nanos> starts = run(GetParam(), 6000, clock, limiter);
    // A frame starts at or after its deadline, and the deadlines are an interval apart: any
    // span of n intervals holds at most n + 1 starts.
    EXPECT_LE(mostStartsIn(starts, std::chrono::seconds(1)), static_cast<size_t>(kRate + 1));
    EXPECT_LE(mostStartsIn(starts, milliseconds(100)), static_cast<size_t>(kRate / 10 + 1));
    EXPECT_LE(mostStartsIn(starts, milliseconds(10)), 4u);
}

TEST_P(Pacing, QuickFramesKeepTheRateWithoutDrifting) {
    FakeClock clock;
    FrameLimiter limiter;
    const int frames = 6000;
    const std::vector<Nanos> starts = run(GetParam(), frames, clock, limiter);
    // Whatever the sleeps overshoot, deadlines stay on the grid of the first frame: 6000 frames
    // span 6000 intervals, give or take the lateness of the last one.
    const Nanos span = starts.back() - starts.front();
    const Nanos grid = limiter.interval() * (frames - 1);
    EXPECT_GE(span.count(), grid.count());
    EXPECT_LE((span - grid).count(), Nanos(microseconds(3500)).count());
}

INSTANTIATE_TEST_SUITE_P(
    FrameLimiter, Pacing,
    ::testing::Values(
        PacingCase{"QuickFramesExactSleeps", [](int64_t) { return Nanos(microseconds(300)); },
                   [](int64_t) { return Nanos(0); }},
        PacingCase{"QuickFramesSleepsOvershootingALittle",
                   [](int64_t) { return Nanos(microseconds(500)); },
                   [](int64_t k) { return spread(k, microseconds(150)); }},
        PacingCase{"QuickFramesSleepsOvershootingAMillisecondNowAndThen",
                   [](int64_t) { return Nanos(microseconds(500)); },
                   [](int64_t k) {
                       return k % 97 == 0 ? Nanos(milliseconds(1)) : spread(k, microseconds(100));
                   }},
        PacingCase{
            "FramesTakingMostOfTheInterval",
            [](int64_t k) { return Nanos(microseconds(2800)) + spread(k, microseconds(400)); },
            [](int64_t k) { return spread(k, microseconds(200)); }},
        PacingCase{"SleepsThatAlwaysOvershootTwoMilliseconds",
                   [](int64_t) { return Nanos(microseconds(200)); },
                   [](int64_t) { return Nanos(milliseconds(2)); }}),
    [](const ::testing::TestParamInfo<PacingCase>& info) { return info.param.name; });

TEST(FrameLimiter, AFrameThatOverranReSyncsThePaceInsteadOfRushing) {
    FakeClock clock;
    FrameLimiter limiter;
    // Frame 100 takes 50 ms, fifteen intervals.
    PacingCase c{"",
                 [](int64_t k) { return Nanos(k == 100 ? milliseconds(50) : microseconds(300)); },
                 [](int64_t k) { return spread(k, microseconds(100)); }};
    const std::vector<Nanos> starts = run(c, 200, clock, limiter);
    // The frames after it keep an interval apart, give or take a few clock readings: no burst
    // of frames to catch up.
    const Nanos nearlyAnInterval = limiter.interval() - microseconds(5);
    for (int k = 101; k < 199; ++k)
        EXPECT_GE((starts[k + 1] - starts[k]).count(), nearlyAnInterval.count()) << "frame " << k;
    EXPECT_GE((starts[101] - starts[100]).count(), Nanos(milliseconds(50)).count());
}

TEST(FrameLimiter, AFrameALittleLateIsFollowedByOneOnTheGrid) {
    FakeClock clock;
    FrameLimiter limiter;
    // Frame 50 takes an interval and a millisecond: frame 51 starts late, frame 52 on time.
    PacingCase c{
        "",
        [](int64_t k) {
            return Nanos(k == 50 ? milliseconds(4) + microseconds(333) : microseconds(300));
        },
        [](int64_t) { return Nanos(0); }};
    const std::vector<Nanos> starts = run(c, 60, clock, limiter);
    const Nanos interval = limiter.interval();
    EXPECT_GT((starts[51] - starts[0]).count(), (interval * 51 + microseconds(900)).count());
    for (int k : {52, 53, 59}) {
        const Nanos late = starts[k] - (starts[0] + interval * k);
        EXPECT_GE(late.count(), 0) << "frame " << k;
        EXPECT_LT(late.count(), Nanos(microseconds(5)).count()) << "frame " << k;
    }
}

TEST(FrameLimiter, SleepsTheBulkAndSpinsOnlyWhatSleepsOvershoot) {
    FakeClock clock;
    FrameLimiter limiter;
    // Sleeps that overshoot 250 us: the margin settles near that, most of each wait is slept
    // and every frame starts within a few clock readings of its deadline.
    PacingCase c{"", [](int64_t) { return Nanos(microseconds(300)); },
                 [](int64_t) { return Nanos(microseconds(250)); }};
    const std::vector<Nanos> starts = run(c, 600, clock, limiter);
    EXPECT_GE(limiter.margin().count(), Nanos(microseconds(250)).count());
    EXPECT_LE(limiter.margin().count(), Nanos(microseconds(400)).count());
    const Nanos interval = limiter.interval();
    for (int k = 300; k < 600; ++k) {
        const Nanos late = starts[k] - (starts[0] + interval * k);
        EXPECT_GE(late.count(), 0) << "frame " << k;
        EXPECT_LT(late.count(), Nanos(microseconds(2)).count()) << "frame " << k;
    }
    // Waits of about 3 ms a frame, of which at least 2.4 ms were slept.
    EXPECT_GT(clock.slept.count(), (microseconds(2400) * 599).count());
}

TEST(FrameLimiter, WithoutARateFramesStartAtOnce) {
    FakeClock clock;
    FrameLimiter limiter;
    limiter.setRate(0);
    for (int k = 0; k < 10; ++k)
        limiter.waitForFrame([&] { return clock.now(); }, [&](Nanos span) { clock.sleep(span); });
    EXPECT_EQ(clock.sleeps, 0);
}

TEST(FrameLimiter, TheIntervalIsRoundedSoTheRateIsNeverExceeded) {
    FrameLimiter limiter;
    limiter.setRate(300);
    EXPECT_GE(limiter.interval() * 300, std::chrono::seconds(1));
    limiter.setRate(7);
    EXPECT_GE(limiter.interval() * 7, std::chrono::seconds(1));
}

TEST(FrameLimiter, AfterARestartTheNextFrameStartsAtOnce) {
    FakeClock clock;
    FrameLimiter limiter;
    limiter.setRate(kRate);
    auto frame = [&] {
        return limiter.waitForFrame([&] { return clock.now(); },
                                    [&](Nanos span) { clock.sleep(span); });
    };
    frame();
    limiter.restart();
    const Nanos before = clock.t;
    frame();
    EXPECT_EQ(clock.sleeps, 0);
    EXPECT_LT((clock.t - before).count(), Nanos(microseconds(1)).count());
}

}  // namespace
}  // namespace pb
