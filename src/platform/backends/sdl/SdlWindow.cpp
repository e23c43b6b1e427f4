/*
 * Opens the desktop window, picks how it is drawn, and runs the game's loop until it is told to
 * quit. The constructor tries OpenGL and falls back to an SDL renderer, then joins the
 * advertisement screen, the controllers and the haptics to the engine. In `run`, each turn waits
 * for its frame time, passes the pending events through `handle`, advances the engine and draws.
 * Events only set flags for quitting, pausing and redrawing; the loop acts on them at fixed
 * points, so a pause changes between frames.
 */
#include "platform/backends/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "pb/backends/gl/GlBackend.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/input/Input.h"
#include "pb/render/Renderer.h"
#include "pb/services/Services.h"
#include "pb/window/AdScreen.h"
#include "platform/backends/sdl/SdlControllers.h"
#include "platform/backends/sdl/SdlGlContext.h"
#include "platform/window/FrameLimiter.h"

namespace pb {

namespace {

// Leaves `key` unset when it returns false, so callers must test the result before reading it.
bool keyOf(SDL_Keycode code, Key& key) {
    switch (code) {
        case SDLK_c:
            key = Key::C;
            return true;
        case SDLK_a:
            key = Key::A;
            return true;
        case SDLK_s:
            key = Key::S;
            return true;
        case SDLK_g:
            key = Key::G;
            return true;
        case SDLK_f:
            key = Key::F;
            return true;
        case SDLK_SPACE:
            key = Key::Space;
            return true;
        case SDLK_ESCAPE:
            key = Key::Escape;
            return true;
        default:
            return false;
    }
}

// Touch fingers get the lowest free id, so the first finger down is finger 0, the primary
// pointer, as the mouse is. An id is free again once its finger has lifted.
SDL_FingerID fingerIds[16] = {};
// Tells which entries of `fingerIds` count; an id of 0 there does not by itself mean a free slot.
bool fingerUsed[16] = {};

// Looks for the finger among the used slots before claiming a new one, so its moves and its lift
// get the slot its press took. With fingers 70 and 71 in slots 0 and 1, lifting 70 frees slot 0; a
// new finger 72 then takes 0 while 71 keeps 1.
int fingerSlot(SDL_FingerID id) {
    for (int i = 0; i < 16; ++i)
        if (fingerUsed[i] && fingerIds[i] == id) return i;
    for (int i = 0; i < 16; ++i)
        if (!fingerUsed[i]) {
            fingerUsed[i] = true;
            fingerIds[i] = id;
            return i;
        }
    return 15;
}

void releaseFinger(SDL_FingerID id) {
    for (int i = 0; i < 16; ++i)
        if (fingerUsed[i] && fingerIds[i] == id) fingerUsed[i] = false;
}

using Nanos = FrameLimiter::Nanos;

// The frame clock: steady, in nanoseconds.
Nanos clockNow() {
    return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now().time_since_epoch());
}

void sleepFor(Nanos span) {
    std::this_thread::sleep_for(span);
}

double seconds(Nanos span) {
    return std::chrono::duration<double>(span).count();
}

}  // namespace

