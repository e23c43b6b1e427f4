// The game's window: portrait, resizable, high-DPI aware. It feeds the platform's pointer, touch
// and keyboard events into the engine's input and draws the game. Each platform brings its own
// (backends/): the build picks one, and openWindow() makes it.
//
// Playing, it draws every frame and caps the frames at the rate the game asks for
// (FrameLimiter; with vsync the display paces them). Minimised or unfocused, the game is paused
// (game time stands still, the store is flushed): the window then waits for events and runs a
// few frames a second, drawing one only when the picture changed or the window's pixels were
// lost (exposed, resized, shown again).
// It draws through OpenGL ES 2 (GlBackend) or, as asked or as the fallback, the processor's
// rasteriser (RasterBackend).
// The local advertisement service shows its full-screen advertisements in it (AdScreen), which
// sees the pointer and the keys before the game does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pb/math/Vector.h"

namespace pb {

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

    virtual ~Window() = default;

    virtual bool isOpen() const = 0;
    // Runs frames until the window is closed; returns the exit code (0).
    virtual int run() = 0;
    // The renderer drawing the game (for its caches' figures); null where there is none.
    virtual Renderer* renderer() { return nullptr; }

    // Maps a window position in points (top-left origin) to the engine's screen pixels
    // (bottom-left origin), given the window's size in points and the screen's in pixels.
    static Vec2 toScreen(Vec2 windowPoint, Vec2 windowPoints, Vec2 screenPixels);
};

// Opens the window of the platform the build targets (on the desktop, an SDL window); check
// isOpen(). A machine without a display logs one line.
std::unique_ptr<Window> openWindow(Engine& engine, WindowOptions options);

}  // namespace pb
