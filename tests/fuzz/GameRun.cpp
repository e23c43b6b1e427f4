#include "GameRun.h"

#include <algorithm>

#include "content/Content.h"
#include "pb/core/GameObject.h"
#include "pb/input/Input.h"
#include "pb/services/Services.h"
#include "pb/ui/Canvas.h"
#include "pb/ui/RectTransform.h"

namespace fuzz {

namespace {

constexpr double kFrame = 1.0 / 60.0;

// A press and release on the button at `path`, when it is there.
void click(pb::Engine& engine, const char* path) {
    pb::GameObject* go = engine.find(path);
    pb::RectTransform* rect = go ? go->getComponent<pb::RectTransform>() : nullptr;
    if (!rect) return;
    const pb::Vec2 at = pb::canvasToScreen(rect->worldRect().center());
    engine.input().pointerDown(at);
    engine.frame(kFrame);
    engine.input().pointerUp(at);
    engine.frame(kFrame);
}

// The game time the next frame will have (the headless driver's rule).
double nextFrameTime(pb::Engine& engine) {
    const bool frozen = engine.paused() || engine.services().ads->showingFullScreen();
    return engine.time().time() +
           (frozen ? 0.0 : std::min(kFrame, engine.time().maximumDeltaTime()));
}

}  // namespace

void runGame(const GameRunSetup& setup) {
    pb::EngineConfig config;
    config.resourceDir = setup.resourceDir;
    pb::Engine engine(config);
    content::registerAll(engine);
    if (setup.beforeBoot) setup.beforeBoot(engine);
    engine.loadScene(content::kBootScene);
    // As the headless driver: at most four times the frames the time needs, should game time
    // stand still.
    const auto play = [&](double until) {
        const int limit = static_cast<int>((until - engine.time().time()) / kFrame) * 4 + 100;
        for (int frame = 0; frame < limit && engine.time().time() + 1e-9 < until; ++frame) {
            if (setup.input) setup.input(engine, nextFrameTime(engine));
            engine.frame(kFrame);
        }
    };
    if (setup.input) {
        play(setup.seconds);
        return;
    }
    engine.frames(2);
    engine.input().keyDown(pb::Key::Space);
    engine.frame(kFrame);
    for (const char* button : {"Canvas/NewBallButton", "Canvas/MergeBallButton",
                               "Canvas/NewRopeButton", "Canvas/NewBallButton"})
        click(engine, button);
    play(setup.seconds / 2);
    // The level completed (the debug key) and the next one loaded from the win panel.
    engine.input().keyDown(pb::Key::C);
    engine.frame(kFrame);
    click(engine, "Menu/MenuCanvas/WinUI/Card/NextLevelButton");
    play(setup.seconds);
}

}  // namespace fuzz
