// The first-time tutorial through the real play scene: real drags onto pins and real presses
// of the shop buttons, from a fresh install to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PlaySceneFixture.h"
#include "balls/BallThrower.h"
#include "board/Handle.h"
#include "board/Pin.h"
#include "board/Pins.h"
#include "economy/ScreenTextManager.h"
#include "flow/GameManager.h"
#include "flow/SceneManagement.h"
#include "pb/render/Animator.h"
#include "pb/render/OffscreenRenderer.h"
#include "pb/services/Advertising.h"
#include "pb/services/RemoteConfig.h"
#include "pb/ui/Text.h"
#include "tutorial/CutoutMaskUI.h"
#include "tutorial/CutoutMovement.h"
#include "tutorial/TutorialManager.h"
#include "tutorial/TutorialMarks.h"

namespace {

using gametest::kFrame;

// Plays the tutorial in the real scene by sending pointer events and button clicks, then compares
// its stage, targets, hand, text and darkening with what each step should leave. The base fixture
// here stores nothing beforehand, so the tutorial runs; derived fixtures change the seed to switch
// the darkening off. Stages 1 to 3 are rope drags, and the rope for stage 2 has to be delivered
// before it can be dragged. Stages 4 to 6 are shop buttons, and stage 7 is the end. The last
// fixture loads a scene with the tutorial already done and checks the stage counter alone.
class Tutorial : public gametest::PlayScene {
protected:
    // A fresh install: nothing stored.
    void seed(pb::PreferenceStore&) override {}

    // Looked up through the registry on each call, not kept, because a restart builds a new scene
    // with its own manager.
    TutorialManager* tutorial() const {
        return ReferansHolder::instance.get()->tutorialManager.get();
    }
    bool isTutorial() const { return GameManager::instance.get()->isTutorial; }
    pb::GameObject* panel() const { return ReferansHolder::instance.get()->tutorialPanel.get(); }
    std::string text() const { return tutorial()->tutorialText.get()->text(); }
    const TutorialMarks* marks() const { return engine->findObjectOfType<TutorialMarks>(true); }

    // Press on the handle, slide over the board and let go over the pin, a frame each.
    void drag(pb::GameObject* handle, pb::GameObject* pin) {
        // Both positions are read once, before the press. The handle must therefore be at rest by
        // now; one that is still moving would be missed by the pointer.
        pb::Vec3 from = handle->transform()->position();
        pb::Vec3 to = pin->transform()->position();
        engine->input().pointerDown(screenOf(from));
        engine->frame(kFrame);
        // The way point is the middle of the path shifted by 0.7 in x and y. From (0, 0) to (2, 4)
        // the pointer passes (1.7, 2.7), so it does not jump straight from the handle to the pin.
        engine->input().pointerMove(screenOf((from + to) * 0.5f + pb::Vec3{0.7f, 0.7f, 0}));
        engine->frame(kFrame);
        engine->input().pointerMove(screenOf(to));
        engine->frame(kFrame);
        engine->input().pointerUp(screenOf(to));
        engine->frame(kFrame);
    }
    // The tutorial's rope comes down from above the shop: wait until it is there.
    void awaitDeliveredRope() {
        // Waits for at most 240 frames and stops as soon as the manager knows the handle. The
        // handle is known before the rope has arrived, hence the further 1.2 seconds: a drag begun
        // during the descent would press where the handle no longer is.
        for (int i = 0; i < 240 && !tutorial()->s2_targetHandle.get(); ++i) engine->frame(kFrame);
        ASSERT_TRUE(tutorial()->s2_targetHandle.get()) << "no rope was delivered";
        engine->runFor(1.2);  // its descent
    }
    int totalBalls() const {
        int n = 0;
        for (int level = 1; level <= 10; ++level)
            n += static_cast<int>(thrower()->group(level).size());
        return n;
    }
    // Takes the tutorial from stage 1 to stage 4, where the shop buttons begin. Only the second
    // drag needs a wait. A failed ASSERT in here ends this helper but not the calling test, which
    // then goes on from the wrong stage.
    void walkRopeStages() {
        drag(tutorial()->s1_targetHandle.get(), tutorial()->s1_targetPin.get());
        ASSERT_EQ(tutorial()->stage, 2);
        awaitDeliveredRope();
        drag(tutorial()->s2_targetHandle.get(), tutorial()->s2_targetPin.get());
        ASSERT_EQ(tutorial()->stage, 3);
        drag(tutorial()->s3_targetHandle.get(), tutorial()->s3_targetPin.get());
        ASSERT_EQ(tutorial()->stage, 4);
    }
};

TEST_F(Tutorial, FreshInstallIsLedThroughAllSevenStages) {
    TutorialManager* t = tutorial();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->stage, 1);
    EXPECT_TRUE(isTutorial());
    EXPECT_EQ(pb::prefs().getInt(keys::kTutorial, 0), 1) << "stored before any placement";
    EXPECT_TRUE(panel()->activeInHierarchy());
    // Stage 1 comes from the marks of the layout that was built.
    ASSERT_TRUE(marks());
    EXPECT_TRUE(t->targetHandle.refersTo(marks()->stage1Handle.get()));
    EXPECT_TRUE(t->targetPin.refersTo(marks()->stagePins[0].get()));
    EXPECT_TRUE(pb::nearlyEqual(t->targetSign.get()->position(),
                                t->targetPin.get()->transform()->position()));

