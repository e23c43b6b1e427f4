// The game in the browser: the engine, the game's content and the page's window (WebWindow).
// main() returns once the browser's animation frames have started; the engine and the window
// stay for as long as the page does.
//
// The page reads how the game is going through pinbounce_status() (the loader makes it
// window.pinbounce.status()): a JSON object with the frames run, the frames drawn in the last
// second, the scene, game time, whether the tap-to-play overlay is still up, the ropes set,
// where the tutorial's first rope handle and its pin are on the canvas (CSS pixels from the top
// left), where the ropes' handles, the rope waiting point, the rope delivered last and the
// basket are, and the middle of the shop's new-ball button, for the page's own tests;
// pinbounce_measure() (window.pinbounce.measure()) what the frames came to, for benchmarks.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/RopeHandles.h"
#include "balls/BallThrower.h"
#include "board/Rope.h"
#include "content/Content.h"
#include "effects/playButton.h"
#include "flow/ReferansHolder.h"
#include "pb/core/Engine.h"
#include "pb/core/FrameStats.h"
#include "pb/core/GameObject.h"
#include "pb/core/Log.h"
#include "pb/render/Camera.h"
#include "pb/ui/Canvas.h"
#include "pb/ui/RectTransform.h"
#include "pb/window/Window.h"

namespace {

struct Game {
    pb::Engine engine{pb::EngineConfig{
        .dataDir = "/data",
        .audio =
            {.output = pb::AudioOutput::Device, .sampleRate = 44100, .voices = 16, .wavPath = {}},
    }};
    std::unique_ptr<pb::Window> window;
    int64_t framesRun = 0;
    int framesLastSecond = 0;
    int64_t framesAtReport = 0;
};

Game* game = nullptr;

// A point of the engine's screen (pixels, bottom-left origin) in CSS pixels of the canvas
// (top-left origin).
std::optional<pb::Vec2> screenToCss(pb::Vec2 screen) {
    double cssWidth = 0, cssHeight = 0;
    if (emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight) !=
        EMSCRIPTEN_RESULT_SUCCESS)
        return std::nullopt;
    const double w = game->engine.screenWidth();
    const double h = game->engine.screenHeight();
    if (w <= 0 || h <= 0) return std::nullopt;
    return pb::Vec2{static_cast<float>(screen.x * cssWidth / w),
                    static_cast<float>((h - screen.y) * cssHeight / h)};
}

// A board point in CSS pixels of the canvas.
std::optional<pb::Vec2> boardToCanvas(pb::Vec3 world) {
    const pb::Camera* camera = pb::Camera::main();
    if (!camera) return std::nullopt;
    const pb::Vec3 screen = camera->worldToScreenPoint(world);
    return screenToCss({screen.x, screen.y});
}

// The middle of a shop button in CSS pixels of the canvas, while it is on show.
std::optional<pb::Vec2> buttonOnCanvas(const char* path) {
    pb::GameObject* go = game->engine.find(path);
    auto* rect = go && go->activeInHierarchy() ? go->getComponent<pb::RectTransform>() : nullptr;
    if (!rect) return std::nullopt;
    return screenToCss(pb::canvasToScreen(rect->worldRect().center()));
}

