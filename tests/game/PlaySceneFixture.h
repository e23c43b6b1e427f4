// A headless game started from the boot scene, as the executable starts it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "balls/BallThrower.h"
#include "board/Pin.h"
#include "board/Pins.h"
#include "content/Content.h"
#include "economy/IncrementalManager.h"
#include "flow/ReferansHolder.h"
#include "flow/SavedKeys.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/input/Input.h"
#include "pb/math/Vector.h"
#include "pb/render/Camera.h"
#include "pb/services/Services.h"
#include "pb/ui/Button.h"
#include "pb/ui/Canvas.h"
#include "pb/ui/RectTransform.h"

namespace gametest {

inline constexpr double kFrame = 1.0 / 60.0;

// The name of a case of the tutorial gate: "Mode1InTheTutorial", "ModeMinus1AfterIt".
inline std::string tutorialGateName(int tutorialMode, bool isTutorial) {
    return (tutorialMode < 0 ? "ModeMinus" + std::to_string(-tutorialMode)
                             : "Mode" + std::to_string(tutorialMode)) +
           (isTutorial ? "InTheTutorial" : "AfterIt");
}

class PlayScene : public ::testing::Test {
protected:
    // Values to put in the store before the game starts (the tutorial is done unless a test
    // says otherwise).
    virtual void seed(pb::PreferenceStore& store) { store.setInt(keys::kTutorial, 1); }
    // The tap-to-play overlay takes the first touch; unless a test is about it, it is removed
    // with the Space key before the test plays.
    virtual bool dismissTapToPlay() const { return true; }
    // The engine's configuration (no sound unless a test asks for it).
    virtual pb::EngineConfig engineConfig() const { return {}; }

    void SetUp() override {
        pb::log::setLevel(pb::log::Level::Warn);
        engine = std::make_unique<pb::Engine>(engineConfig());
        content::registerAll(*engine);
        seed(pb::prefs());
        engine->loadScene(content::kBootScene);
        engine->frames(2);  // the boot scene hands over at the end of its first frame
        ASSERT_EQ(engine->activeSceneName(), "Game");
        if (dismissTapToPlay()) {
            engine->input().keyDown(pb::Key::Space);
            engine->frame(kFrame);
        }
    }
    void TearDown() override {
        engine.reset();
        pb::log::setLevel(pb::log::Level::Info);
    }

    BallThrower* thrower() const { return ReferansHolder::instance.get()->ballThrower.get(); }
    IncrementalManager* money() const {
        return ReferansHolder::instance.get()->incremenalManager.get();
    }
    // A press and release on a button, through the event system, as a finger would.
    void click(const std::string& path) {
        pb::GameObject* go = engine->find(path);
        ASSERT_TRUE(go) << path;
        pb::Rect r = go->getComponent<pb::RectTransform>()->worldRect();
        pb::Vec2 screen = pb::canvasToScreen({r.x + r.width / 2, r.y + r.height / 2});
        engine->input().pointerDown(screen);
        engine->frame(kFrame);
        engine->input().pointerUp(screen);
        engine->frame(kFrame);
    }
    pb::Vec2 screenOf(pb::Vec3 world) const {
        pb::Vec3 s = pb::Camera::main()->worldToScreenPoint(world);
        return {s.x, s.y};
    }
    // The first two free pins in list order whose distance apart `wanted` accepts: their places
    // in the pin list, or {-1, -1}.
    std::pair<int, int> freePinPair(const std::function<bool(float)>& wanted) const {
        const auto& pins = ReferansHolder::instance.get()->pins.get()->pins;
        for (size_t a = 0; a < pins.size(); ++a)
            for (size_t b = a + 1; b < pins.size(); ++b) {
                pb::GameObject* pa = pins[a].get();
                pb::GameObject* pb2 = pins[b].get();
                if (pa->getComponent<Pin>()->isFull || pb2->getComponent<Pin>()->isFull) continue;
                if (wanted(pb::distance(pa->transform()->position(), pb2->transform()->position())))
                    return {static_cast<int>(a), static_cast<int>(b)};
            }
        return {-1, -1};
    }
    pb::Vec3 pinPosition(int index) const {
        return ReferansHolder::instance.get()
            ->pins.get()
            ->pins[static_cast<size_t>(index)]
            .get()
            ->transform()
            ->position();
    }
    // A drag with the pointer from one board point to another, frame by frame, as a finger
    // would: a press, six moves and a release.
    void drag(pb::Vec3 from, pb::Vec3 to) {
        engine->input().pointerDown(screenOf(from));
        engine->frame(kFrame);
        for (int i = 1; i <= 6; ++i) {
            engine->input().pointerMove(screenOf(pb::lerp(from, to, static_cast<float>(i) / 6)));
            engine->frame(kFrame);
        }
        engine->input().pointerUp(screenOf(to));
        engine->frame(kFrame);
    }

    std::unique_ptr<pb::Engine> engine;
};

}  // namespace gametest