    // Only the target handle can be taken, and only the target pin takes it.
    pb::GameObject* target = t->targetHandle.get();
    pb::Transform* rope = target->transform()->parent();
    // The two handles are siblings under the rope, so the one that is not the target is found by
    // its name.
    pb::GameObject* other =
        rope->find(target->name() == "Handle1" ? "Handle2" : "Handle1")->gameObject();
    pb::Vec3 otherAt = other->transform()->position();
    // Two refusals are tried apart: first the wrong handle on the right pin, then the right handle
    // on the wrong pin. Each must end where it began and leave the stage at 1.
    drag(other, marks()->stagePins[0].get());
    EXPECT_TRUE(pb::nearlyEqual(other->transform()->position(), otherAt));
    pb::Vec3 targetAt = target->transform()->position();
    drag(target, marks()->stagePins[1].get());
    EXPECT_TRUE(pb::nearlyEqual(target->transform()->position(), targetAt)) << "back in place";
    EXPECT_EQ(t->stage, 1);

    drag(target, t->targetPin.get());
    ASSERT_EQ(t->stage, 2);
    EXPECT_EQ(t->handAnim.get()->GetInteger("Stage"), 2);
    awaitDeliveredRope();
    EXPECT_TRUE(t->targetHandle.refersTo(t->s2_targetHandle.get()));
    EXPECT_TRUE(t->targetPin.refersTo(marks()->stagePins[1].get()));
    EXPECT_TRUE(pb::nearlyEqual(t->targetSign.get()->position(),
                                t->targetPin.get()->transform()->position()));
    drag(t->s2_targetHandle.get(), t->s2_targetPin.get());
    ASSERT_EQ(t->stage, 3);
    EXPECT_EQ(t->handAnim.get()->GetInteger("Stage"), 3);
    EXPECT_TRUE(t->targetPin.refersTo(marks()->stagePins[2].get()));
    // No wait here, unlike in stage 2: the handle for stage 3 belongs to a rope that is already on
    // the board.
    drag(t->s3_targetHandle.get(), t->s3_targetPin.get());
    ASSERT_EQ(t->stage, 4);

    // The button stages: the world hand and sign go, the screen hand points at the shop.
    EXPECT_FALSE(t->targetHandle.get());
    EXPECT_FALSE(t->targetPin.get());
    // The index names the button that is accepted: 1 for the new ball, 2 for the merge, 3 for the
    // new rope, and 0 once the tutorial is over.
    EXPECT_EQ(t->targetIndex, 1);
    EXPECT_FALSE(t->handAnim.get()->gameObject()->activeInHierarchy());
    EXPECT_FALSE(t->targetSign.get()->gameObject()->activeInHierarchy());
    EXPECT_TRUE(t->handUIAnim.get()->gameObject()->activeInHierarchy());
    EXPECT_EQ(text(), "买两个新球");
    CutoutMovement* hole = ReferansHolder::instance.get()->cutoutMaskMovement.get();
    // The hole has taken its size for the button stages. The fixture without darkening checks the
    // opposite, that this size is not applied.
    EXPECT_TRUE((hole->myRectTransform.get()->sizeDelta() == hole->UIMaskSize));

