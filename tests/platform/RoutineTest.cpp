// Timed routines and scheduled calls.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "pb/core/Routines.h"

namespace {

// Component whose routines note when they ran, so a test can compare the list with the frames it
// expects. All routines of one Worker write to the same list.
class Worker : public pb::Behaviour<Worker> {
public:
    std::vector<uint64_t> steps;  // frame of each step
    // Gives one entry before the wait and one after it, so a list of size 1 means the routine is
    // still waiting or was stopped.
    pb::Routine Wait(float seconds) {
        steps.push_back(pb::engine().time().frameCount());
        co_await pb::WaitSeconds{seconds};
        steps.push_back(pb::engine().time().frameCount());
    }
    // Has no end of its own, so it goes on until something stops it.
    pb::Routine Loop() {
        while (true) {
            steps.push_back(pb::engine().time().frameCount());
            co_await pb::NextFrame{};
        }
    }
    // Records nothing before waiting, so the list holds just the frame of the resume.
    pb::Routine Frames(int n) {
        co_await pb::WaitFrames{n};
        steps.push_back(pb::engine().time().frameCount());
    }
    // Deactivates its object while it is itself running. The numbers pushed here are markers, not
    // frames.
    pb::Routine StopsItsOwnObject() {
        steps.push_back(1);
        gameObject()->setActive(false);
        co_await pb::NextFrame{};
        steps.push_back(2);  // never reached
    }
    int calls = 0;
    void Ping() { ++calls; }
};

// No frame has run, so the single entry 0 can only come from the start call itself.
TEST(Routines, FirstStepRunsInsideTheStartCall) {
    pb::Engine engine;
    auto* w = engine.createObject("w")->addComponent<Worker>();
    w->startRoutine(w->Wait(1));
    EXPECT_EQ(w->steps, (std::vector<uint64_t>{0}));
}

// Each routine starts at frame 0, before any frame has run. With 0.05 s at 0.02 s a frame, frame 2
// has reached 0.04 s and frame 3 has reached 0.06 s, so it resumes in frame 3. A wait of zero
// still gives up one frame.
TEST(Routines, TimeWaitsStartAtTheEndOfTheFrameAndResumeOnceTheTimeHasPassed) {
    struct Case {
        float seconds;
        double dt;
        uint64_t resumeFrame;
    };
    for (Case c : {Case{0.1f, 1.0 / 60, 6}, Case{0.0f, 1.0 / 60, 1}, Case{0.05f, 0.02, 3},
                   Case{1.0f, 0.1, 10}}) {
        pb::Engine engine;
        auto* w = engine.createObject("w")->addComponent<Worker>();
        w->startRoutine(w->Wait(c.seconds));
        // Twelve frames go past the latest expected resume, frame 10, so every case has time to
        // finish.
        engine.frames(12, c.dt);
        ASSERT_EQ(w->steps.size(), 2u) << c.seconds;
        EXPECT_EQ(w->steps[1], c.resumeFrame) << c.seconds << " s at " << c.dt;
    }
}

TEST(Routines, FrameWaits) {
    pb::Engine engine;
    auto* w = engine.createObject("w")->addComponent<Worker>();
    // Moves the count to 1 before the start, so the expected 4 is 1 + 3 and not just the argument.
    engine.frame(pbtest::kFrame);
    w->startRoutine(w->Frames(3));
    engine.frames(5);
    EXPECT_EQ(w->steps, (std::vector<uint64_t>{4}));
}

TEST(Routines, StopWhenTheObjectIsDeactivatedAndDoNotRestartOnReactivation) {
    pb::Engine engine;
    auto* go = engine.createObject("w");
    auto* w = go->addComponent<Worker>();
    auto handle = w->startRoutine(w->Loop());
    engine.frames(2);
    EXPECT_TRUE(engine.routines().running(handle));
    go->setActive(false);
    // Checked with no frame in between, so the stop has to take effect inside setActive.
    EXPECT_FALSE(engine.routines().running(handle));
    size_t count = w->steps.size();
    go->setActive(true);
    engine.frames(3);
    EXPECT_EQ(w->steps.size(), count);
}

// The deactivation happens during the first step, inside startRoutine, when the routine cannot be
// destroyed because it is still running. It has to be dropped once it reaches its wait, leaving
// none registered.
TEST(Routines, ARoutineThatDeactivatesItsOwnObjectEndsAtItsNextWait) {
    pb::Engine engine;
    auto* w = engine.createObject("w")->addComponent<Worker>();
    w->startRoutine(w->StopsItsOwnObject());
    engine.frames(3);
    EXPECT_EQ(w->steps, (std::vector<uint64_t>{1}));
    EXPECT_EQ(engine.routines().count(), 0u);
}

// A timed wait and a per-frame loop are both pending when their owner is destroyed, so both kinds
// of wait are covered.
TEST(Routines, NeverResumeOnADestroyedOwner) {
    pb::Engine engine;
    auto* go = engine.createObject("w");
    auto* w = go->addComponent<Worker>();
    w->startRoutine(w->Wait(0.5f));
    w->startRoutine(w->Loop());
    engine.destroy(go);
    engine.frames(60);  // would crash or touch freed memory if a routine resumed
    EXPECT_EQ(engine.routines().count(), 0u);
}

TEST(Routines, StoppedByHandle) {
    pb::Engine engine;
    auto* w = engine.createObject("w")->addComponent<Worker>();
    auto a = w->startRoutine(w->Loop());
    auto b = w->startRoutine(w->Wait(10));
    // Stops one of two routines on the same component, so the handle must select the routine and
    // not its owner.
    w->stopRoutine(a);
    EXPECT_FALSE(engine.routines().running(a));
    EXPECT_TRUE(engine.routines().running(b));
    engine.frames(2);
    EXPECT_EQ(w->steps.size(), 2u);  // one step of each, nothing after the stop
}

// Unlike a routine, a scheduled call survives deactivation of its object and is lost only when the
// object is destroyed.
TEST(ScheduledCalls, RunAfterTheDelayAlsoWhileInactiveAndAreDroppedOnDestroy) {
    pb::Engine engine;
    auto* go = engine.createObject("w");
    auto* w = go->addComponent<Worker>();
    w->invoke("Ping", 0.5f, &Worker::Ping);
    go->setActive(false);
    EXPECT_TRUE(w->isInvoking("Ping"));
    // Stops short of the 0.5 s delay; the next 0.1 s carries the total to 0.55 s, past it.
    engine.runFor(0.45);
    EXPECT_EQ(w->calls, 0);
    engine.runFor(0.1);
    EXPECT_EQ(w->calls, 1);
    EXPECT_FALSE(w->isInvoking("Ping"));

    // Scheduled while the object is still inactive, then left pending when the object is
    // destroyed.
    w->invoke("Ping", 0.2f, &Worker::Ping);
    engine.destroy(go);
    engine.runFor(0.5);  // the call is dropped with its owner
    EXPECT_EQ(engine.liveObjectCount(), 0u);
}

}  // namespace
