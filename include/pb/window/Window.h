// The game's window: portrait, resizable, high-DPI aware. It feeds SDL's mouse, touch and
// keyboard events into the engine's input and draws the game.
//
// Playing, it draws every frame and caps the frames at the rate the game asks for
// (FrameLimiter; with vsync the display paces them). Minimised or unfocused, the game is paused
// (game time stands still, the store is flushed): the window then waits for events and runs a
// few frames a second, drawing one only when the picture changed or the window's pixels were
// lost (exposed, resized, shown again).
// It draws through OpenGL ES 2 (GlBackend) or, as asked or as the fallback, the processor's
// rasteriser through an SDL renderer.
// The local advertisement service shows its full-screen advertisements in it (AdScreen), which
// see the pointer and the keys before the game does.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pb/math/Vector.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace pb {

class AdScreen;
class Engine;
class Renderer;

struct WindowOptions {
    int width = 540;  // points; the window opens at 9:16
    int height = 960;
    bool vsync = false;
    // Draw with OpenGL ES 2 on the graphics card; without, or where no usable context can be
    // made (one log line), the processor's rasteriser draws.
    bool gl = true;
    std::string title = "Pinbounce";
    // When set, called about once a second of wall time and as the window closes, with the
    // frames drawn so far and the wall seconds since run() began.
    std::function<void(int64_t framesDrawn, double wallSeconds)> report;
    // When set, called before every frame with the real time the frame will have (a script's
    // input goes in here); false closes the window.
    std::function<bool(double realDeltaSeconds)> beforeFrame;
};

class Window {
public:
    // Frames a second while the game is paused.
    static constexpr int kPausedFramesPerSecond = 4;

    // Opens the window; check isOpen(). A machine without a display logs one line.
    Window(Engine& engine, WindowOptions options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool isOpen() const { return window_ != nullptr; }
    // Runs frames until the window is closed; returns the exit code (0).
    int run();

    // Maps a window position in points (SDL, top-left origin) to the engine's screen pixels
    // (bottom-left origin), given the window's size in points and the screen's in pixels.
    static Vec2 toScreen(Vec2 windowPoint, Vec2 windowPoints, Vec2 screenPixels);

private:
    void handle(const SDL_Event& e);
    bool pauseWanted() const { return minimised_ || !focused_; }
    // Handles events as they come until the frame clock reads `due` or the pause ends.
    void waitWhilePaused(std::chrono::nanoseconds due);
    void resized();
    // The processor's rasteriser through an SDL renderer.
    void startCpuRenderer();

    Engine& engine_;
    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<AdScreen> adScreen_;
    bool quit_ = false;
    bool minimised_ = false;
    bool focused_ = true;
    bool paused_ = false;  // the pause in force, applied between frames
    bool redraw_ = false;  // the window's pixels were lost: the next frame is drawn whatever
    int64_t framesDrawn_ = 0;
    bool mouseDown_ = false;
};

}  // namespace pb