    // Stage 4 buys balls only; the merge and rope buttons do nothing.
    const int32_t money0 = money()->money;
    // Money and rope count are both compared, so a click that bought something for free would be
    // noticed as well.
    const int ropes0 = thrower()->ropeCount;
    click("Canvas/MergeBallButton");
    click("Canvas/NewRopeButton");
    EXPECT_EQ(money()->money, money0);
    EXPECT_EQ(thrower()->ropeCount, ropes0);
    EXPECT_EQ(t->stage, 4);
    // The start with one ball explains the two purchases: 1 + 2 = 3, the number a merge needs.
    // After the first purchase there are two, so the stage has to stay at 4.
    ASSERT_EQ(thrower()->group(1).size(), 1u) << "a fresh game holds one level-1 ball";
    click("Canvas/NewBallButton");
    EXPECT_EQ(t->stage, 4) << "two of level 1 cannot merge yet";
    click("Canvas/NewBallButton");
    ASSERT_EQ(t->stage, 5);
    EXPECT_EQ(t->targetIndex, 2);
    EXPECT_EQ(t->handUIAnim.get()->GetInteger("Stage"), 5);
    EXPECT_EQ(text(), "你可以合并三个相同的球");

    // The money is read again because the two balls have been paid for. A click on the wrong
    // button must leave it as it is, and the merge that follows must lower it.
    const int32_t money1 = money()->money;
    click("Canvas/NewBallButton");
    EXPECT_EQ(money()->money, money1) << "the new-ball button is not the target now";
    click("Canvas/MergeBallButton");
    ASSERT_EQ(t->stage, 6);
    EXPECT_EQ(t->targetIndex, 3);
    EXPECT_EQ(t->handUIAnim.get()->GetInteger("Stage"), 6);
    EXPECT_EQ(text(), "买一条新绳子");
    EXPECT_LT(money()->money, money1) << "the merge was paid";

    // This purchase ends the tutorial: the flag goes off, and the panel, the screen hand and the
    // manager's own object are all hidden.
    click("Canvas/NewRopeButton");
    ASSERT_EQ(t->stage, 7);
    EXPECT_EQ(t->targetIndex, 0);
    EXPECT_FALSE(isTutorial());
    EXPECT_FALSE(panel()->activeInHierarchy());
    EXPECT_FALSE(t->handUIAnim.get()->gameObject()->activeInHierarchy());
    EXPECT_FALSE(t->gameObject()->activeInHierarchy());

    // Afterwards every button buys, and a further advance changes nothing.
    const int32_t money2 = money()->money;
    click("Canvas/NewBallButton");
    EXPECT_LT(money()->money, money2);
    // The counter still goes up, from 7 to 8, but nothing is shown again. Drops made after the
    // tutorial depend on this.
    t->IncreaseStage();
    EXPECT_EQ(t->stage, 8);
    EXPECT_FALSE(isTutorial());
    EXPECT_FALSE(panel()->activeInHierarchy());
}

TEST_F(Tutorial, RestartInTheSecondStageSkipsTheRestForGood) {
    drag(tutorial()->s1_targetHandle.get(), tutorial()->s1_targetPin.get());
    ASSERT_EQ(tutorial()->stage, 2);
    // The tutorial is stored as seen at its very start, not at its end. A restart in the middle
    // therefore finds the key and leaves the tutorial off, while the new manager stands at stage 1
    // again.
    engine->findObjectOfType<SceneManagement>()->RestartScene();
    engine->frames(2);
    ASSERT_EQ(engine->activeSceneName(), "Game");
    EXPECT_FALSE(isTutorial());
    EXPECT_FALSE(panel()->activeInHierarchy());
    EXPECT_FALSE(tutorial()->gameObject()->activeInHierarchy());
    EXPECT_EQ(tutorial()->stage, 1);
}

TEST_F(Tutorial, ScreenHandPointsAtTheTargetButton) {
    walkRopeStages();
    // Gives the hand half a second to reach its button before its position is read.
    engine->runFor(0.5);
    pb::Transform* hand = tutorial()->handUIAnim.get()->transform();
    auto centreX = [&](const char* path) {
        pb::Rect r = engine->find(path)->getComponent<pb::RectTransform>()->worldRect();
        return r.x + r.width / 2;
    };
    // Returns 1, 2 or 3 in the same numbering as targetIndex. Only the horizontal distance counts,
    // and on a tie the earlier button wins because the comparison is strict.
    auto nearest = [&] {
        const char* names[3] = {"Canvas/NewBallButton", "Canvas/MergeBallButton",
                                "Canvas/NewRopeButton"};
        int best = 0;
        for (int i = 1; i < 3; ++i)
            if (std::fabs(centreX(names[i]) - hand->position().x) <
                std::fabs(centreX(names[best]) - hand->position().x))
                best = i;
        return best + 1;
    };
    EXPECT_EQ(nearest(), 1);
    click("Canvas/NewBallButton");
    click("Canvas/NewBallButton");
    ASSERT_EQ(tutorial()->stage, 5);
    engine->runFor(0.5);
    EXPECT_EQ(nearest(), 2);
}