// Each failure returns with `window_` null, which makes `isOpen` false and `run` return 1 at once.
SdlWindow::SdlWindow(Engine& engine, WindowOptions options)
    : engine_(engine), options_(std::move(options)) {
    // Without a desktop to show it on (no X or Wayland display, and no video driver asked for)
    // there is no window: SDL would otherwise take over a console or draw nowhere.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("SDL_VIDEODRIVER")) {
        log::info("window: no display to open a window on");
        return;
    }
    // With both hints off, SDL makes no mouse events from touches and no touches from the mouse;
    // otherwise one tap would arrive twice, once through each branch of `handle`.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The hint is read when video starts, so it has to come before SDL_InitSubSystem.
    if (options_.gl) SdlGlContext::prepareVideo();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log::error(std::string("window: no display to open a window on (") + SDL_GetError() + ")");
        return;
    }
    const Uint32 windowFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    std::string noGl;  // why the graphics card does not draw
    if (options_.gl) {
        SdlGlContext::prepareWindow();
        window_ =
            SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options_.width, options_.height, windowFlags | SDL_WINDOW_OPENGL);
        if (!window_) noGl = std::string("no OpenGL window: ") + SDL_GetError();
    }
    std::unique_ptr<GlBackend> gl;
    int glWidth = 0, glHeight = 0;
    if (window_) {
        if (auto context = SdlGlContext::create(window_, options_.vsync, noGl)) {
            // Read now, because the next line moves the context away.
            context->drawableSize(glWidth, glHeight);
            gl = GlBackend::create(std::move(context), noGl);
        }
    }
    // Covers a window that did not open, a context that failed and a backend that failed; `noGl`
    // carries the reason into the log.
    if (options_.gl && !gl) {
        log::warn("window: no usable OpenGL (" + noGl + "); drawing on the cpu");
        // The processor's pictures go through a window of their own kind.
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        // Clears the OpenGL attributes, which are global to SDL, before the plain window is made.
        SDL_GL_ResetAttributes();
    }
    if (!window_)
        window_ =
            SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options_.width, options_.height, windowFlags);
    if (!window_) {
        log::error(std::string("window: cannot open a window (") + SDL_GetError() + ")");
        return;
    }
    // 270 by 480 is 9:16 (30 times 9 by 30 times 16), the shape the interface keeps. The size is
    // in window units, not pixels.
    SDL_SetWindowMinimumSize(window_, 270, 480);
    // On the OpenGL path `sdlRenderer_` stays null, and `resized` relies on that to choose which
    // size to ask for.
    if (gl) {
        renderer_ = std::make_unique<Renderer>(std::move(gl), glWidth, glHeight);
    } else {
        startCpuRenderer();
    }
    // `startCpuRenderer` reports failure only by leaving `renderer_` null.
    if (!renderer_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return;
    }
    // Gives the engine its screen size before the first frame, without waiting for a resize event.
    resized();
    adScreen_ = std::make_unique<AdScreen>(engine_);
    // The overlay borrows `adScreen_` through a plain pointer, so the renderer must go first; the
    // destructor resets `renderer_` while the advertisement screen still exists.
    renderer_->setOverlay(
        [ad = adScreen_.get()](DrawList& list, TextCache& text) { ad->draw(list, text); });
    // Only the local advertisement service shows its advertisements in the window.
    if (auto* local = engine_.services().localAds()) local->setPresenter(adScreen_.get());
    // The rumble callback set below borrows this object, and the destructor clears the callback
    // before it destroys the controllers.
    controllers_ = std::make_unique<SdlControllers>();
    if (auto* haptics = dynamic_cast<LocalHaptics*>(engine_.services().haptics.get());
        haptics && controllers_->started())
        haptics->setRumble([controllers = controllers_.get()] { controllers->pulse(); });
}

void SdlWindow::startCpuRenderer() {
    // Asks for an accelerated renderer first, then a software one. The index -1 lets SDL take the
    // first driver that supports the flags.
    Uint32 flags = SDL_RENDERER_ACCELERATED | (options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, flags);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdlRenderer_) {
        log::error(std::string("window: no renderer (") + SDL_GetError() + ")");
        return;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    renderer_ = std::make_unique<Renderer>(sdlRenderer_, w, h);
}

// Takes the window's pointers out of the engine's services first, since the engine is only
// referenced here and can outlive the window. Then the teardown runs from user to used: the
// renderer goes before the SDL renderer it draws through, and both before the window.
SdlWindow::~SdlWindow() {
    if (auto* local = engine_.services().localAds(); local && adScreen_)
        local->setPresenter(nullptr);
    if (controllers_)
        if (auto* haptics = dynamic_cast<LocalHaptics*>(engine_.services().haptics.get()))
            haptics->setRumble({});
    controllers_.reset();
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlWindow::resized() {
    int w = 0, h = 0;
    if (sdlRenderer_) {
        SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    } else {
        SDL_GL_GetDrawableSize(window_, &w, &h);
    }
    // An empty size is ignored, so the engine and the renderer keep the last usable one.
    if (w <= 0 || h <= 0) return;
    // The engine's screen is the window's pixels: the interface keeps its 9:16 shape with bars
    // at the sides or at the top and bottom, and the game reframes its camera to the new shape.
    engine_.setScreenSize(w, h);
    renderer_->setOutputSize(w, h);
}

void SdlWindow::handle(const SDL_Event& e) {
    // Controller events end here; the rest go on to the window and the input.
    if (controllers_ && controllers_->handle(e)) return;
    Input& in = engine_.input();
    // Pointer and keys reach the game through the advertisement screen.
    AdScreen& ads = *adScreen_;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    // Mouse positions come in window points while the engine's screen is in pixels, and `at` hands
    // both sizes to the conversion. On a high-density display a window of 540 by 960 points may
    // have 1080 by 1920 pixels.
    Vec2 points{static_cast<float>(ww), static_cast<float>(wh)};
    Vec2 pixels{static_cast<float>(engine_.screenWidth()),
                static_cast<float>(engine_.screenHeight())};
    auto at = [&](float x, float y) { return toScreen({x, y}, points, pixels); };
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    resized();
                    redraw_ = true;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                    redraw_ = true;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    // Minimising and losing focus are tracked apart because either one pauses: a
                    // restored window stays paused until it also has the focus.
                    minimised_ = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    minimised_ = false;
                    redraw_ = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    focused_ = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focused_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                mouseDown_ = true;
                ads.pointerDown(
                    in, at(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), 0);
            }
            break;
        case SDL_MOUSEMOTION:
            ads.pointerMove(in, at(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)),
                            0);
            break;
        case SDL_MOUSEBUTTONUP:
            // A release counts only after a press seen by this window, so a button pressed
            // elsewhere and let go here sends no pointer up.
            if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                mouseDown_ = false;
                ads.pointerUp(
                    in, at(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), 0);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Touch positions come normalised to the window.
            Vec2 p = at(e.tfinger.x * points.x, e.tfinger.y * points.y);
            int finger = fingerSlot(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) ads.pointerDown(in, p, finger);
            if (e.type == SDL_FINGERMOTION) ads.pointerMove(in, p, finger);
            if (e.type == SDL_FINGERUP) {
                ads.pointerUp(in, p, finger);
                // Freed only after the lift is reported, so the next finger down can take the
                // slot.
                releaseFinger(e.tfinger.fingerId);
            }
            break;
        }
        case SDL_KEYDOWN: {
            Key key;
            // Held keys repeat their down event; only the first press passes. The order of the
            // test also keeps the unset `key` from being read for a key the game does not use.
            if (!e.key.repeat && keyOf(e.key.keysym.sym, key)) ads.keyDown(in, key);
            break;
        }
        default:
            break;
    }
}

