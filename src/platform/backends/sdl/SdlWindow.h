// The desktop's window, on SDL: its mouse, touch and keyboard events go to the engine's input,
// the haptic pulses rumble the game controllers attached (SdlControllers), and the picture is drawn
// through OpenGL ES 2 on an EGL context or through the processor's rasteriser into an SDL renderer.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "pb/window/Window.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace pb {

class AdScreen;
class Engine;
class Renderer;
class SdlControllers;

class SdlWindow final : public Window {
public:
    SdlWindow(Engine& engine, WindowOptions options);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool isOpen() const override { return window_ != nullptr; }
    int run() override;
    Renderer* renderer() override { return renderer_.get(); }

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
    std::unique_ptr<SdlControllers> controllers_;  // their rumble is the haptic pulse
    bool quit_ = false;
    bool minimised_ = false;
    bool focused_ = true;
    bool paused_ = false;  // the pause in force, applied between frames
    bool redraw_ = false;  // the window's pixels were lost: the next frame is drawn whatever
    int64_t framesDrawn_ = 0;
    bool mouseDown_ = false;
};

}  // namespace pb