// The darkening covers the shop while the ropes are placed and lifts off it at stage 4.
TEST_F(Tutorial, DarkeningCutsOutItsHole) {
    pb::OffscreenRenderer out(1080, 1920);
    ASSERT_TRUE(out.valid());
    pb::Rect r =
        engine->find("Canvas/NewRopeButton")->getComponent<pb::RectTransform>()->worldRect();
    // A point 20 units inside the upper left corner of the button, away from its middle.
    pb::Vec2 at = pb::canvasToScreen({r.x + 20, r.y + r.height - 20}, {1080, 1920});
    auto brightness = [&] {
        EXPECT_TRUE(out.render());
        // The picture counts rows from the top, the screen from the bottom.
        pb::Color c = out.pixel(static_cast<int>(at.x), 1919 - static_cast<int>(at.y));
        return c.r + c.g + c.b;
    };
    const float dimmed = brightness();
    walkRopeStages();
    const float lit = brightness();
    // The three colour channels are summed, so a dimmed value of 0.9 would need more than 1.35
    // here. Asking for a ratio keeps the check independent of the button's exact colour.
    EXPECT_GT(lit, dimmed * 1.5f) << "the hole moved over the shop";

    auto* shade = engine->findObjectOfType<CutoutMaskUI>(true);
    ASSERT_TRUE(shade);
    auto own = pb::Material::make("own", {0.5f, 0.5f, 0.5f, 1});
    shade->setMaterial(own);
    // Drawing needs a different stencil test from the one in the given material. It is set on a
    // copy, because a material can be shared and changing it in place would cut the hole into
    // whatever else uses it.
    auto drawn = shade->materialForRendering();
    EXPECT_EQ(drawn->stencil, pb::StencilCompare::NotEqual);
    EXPECT_EQ(drawn->color.r, 0.5f) << "a copy of the image's own material";
    EXPECT_EQ(own->stencil, pb::StencilCompare::Always) << "the image's material is untouched";
}

// A reset would take away the ropes the tutorial asks for; its button waits for the end.
TEST_F(Tutorial, TheResetRopesButtonWaitsForTheEnd) {
    drag(tutorial()->s1_targetHandle.get(), tutorial()->s1_targetPin.get());
    awaitDeliveredRope();
    click("Canvas/ResetRopesButton");
    engine->frame(kFrame);
    // No request for a rewarded video was recorded, so the click was stopped before the advert and
    // not merely left without a reward.
    EXPECT_TRUE(engine->services().events->find("ads", "rewarded_show").empty());
    ASSERT_TRUE(tutorial()->s2_targetHandle.get()) << "the tutorial's rope is still there";
    drag(tutorial()->s2_targetHandle.get(), tutorial()->s2_targetPin.get());
    EXPECT_EQ(tutorial()->stage, 3);
}

class TutorialWithoutDarkening : public Tutorial {
protected:
    void seed(pb::PreferenceStore&) override {
        // The value has to be in the remote settings before the scene reads them, so it is set in
        // the seeding step. No preference is written, which keeps this a fresh install.
        engine->services().localRemote()->set(keys::remote::kTutorialMode, 0);
    }
};

TEST_F(TutorialWithoutDarkening, RunsWithoutTheHole) {
    EXPECT_TRUE(isTutorial());
    EXPECT_FALSE(tutorial()->isThereCutoutMask);
    CutoutMovement* hole = ReferansHolder::instance.get()->cutoutMaskMovement.get();
    EXPECT_FALSE(hole->gameObject()->activeInHierarchy());
    EXPECT_TRUE(panel()->activeInHierarchy()) << "the hand and the text still show";
    walkRopeStages();
    // The hole is gone, so moving it does nothing.
    EXPECT_FALSE((hole->myRectTransform.get()->sizeDelta() == hole->UIMaskSize));
}

