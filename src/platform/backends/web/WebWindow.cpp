/*
 * Runs the game's window in a browser page: the canvas gets a WebGL renderer, and the browser's
 * callbacks drive it from then on. The callbacks are free functions that reach the window through
 * one file-wide pointer, set only once the renderer and the ad screen exist. Each animation frame
 * fits the canvas, steps the engine and draws; touches, mouse and keys are turned into fingers and
 * game keys and go on through the ad screen. Hiding the page pauses the engine at once, and the
 * first frame after it is shown again ends the pause.
 */
#include "platform/backends/web/WebWindow.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "pb/backends/gl/GlBackend.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/input/Input.h"
#include "pb/render/Renderer.h"
#include "pb/services/Services.h"
#include "pb/window/AdScreen.h"
#include "platform/backends/web/WebGlContext.h"

namespace pb {

namespace {

// The window the browser's callbacks reach; null once it is gone, which ends its frames.
WebWindow* live = nullptr;

// Returning EM_FALSE ends the browser's frame loop, so a destroyed or stopped window gets no
// further calls.
EM_BOOL onAnimationFrame(double nowMs, void*) {
    return live && live->frame(nowMs) ? EM_TRUE : EM_FALSE;
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
    if (!live) return EM_FALSE;
    WebWindow::Pointer what = WebWindow::Pointer::Move;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) what = WebWindow::Pointer::Down;
    // A cancelled touch lets go where it was last seen.
    if (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL)
        what = WebWindow::Pointer::Up;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The event also lists fingers that did not change; without this test one finger's lift
        // would lift the others too.
        if (!t.isChanged) continue;
        live->pointer(what, t.identifier,
                      {static_cast<float>(t.targetX), static_cast<float>(t.targetY)});
    }
    return EM_TRUE;  // no scrolling, zooming or emulated mouse events
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
    if (!live) return EM_FALSE;
    const Vec2 at{static_cast<float>(e->targetX), static_cast<float>(e->targetY)};
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        live->pointer(WebWindow::Pointer::Move, WebWindow::kMouse, at);
    } else if (e->button == 0) {
        // Presses and releases count for the main button only, while moves pass whatever the
        // buttons do.
        live->pointer(
            type == EMSCRIPTEN_EVENT_MOUSEDOWN ? WebWindow::Pointer::Down : WebWindow::Pointer::Up,
            WebWindow::kMouse, at);
    }
    return EM_TRUE;
}

EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void*) {
    // A held key repeats its keydown; only the first one reaches the game.
    if (!live || e->repeat) return EM_FALSE;
    live->key(e->key);
    return EM_FALSE;  // the browser's own keys keep working
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (live) live->setHidden(e->hidden);
    return EM_FALSE;
}

// Maps the browser's key name to a game key. Letters come in both cases because Shift or Caps Lock
// changes the name. On false, `key` is left untouched.
bool keyOf(const std::string& name, Key& key) {
    if (name == "c" || name == "C") {
        key = Key::C;
    } else if (name == "a" || name == "A") {
        key = Key::A;
    } else if (name == "s" || name == "S") {
        key = Key::S;
    } else if (name == "g" || name == "G") {
        key = Key::G;
    } else if (name == "f" || name == "F") {
        key = Key::F;
    } else if (name == " ") {
        key = Key::Space;
    } else if (name == "Escape") {
        key = Key::Escape;
    } else {
        return false;
    }
    return true;
}

}  // namespace

// A failure does not throw: it leaves renderer_ null and registers no callbacks, and run() then
// returns 1.
WebWindow::WebWindow(Engine& engine, WindowOptions options)
    : engine_(engine), options_(std::move(options)) {
    std::string why;
    std::unique_ptr<GlBackend> gl;
    if (auto context = WebGlContext::create(kCanvas, why))
        gl = GlBackend::create(std::move(context), why);
    if (!gl) {
        log::error("window: no WebGL to draw with (" + why + ")");
        return;
    }
    // Starts at 0 x 0; fitCanvas() gives the real size and needs renderer_ to be set already.
    renderer_ = std::make_unique<Renderer>(std::move(gl), 0, 0);
    fitCanvas();
    adScreen_ = std::make_unique<AdScreen>(engine_);
    // The overlay keeps a bare pointer to the ad screen, so the renderer has to go first; the
    // destructor sees to that.
    renderer_->setOverlay(
        [ad = adScreen_.get()](DrawList& list, TextCache& text) { ad->draw(list, text); });
    if (auto* local = engine_.services().localAds()) local->setPresenter(adScreen_.get());

    // From here callbacks may arrive, and they use renderer_ and adScreen_ without checking them.
    live = this;
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(kCanvas, nullptr, EM_TRUE, onMouse);
    // Keys are heard on the whole browser window, as a canvas gets them only while it has the
    // focus.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, onVisibility);
}

WebWindow::~WebWindow() {
    // A window that never became the live one must not remove the listeners of another.
    if (live == this) {
        live = nullptr;
        emscripten_html5_remove_all_event_listeners();
    }
    if (auto* local = engine_.services().localAds(); local && adScreen_)
        local->setPresenter(nullptr);
    renderer_.reset();
}

// Returns as soon as the loop is registered; the frames come later, so the window has to outlive
// this call.
int WebWindow::run() {
    if (!renderer_) return 1;
    emscripten_request_animation_frame_loop(onAnimationFrame, nullptr);
    return 0;
}

