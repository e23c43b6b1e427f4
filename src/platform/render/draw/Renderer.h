// Draws the running engine's active scene and the persistent scene, so the game can be seen:
// the main camera's gradient background, the world through the camera (far to near), then the
// user interfaces (see WorldPass and UiPass for what is drawn and in which order).
//
// Each frame is recorded into a DrawList and rasterised on the CPU, band by band on the
// shared drawing threads, into 32-bit pixels; the same pictures come out in a window and
// headless. The target is either
//   - an SDL_Renderer (a window's accelerated renderer, or a software one): draw() fills a
//     streaming texture of the output size and copies it over the renderer's target; the
//     caller then calls present() (SDL_RenderPresent) to show it;
//   - an SDL_Surface: draw() writes straight into its pixels (headless pictures, screenshots).
//
// The engine's screen (engine().screenWidth/Height) is what the camera and the canvases map
// to; it is stretched over the output, so the two should have one shape.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/render/draw/Art.h"
#include "platform/render/draw/DrawList.h"
#include "platform/render/draw/TextCache.h"
#include "platform/render/draw/UiPass.h"
#include "platform/render/draw/WorldPass.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace pb {

struct RasterTarget;

class Renderer {
public:
    // Draws through `target` at `outputWidth` x `outputHeight` pixels (the window's size in
    // pixels). The renderer is not owned.
    Renderer(SDL_Renderer* target, int outputWidth, int outputHeight);
    // Draws into the surface's pixels at its size. The surface is not owned.
    explicit Renderer(SDL_Surface* target);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // A window that changed size (SDL_Renderer targets only).
    void setOutputSize(int width, int height);
    int outputWidth() const { return width_; }
    int outputHeight() const { return height_; }

    // Draws the current frame of the running engine. False (after one log line) when the
    // target cannot be written.
    bool draw();
    // Draws the current frame like draw() unless it records exactly what the last drawn frame
    // recorded; then nothing is drawn and the answer is false (the picture shown is still it).
    bool drawIfChanged();
    // Shows the drawn frame in the window (SDL_RenderPresent); nothing for a surface.
    void present();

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
        double rasterMs = 0;  // turning the list into pixels
        double copyMs = 0;    // handing the pixels to the SDL renderer
    };
    const Stats& lastStats() const { return stats_; }

private:
    bool drawFrame(bool onlyIfChanged);
    void rasterize(const RasterTarget& target);
    bool drawToRenderer();
    bool drawToSurface();

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    int width_ = 0, height_ = 0;
    bool warned_ = false;

    Art art_;
    TextCache text_;
    DrawList list_;
    DrawList drawn_;  // the last frame drawn
    bool hasDrawn_ = false;
    WorldPass world_;
    UiPass ui_;
    Overlay overlay_;
    std::vector<uint32_t> spare_;  // when the target's own pixels cannot be written directly
    Stats stats_;
};

}  // namespace pb