// The reset-ropes button is blocked for the whole tutorial and looks it: not interactable and
// grey, with no darkening over it to confuse the look; once the tutorial ends it looks and
// works as usual.
TEST_F(TutorialWithoutDarkening, TheResetRopesButtonLooksBlockedUntilTheEnd) {
    pb::GameObject* go = engine->find("Canvas/ResetRopesButton");
    ASSERT_TRUE(go);
    pb::Button* button = go->getComponent<pb::Button>();
    pb::OffscreenRenderer out(1080, 1920);
    ASSERT_TRUE(out.valid());
    // A point of the button's face beside its icon.
    const pb::Rect r = go->getComponent<pb::RectTransform>()->worldRect();
    // A point 18 units in from the left edge at half the height. The pixel there shows the
    // button's own colour, which the grey check needs.
    const pb::Vec2 at = pb::canvasToScreen({r.x + 18, r.y + r.height / 2}, {1080, 1920});
    auto face = [&] {
        EXPECT_TRUE(out.render());
        return out.pixel(static_cast<int>(at.x), 1919 - static_cast<int>(at.y));
    };
    // The spread between the strongest and the weakest channel: a grey of (0.5, 0.5, 0.5) gives 0,
    // a blue of (0.2, 0.5, 0.9) gives 0.7. Brightness does not matter, so a dark blue is not taken
    // for grey.
    auto saturation = [](pb::Color c) {
        return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
    };

    EXPECT_FALSE(button->interactable()) << "stage 1";
    EXPECT_LT(saturation(face()), 0.15f) << "greyed in stage 1";
    walkRopeStages();
    EXPECT_FALSE(button->interactable()) << "stage 4";
    // Two balls and a merge lead through stages 4 and 5 to stage 6, the last one in which the
    // button must still be blocked.
    click("Canvas/NewBallButton");
    click("Canvas/NewBallButton");
    click("Canvas/MergeBallButton");
    EXPECT_FALSE(button->interactable()) << "stage 6";
    EXPECT_LT(saturation(face()), 0.15f) << "greyed in stage 6";
    click("Canvas/NewRopeButton");
    ASSERT_FALSE(isTutorial());

    // One more frame runs after the end of the tutorial before the button is expected to be usable
    // and blue.
    engine->frame(kFrame);
    EXPECT_TRUE(button->interactable());
    const pb::Color lit = face();
    EXPECT_GT(saturation(lit), 0.4f) << "its own blue again";
    EXPECT_GT(lit.b, lit.r);
    // With adverts set to never come, a working button shows its message at once. That proves the
    // press got through without having to play a video or reset the ropes.
    engine->services().localAds()->setModes({pb::AdMode::Never});
    click("Canvas/ResetRopesButton");
    EXPECT_EQ(ScreenTextManager::instance.get()->myText.get()->text(), "Ad not ready!")
        << "pressing it asks for the video";
}

// A scene loaded after the tutorial: accepted drops still walk the hidden stages.
class TutorialDone : public gametest::PlayScene {};

TEST_F(TutorialDone, AcceptedDropsWalkTheHiddenStagesAndShowNothing) {
    auto* t = ReferansHolder::instance.get()->tutorialManager.get();
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->gameObject()->activeInHierarchy());
    EXPECT_FALSE(ReferansHolder::instance.get()->tutorialPanel.get()->activeInHierarchy());
    const TutorialMarks* marks = engine->findObjectOfType<TutorialMarks>(true);
    ASSERT_TRUE(marks);
    pb::GameObject* handle = marks->stage1Handle.get();
    // Back and forth between two free pins of the layout.
    std::vector<pb::GameObject*> free;
    // Takes the first two pins that are not full, skipping empty references. Both must be free, or
    // a drop would be returned and the handle would not move.
    for (const auto& ref : ReferansHolder::instance.get()->pins.get()->pins) {
        pb::GameObject* pin = ref.get();
        if (pin && !pin->getComponent<Pin>()->isFull && free.size() < 2) free.push_back(pin);
    }
    ASSERT_EQ(free.size(), 2u);
    // Even drops go to the first pin and odd ones to the second, so the pin aimed at is not the
    // one the handle stands on. Its position is read anew each time, since it is the end of the
    // drop before.
    for (int drop = 0; drop < 6; ++drop) {
        pb::GameObject* pin = free[static_cast<size_t>(drop % 2)];
        pb::Vec3 from = handle->transform()->position();
        pb::Vec3 to = pin->transform()->position();
        engine->input().pointerDown(screenOf(from));
        engine->frame(kFrame);
        engine->input().pointerMove(screenOf(to));
        engine->frame(kFrame);
        engine->input().pointerUp(screenOf(to));
        engine->frame(kFrame);
        ASSERT_TRUE(pb::nearlyEqual(handle->transform()->position(), to)) << "drop " << drop;
        EXPECT_FALSE(GameManager::instance.get()->isTutorial);
    }
    // Six accepted drops from stage 1 give 1 + 6 = 7, the number at which the real tutorial ends,
    // and passing it must neither show the panel nor wake the manager's object.
    EXPECT_EQ(t->stage, 7);
    EXPECT_FALSE(ReferansHolder::instance.get()->tutorialPanel.get()->activeInHierarchy());
    EXPECT_FALSE(t->gameObject()->activeInHierarchy());
}

}  // namespace