// Sleeps in SDL's event wait rather than polling. Each event may end the pause or ask to quit, so
// both are tested again before the next wait.
void SdlWindow::waitWhilePaused(Nanos due) {
    while (!quit_ && pauseWanted()) {
        const Nanos left = due - clockNow();
        if (left <= Nanos(0)) return;
        // Rounded up, because SDL waits in whole milliseconds: 0.4 ms left waits 1 ms, where
        // rounding down would give 0 and spin until `due`.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, static_cast<int>(ms))) handle(e);
    }
}

int SdlWindow::run() {
    if (!window_) return 1;
    constexpr Nanos kPausedFrame = Nanos(std::chrono::seconds(1)) / kPausedFramesPerSecond;
    constexpr Nanos kReportEvery = std::chrono::seconds(1);
    FrameLimiter limiter;
    const Nanos began = clockNow();
    // The first frame's step is measured from here, so it spans only the wait and not the time
    // spent opening the window.
    Nanos last = began;
    Nanos nextPausedFrame = began;
    Nanos nextReport = began + kReportEvery;
    while (!quit_) {
        Nanos start;
        if (paused_) {
            // `nextPausedFrame` limits how long this waits, so the engine still gets frames at the
            // lower paused rate.
            waitWhilePaused(nextPausedFrame);
            start = clockNow();
        } else {
            // Paced to the frame rate the game asks for; vsync paces by itself.
            limiter.setRate(options_.vsync ? 0 : engine_.time().targetFrameRate());
            start = limiter.waitForFrame(clockNow, sleepFor);
        }
        // Empties the queue before the engine's frame, so the frame sees the input that came
        // during the wait.
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e);
        if (quit_) break;
        // A false result ends the loop before the engine takes this step; the closing report and
        // the shutdown below still run.
        if (options_.beforeFrame && !options_.beforeFrame(seconds(start - last))) break;
        engine_.frame(seconds(start - last));
        last = start;
        // Paused, an unchanged picture stays as it is shown.
        const bool drawn = paused_ && !redraw_ ? renderer_->drawIfChanged() : renderer_->draw();
        // A paused frame whose picture did not change is neither presented nor counted in
        // `framesDrawn_`.
        if (drawn) {
            renderer_->present();
            ++framesDrawn_;
        }
        // Cleared after drawing; an event handled before the next frame can set it again.
        redraw_ = false;
        // A pause starts or ends after the frame in which it came: the frame spanning the time
        // the game was paused runs paused, so that time stays out of game time.
        if (pauseWanted() != paused_) {
            paused_ = pauseWanted();
            engine_.setPaused(paused_);
            adScreen_->setHeld(paused_);
            // The limiter is not consulted during a pause, so its pacing starts afresh whenever
            // the state changes.
            limiter.restart();
        }
        // Counted from the frame's start, so the time spent on the frame is part of the interval
        // and not added to it.
        if (paused_) nextPausedFrame = start + kPausedFrame;
        if (options_.report) {
            const Nanos now = clockNow();
            if (now >= nextReport) {
                options_.report(framesDrawn_, seconds(now - began));
                // Set from the present time, so a late report is not followed by a burst: one due
                // at 1.0 s but made at 1.3 s puts the next at 2.3 s.
                nextReport = now + kReportEvery;
            }
        }
    }
    // Covers the frames since the last periodic report and gives the totals for the whole run.
    if (options_.report) options_.report(framesDrawn_, seconds(clockNow() - began));
    // The window and its renderer still exist here; they go later, in the destructor.
    engine_.shutdown();
    return 0;
}

// Returns an object even when no window could be opened; callers learn that from `isOpen`.
std::unique_ptr<Window> openWindow(Engine& engine, WindowOptions options) {
    return std::make_unique<SdlWindow>(engine, std::move(options));
}

}  // namespace pb
