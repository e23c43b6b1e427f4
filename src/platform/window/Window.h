// The game's window: portrait, resizable, high-DPI aware. It feeds SDL's mouse, touch and
// keyboard events into the engine's input, pauses game time while minimised or unfocused
// (flushing the store), draws every frame and paces the frames to the rate the game asks for.
// The local advertisement service shows its full-screen advertisements in it (AdScreen), which
// see the pointer and the keys before the game does.
#pragma once

#include <memory>
#include <string>

#include "platform/math/Vector.h"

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
    std::string title = "Pinbounce";
};

class Window {
public:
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
    void resized();

    Engine& engine_;
    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<AdScreen> adScreen_;
    bool quit_ = false;
    bool minimised_ = false;
    bool focused_ = true;
    bool mouseDown_ = false;
};

}  // namespace pb
