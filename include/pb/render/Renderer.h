// Draws the running engine's active scene and the persistent scene, so the game can be seen:
// the main camera's gradient background, the world through the camera (far to near), then the
// user interfaces (see WorldPass and UiPass for what is drawn and in which order).
//
// Each frame is recorded into a DrawList on the main thread and handed to the drawing backend
// chosen when the renderer is made (DrawBackend): the processor's rasteriser (RasterBackend,
// into an SDL_Renderer or an SDL_Surface) or the graphics card (GlBackend). The caller then
// calls present() to show a window's frame.
//
// The engine's screen (engine().screenWidth/Height) is what the camera and the canvases map
// to; it is stretched over the output, so the two should have one shape.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "pb/render/Art.h"
#include "pb/render/DrawBackend.h"
#include "pb/render/DrawList.h"
#include "pb/render/TextCache.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace pb {

class UiPass;
class WorldPass;

class Renderer {
public:
    // The two SDL targets are the desktop's (RendererSdl.cpp); the web build has neither.
    // Draws through `target` at `outputWidth` x `outputHeight` pixels (the window's size in
    // pixels). The renderer is not owned.
    Renderer(SDL_Renderer* target, int outputWidth, int outputHeight);
    // Draws into the surface's pixels at its size. The surface is not owned.
    explicit Renderer(SDL_Surface* target);
    // Draws through the given backend at `outputWidth` x `outputHeight` pixels.
    Renderer(std::unique_ptr<DrawBackend> backend, int outputWidth, int outputHeight);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // A window that changed size (not for a surface).
    void setOutputSize(int width, int height);
    int outputWidth() const { return width_; }
    int outputHeight() const { return height_; }

    // Draws the current frame of the running engine. False (after one log line) when the
    // target cannot be written.
    bool draw();
    // Draws the current frame like draw() unless it records exactly what the last drawn frame
    // recorded; then nothing is drawn and the answer is false (the picture shown is still it).
    bool drawIfChanged();
    // Shows the drawn frame in the window; nothing for an offscreen target.
    void present();

    DrawBackend& backend() { return *backend_; }

    // Records the frame without drawing it (for measurements).
    const DrawList& record();

    // Recorded over every frame after the user interface (the window's full-screen
    // advertisement); an empty one adds nothing.
    using Overlay = std::function<void(DrawList& list, TextCache& text)>;
    void setOverlay(Overlay overlay) { overlay_ = std::move(overlay); }

    Art& art() { return art_; }
    TextCache& textCache() { return text_; }

    struct Stats {
        size_t commands = 0;
        size_t vertices = 0;
        double recordMs = 0;  // walking the scene
        double rasterMs = 0;  // turning the list into pixels (or draw calls)
        double copyMs = 0;    // handing the pixels on (uploads, copies)
    };
    const Stats& lastStats() const { return stats_; }

private:
    bool drawFrame(bool onlyIfChanged);

    std::unique_ptr<DrawBackend> backend_;
    bool fixedSize_ = false;  // a surface keeps its size
    int width_ = 0, height_ = 0;

    Art art_;
    TextCache text_;
    DrawList list_;
    DrawList drawn_;  // the last frame drawn
    bool hasDrawn_ = false;
    // The passes read the cache and the texts above, made after them and gone before them.
    std::unique_ptr<WorldPass> world_;
    std::unique_ptr<UiPass> ui_;
    Overlay overlay_;
    Stats stats_;
};

}  // namespace pb
