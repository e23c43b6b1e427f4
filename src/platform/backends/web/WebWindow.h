// The browser's window: the page's canvas (#canvas), drawn with WebGL 1 through GlBackend at
// the canvas's own pixels. Touches, the mouse and the debug keys go to the engine's input
// (through the advertisement screen, as on the desktop); the browser's animation frames pace
// the game. The canvas follows the page's size and draws at the device's pixel ratio, at most
// kMaxPixelRatio. A hidden page pauses the game (the store is flushed) until it is shown again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "pb/math/Vector.h"
#include "pb/window/Window.h"

namespace pb {

class AdScreen;
class Engine;
class Renderer;

class WebWindow final : public Window {
public:
    // Beyond this the phone draws more pixels than the eye tells apart, at frames' cost.
    static constexpr double kMaxPixelRatio = 2.0;
    static constexpr const char* kCanvas = "#canvas";

    WebWindow(Engine& engine, WindowOptions options);
    ~WebWindow() override;
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    bool isOpen() const override { return renderer_ != nullptr; }
    // Starts the browser's animation frames and returns at once: the page keeps the engine and
    // this window alive, and the frames run until the page goes.
    int run() override;

    // One animation frame at the browser's time `nowMs`; false stops the frames.
    bool frame(double nowMs);
    // The page was hidden or shown again.
    void setHidden(bool hidden);

    enum class Pointer { Down, Move, Up };
    // A touch or the mouse at a canvas point in CSS pixels (top-left origin). `id` is the
    // browser's touch identifier; the mouse is `kMouse`.
    static constexpr long kMouse = -1;
    void pointer(Pointer what, long id, Vec2 cssPoint);
    void key(const std::string& name);

    int64_t framesDrawn() const { return framesDrawn_; }

private:
    // Measures the canvas and gives it and the engine the new pixel size when it changed.
    void fitCanvas();
    // The engine's finger for a browser touch: the lowest free one, so that the first finger
    // down is finger 0, the primary pointer, as the mouse is. -1 when all are in use.
    int fingerOf(long id, bool claim);

    Engine& engine_;
    WindowOptions options_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<AdScreen> adScreen_;
    Vec2 css_{0, 0};
    double pixelRatio_ = 0;
    int pixelWidth_ = 0, pixelHeight_ = 0;
    double lastMs_ = -1;
    bool hidden_ = false;
    bool paused_ = false;
    bool redraw_ = true;
    bool stopped_ = false;
    bool mouseDown_ = false;
    int64_t framesDrawn_ = 0;
    double began_ = -1;
    double nextReport_ = 0;
    static constexpr int kFingers = 16;
    std::array<long, kFingers> fingerIds_{};
    std::array<bool, kFingers> fingerUsed_{};
};

}  // namespace pb
