// Frames drawn into memory, without a window: pictures for tests, screenshots and benchmarks.
//
// The picture is an SDL surface of the given size. By default the renderer writes straight
// into it; ThroughSoftwareRenderer draws it through an SDL software renderer made on that
// surface instead (the path a window takes, with SDL doing the last copy).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pb/math/Vector.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace pb {

class Renderer;

class OffscreenRenderer {
public:
    enum class Path { Direct, ThroughSoftwareRenderer };

    // A surface that cannot be made logs one line; then valid() is false and render() does
    // nothing.
    OffscreenRenderer(int width, int height, Path path = Path::Direct);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    bool valid() const { return surface_ != nullptr && renderer_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Draws the running engine's current frame into the picture.
    bool render();

    // The pixel at column x, row y (0 is the top row) of the last picture, opaque 0xAARRGGBB;
    // 0 outside the picture.
    uint32_t argb(int x, int y) const;
    Color pixel(int x, int y) const;
    // The pixel under an engine screen position (pixels from the bottom-left corner).
    Color pixelAtScreen(Vec2 screen) const;

    // Writes the picture as a PNG; false (after one log line) when it cannot.
    bool savePng(const std::string& path) const;

    Renderer& renderer() { return *renderer_; }

private:
    int width_ = 0, height_ = 0;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* software_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace pb