nlohmann::ordered_json point(std::optional<pb::Vec2> p) {
    if (!p) return nullptr;
    return {{"x", p->x}, {"y", p->y}};
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* pinbounce_status() {
    static std::string text;  // the caller reads it before the next call
    nlohmann::ordered_json s;
    s["open"] = game && game->window && game->window->isOpen();
    if (!s["open"].get<bool>()) {
        text = s.dump();
        return text.c_str();
    }
    pb::Engine& engine = game->engine;
    s["frames"] = game->framesRun;
    s["framesLastSecond"] = game->framesLastSecond;
    s["screen"] = {engine.screenWidth(), engine.screenHeight()};
    s["scene"] = engine.activeSceneName();
    s["seconds"] = engine.time().time();
    s["tapToPlay"] = engine.findObjectOfType<playButton>(true) != nullptr;
    ReferansHolder* registry = ReferansHolder::instance.get();
    BallThrower* thrower = registry ? registry->ballThrower.get() : nullptr;
    s["ropesSet"] = thrower ? nlohmann::ordered_json(thrower->loadedRopeCount) : nullptr;
    // The ropes: each one's two handles, in start order; the waiting point a delivered rope
    // rises to, and the rope delivered last (null when there is none).
    nlohmann::ordered_json ropes = nlohmann::ordered_json::array();
    if (thrower)
        for (const auto& ref : thrower->ropes) {
            const Rope* rope = ref.get() ? ref.get()->getComponent<Rope>() : nullptr;
            if (!rope) continue;
            nlohmann::ordered_json handles = nlohmann::ordered_json::array();
            for (const auto& h : rope->handles)
                handles.push_back(h.get() ? point(boardToCanvas(h.get()->position())) : nullptr);
            ropes.push_back(handles);
        }
    s["ropes"] = ropes;
    const pb::Transform* ropePoint = thrower ? thrower->ropePoint.get() : nullptr;
    s["ropePoint"] = ropePoint ? point(boardToCanvas(ropePoint->position())) : nullptr;
    const pb::GameObject* delivered = thrower ? thrower->currentRope.get() : nullptr;
    s["deliveredRope"] =
        delivered ? point(boardToCanvas(delivered->transform()->position())) : nullptr;
    const pb::GameObject* basket = engine.find("Basket");
    s["basket"] = basket ? point(boardToCanvas(basket->transform()->position())) : nullptr;
    // The tutorial's first step: rope 0's first handle onto pin 2 of the pin list.
    std::string why;
    if (auto drag = app::gameHandleFinder()(0, 1, 2, why)) {
        s["tutorialHandle"] = point(boardToCanvas(drag->handle));
        s["tutorialPin"] = point(boardToCanvas(drag->pin));
    } else {
        s["tutorialHandle"] = nullptr;
        s["tutorialPin"] = nullptr;
    }
    s["newBallButton"] = point(buttonOnCanvas("Canvas/NewBallButton"));
    text = s.dump();
    return text.c_str();
}

// What the page's frames came to so far (window.pinbounce.measure()): the frames, the median and
// 99th-percentile frame time, and the wall time a frame of each phase, as the desktop's
// --measure prints them. A benchmark reads it twice and takes the difference.
extern "C" EMSCRIPTEN_KEEPALIVE const char* pinbounce_measure() {
    static std::string text;  // the caller reads it before the next call
    if (!game) return "{}";
    const pb::FrameStats::Run run = game->engine.frameStats().run();
    auto phase = [&](pb::FramePhase p) { return run.phaseMsPerFrame[static_cast<size_t>(p)]; };
    nlohmann::ordered_json m;
    m["frames"] = run.frames;
    m["seconds"] = game->engine.time().time();
    m["medianFrameMs"] = run.medianFrameMs;
    m["p99FrameMs"] = run.p99FrameMs;
    m["phaseMsPerFrame"] = {{"update", phase(pb::FramePhase::Update)},
                            {"physics", phase(pb::FramePhase::Physics)},
                            {"drawList", phase(pb::FramePhase::Record)},
                            {"drawing", phase(pb::FramePhase::Draw)}};
    text = m.dump();
    return text.c_str();
}

int main() {
    game = new Game();  // lives as long as the page
    pb::WindowOptions look;
    look.report = [](int64_t frames, double) {
        game->framesLastSecond = static_cast<int>(frames - game->framesAtReport);
        game->framesAtReport = frames;
    };
    look.beforeFrame = [](double) {
        ++game->framesRun;
        return true;
    };
    game->window = pb::openWindow(game->engine, look);
    if (!game->window->isOpen()) {
        pb::log::error("web: the game cannot draw in this browser");
        return 1;
    }
    content::registerAll(game->engine);
    game->engine.loadScene(content::kBootScene);
    pb::log::info("web: the game runs");
    return game->window->run();
}