void WebWindow::fitCanvas() {
    double cssWidth = 0, cssHeight = 0;
    if (emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight) !=
        EMSCRIPTEN_RESULT_SUCCESS)
        return;
    // A ratio below 1, as on a page zoomed out, counts as 1: at 0.8 a canvas 400 CSS pixels wide
    // still gets 400 pixels.
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMaxPixelRatio);
    const int width = static_cast<int>(std::lround(cssWidth * ratio));
    const int height = static_cast<int>(std::lround(cssHeight * ratio));
    // Kept even when the pixel size below turns out unchanged, since pointer() converts positions
    // with it.
    css_ = {static_cast<float>(cssWidth), static_cast<float>(cssHeight)};
    if (width <= 0 || height <= 0) return;
    // Setting a canvas's size clears it even when the size is the same, so this is done only on a
    // change, and redraw_ then forces a new picture even while paused.
    if (width == pixelWidth_ && height == pixelHeight_ && ratio == pixelRatio_) return;
    pixelWidth_ = width;
    pixelHeight_ = height;
    pixelRatio_ = ratio;
    emscripten_set_canvas_element_size(kCanvas, width, height);
    // The engine's screen is the canvas's pixels, as a desktop window's are.
    engine_.setScreenSize(width, height);
    renderer_->setOutputSize(width, height);
    redraw_ = true;
}

bool WebWindow::frame(double nowMs) {
    if (stopped_) return false;
    if (began_ < 0) {
        began_ = nowMs;
        nextReport_ = nowMs + 1000;
    }
    // Browser time is in milliseconds, dt in seconds: frames at 1000 and 1016 give 0.016. The
    // first frame gives 0, and a clock that steps back gives 0 too.
    const double dt = lastMs_ < 0 ? 0 : std::max(0.0, nowMs - lastMs_) / 1000;
    lastMs_ = nowMs;
    fitCanvas();
    // A false answer stops the window for good, before the engine steps or anything is drawn.
    if (options_.beforeFrame && !options_.beforeFrame(dt)) {
        stopped_ = true;
        return false;
    }
    engine_.frame(dt);
    // Paused, an unchanged picture stays as it is shown.
    const bool drawn = paused_ && !redraw_ ? renderer_->drawIfChanged() : renderer_->draw();
    // Only pictures really drawn are counted, so while paused the reported total can stand still.
    if (drawn) {
        renderer_->present();
        ++framesDrawn_;
    }
    redraw_ = false;
    // Shown again, the frame that spans the hidden time ran paused, so that time stays out of
    // game time; the pause ends after it.
    if (!hidden_ && paused_) {
        paused_ = false;
        engine_.setPaused(false);
        adScreen_->setHeld(false);
    }
    if (options_.report && nowMs >= nextReport_) {
        options_.report(framesDrawn_, (nowMs - began_) / 1000);
        // Counted from now rather than from the missed time, so a long gap brings one report and
        // not a burst.
        nextReport_ = nowMs + 1000;
    }
    return true;
}

void WebWindow::setHidden(bool hidden) {
    hidden_ = hidden;
    // Hiding again before a frame has ended the last pause finds paused_ still set and does not
    // pause twice.
    if (hidden && !paused_) {
        // The browser runs no frames for a hidden page, and may end it: pause (the store is
        // flushed) now rather than after a frame.
        paused_ = true;
        engine_.setPaused(true);
        adScreen_->setHeld(true);
    }
    // The next frame still runs paused and would skip an unchanged picture; this makes it draw.
    if (!hidden) redraw_ = true;
}

// Gives a browser touch id a small finger number that it keeps until it lifts. With `claim` a new
// id takes the lowest free slot: ids 7 and 9 become 0 and 1, and once 7 lifts, id 12 becomes 0
// while 9 stays 1. Returns -1 for an unknown id without `claim`, or when all slots are taken.
int WebWindow::fingerOf(long id, bool claim) {
    for (int i = 0; i < kFingers; ++i)
        if (fingerUsed_[i] && fingerIds_[i] == id) return i;
    if (!claim) return -1;
    for (int i = 0; i < kFingers; ++i)
        if (!fingerUsed_[i]) {
            fingerUsed_[i] = true;
            fingerIds_[i] = id;
            return i;
        }
    return -1;
}

void WebWindow::pointer(Pointer what, long id, Vec2 cssPoint) {
    Input& in = engine_.input();
    AdScreen& ads = *adScreen_;
    const Vec2 pixels{static_cast<float>(engine_.screenWidth()),
                      static_cast<float>(engine_.screenHeight())};
    const Vec2 at = toScreen(cssPoint, css_, pixels);
    int finger = 0;
    if (id == kMouse) {
        // The mouse is finger 0 as on the desktop; a move without the button moves the pointer.
        if (what == Pointer::Down) mouseDown_ = true;
        if (what == Pointer::Up) {
            // A release whose press was not seen here is dropped.
            if (!mouseDown_) return;
            mouseDown_ = false;
        }
    } else {
        finger = fingerOf(id, what == Pointer::Down);
        if (finger < 0) return;  // more fingers than the game follows, or one never pressed
        // The slot is free for the next touch, while the local `finger` still carries the number
        // for the release below.
        if (what == Pointer::Up) fingerUsed_[static_cast<size_t>(finger)] = false;
    }
    switch (what) {
        case Pointer::Down:
            ads.pointerDown(in, at, finger);
            break;
        case Pointer::Move:
            ads.pointerMove(in, at, finger);
            break;
        case Pointer::Up:
            ads.pointerUp(in, at, finger);
            break;
    }
}

void WebWindow::key(const std::string& name) {
    Key k;
    // `k` has no value unless keyOf() succeeds; other keys are dropped.
    if (keyOf(name, k)) adScreen_->keyDown(engine_.input(), k);
}

// The result is never null, even without WebGL; the caller learns of that from run().
std::unique_ptr<Window> openWindow(Engine& engine, WindowOptions options) {
    return std::make_unique<WebWindow>(engine, std::move(options));
}

}  // namespace pb
