// Frames drawn by the graphics card into memory: a hidden window holds the OpenGL context, the
// picture is drawn into a framebuffer of its own and read back. For tests that compare the
// graphics card's pictures with the rasteriser's, and for measurements.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pb/render/PixelImage.h"

struct SDL_Window;

namespace pb {

class DrawList;
class GlBackend;
class Renderer;

class GlOffscreen {
public:
    // Needs a display (SDL's video); when no context can be made, valid() is false and
    // why() says why.
    GlOffscreen(int width, int height);
    ~GlOffscreen();
    GlOffscreen(const GlOffscreen&) = delete;
    GlOffscreen& operator=(const GlOffscreen&) = delete;

    bool valid() const { return renderer_ != nullptr; }
    const std::string& why() const { return why_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Draws the running engine's current frame.
    bool render();
    // Draws a recorded list (of this size).
    bool draw(const DrawList& list);
    // Waits until the card has drawn everything asked of it.
    void finish();
    // The last picture: opaque 0xAARRGGBB pixels, rows from the top.
    PixelImage read() const;

    Renderer& renderer() { return *renderer_; }
    GlBackend& backend() { return *backend_; }

private:
    int width_ = 0, height_ = 0;
    std::string why_;
    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    GlBackend* backend_ = nullptr;  // owned by the renderer
    unsigned framebuffer_ = 0, colour_ = 0;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace pb
