// Tweens: start values, delays, completion, kill, and targets that go away.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "pb/tween/Tweens.h"
#include "pb/ui/Image.h"

namespace {

// Steps an engine frame by frame and reads the tweened targets afterwards, covering how a tween
// starts, ends, is killed or loses its target. Each test has its own engine, so the tween counts
// include nothing from another test. Where an exact value partway is expected, the ease is set to
// linear to make it a plain proportion; the last test instead measures the default curve.
TEST(Tweens, MovesOverTheDurationAndCompletesAfterTheFinalValue) {
    pb::Engine engine;
    auto* t = engine.createObject("t")->transform();
    pb::Vec3 seenAtCompletion;
    int completions = 0;
    engine.tweens().move(t, {6, 0, 0}, 1.0f).setEase(pb::Ease::Linear).onComplete([&] {
        // The position is read inside the callback, which shows that the final value is written
        // before completion is reported.
        seenAtCompletion = t->position();
        ++completions;
    });
    engine.frames(30);
    // Thirty frames are half of the one-second duration, so x is half of 6.
    EXPECT_NEAR(t->position().x, 3.0f, 1e-3f);
    engine.frames(30);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(pb::nearlyEqual(seenAtCompletion, {6, 0, 0}));
    engine.frames(5);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(engine.tweens().count(), 0u);
}

TEST(Tweens, ReadsTheStartValueWhenItFirstRunsAfterItsDelay) {
    pb::Engine engine;
    auto* t = engine.createObject("t")->transform();
    engine.tweens().move(t, {10, 0, 0}, 0.5f).setDelay(0.5f).setEase(pb::Ease::Linear);
    engine.frames(10);
    t->setPosition({8, 0, 0});  // moved during the delay: the tween starts from here
    // Runs on to 0.75 s, halfway through the tween that follows the delay. From 8 to 10 that gives
    // 9; a start value read at creation would give 5.
    engine.runFor(0.5 + 0.25 - engine.time().time());
    EXPECT_NEAR(t->position().x, 9.0f, 0.05f);
}

TEST(Tweens, KilledMidwayKeepsItsValueWithoutCompleting) {
    pb::Engine engine;
    auto* t = engine.createObject("t")->transform();
    bool completed = false;
    engine.tweens().scale(t, 0.0f, 1.0f).onComplete([&] { completed = true; });
    engine.frames(20);
    pb::Vec3 mid = t->localScale();
    EXPECT_EQ(engine.tweens().kill(t), 1);
    engine.frames(60);
    EXPECT_FALSE(completed);
    EXPECT_EQ(t->localScale(), mid);
    EXPECT_GT(mid.x, 0.0f);
    EXPECT_LT(mid.x, 1.0f);
}

TEST(Tweens, OneCreatedDuringTheTweenUpdateFirstRunsInTheNextFrame) {
    pb::Engine engine;
    auto* t = engine.createObject("t")->transform();
    float xWhenChained = -1;
    // With no duration this tween finishes in its first frame, and its callback adds the next
    // tween while the update is still going on.
    engine.tweens().moveX(t, 1.0f, 0.0f).onComplete([&] {
        engine.tweens().moveX(t, 2.0f, 1.0f).setEase(pb::Ease::Linear);
        xWhenChained = t->position().x;
    });
    engine.frame(pbtest::kFrame);
    EXPECT_FLOAT_EQ(xWhenChained, 1.0f);
    EXPECT_FLOAT_EQ(t->position().x, 1.0f);  // the chained tween has not run yet
    engine.frame(pbtest::kFrame);
    // One linear frame of the way from 1 to 2 adds 1/60, so the chained tween also took its start
    // from the finished one.
    EXPECT_NEAR(t->position().x, 1.0f + 1.0f / 60, 1e-4f);
}

TEST(Tweens, OneAxisLeavesTheOthersFree) {
    pb::Engine engine;
    auto* t = engine.createObject("t")->transform();
    engine.tweens().moveY(t, -10.0f, 0.5f);
    for (int i = 0; i < 30; ++i) {
        pb::Vec3 p = t->position();
        // Writes back y as it was read and adds 0.1 to x, thirty times, for 3 in total. A tween
        // that wrote the whole position would undo these steps.
        t->setPosition({p.x + 0.1f, p.y, p.z});  // something else moves x meanwhile
        engine.frame(pbtest::kFrame);
    }
    EXPECT_NEAR(t->position().y, -10.0f, 1e-4f);
    EXPECT_NEAR(t->position().x, 3.0f, 1e-4f);
}

TEST(Tweens, KeepRunningOnInactiveObjectsAndAreDroppedWhenTheTargetGoes) {
    pb::Engine engine;
    auto* go = engine.createObject("t");
    auto* image = go->addComponent<pb::Image>();
    bool completed = false;
    engine.tweens().fillAmount(image, 0.0f, 0.5f).onComplete([&] { completed = true; });
    go->setActive(false);
    engine.runFor(0.6);
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.0f);

    completed = false;
    engine.tweens().fade(image, 0.0f, 1.0f).onComplete([&] { completed = true; });
    // The target goes before the fade has run a frame. The 1.5 s that follow outlast its one
    // second, so a tween still alive would have completed.
    engine.destroy(go);
    engine.runFor(1.5);
    EXPECT_FALSE(completed);
    EXPECT_EQ(engine.tweens().count(), 0u);
}

TEST(Tweens, DefaultEasingIsOutQuad) {
    pb::Engine engine;
    auto* t = engine.createObject("t")->transform();
    engine.tweens().moveX(t, 1.0f, 1.0f);
    engine.frames(30);
    // Out-quad at half time is 1 - 0.5 * 0.5 = 0.75, where a linear ease would give 0.5.
    EXPECT_NEAR(t->position().x, 0.75f, 1e-3f);
}

}  // namespace
