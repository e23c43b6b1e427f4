/*
 * Draws into a picture in memory instead of a window, then lets the pixels be read back or saved
 * as a PNG. The renderer writes to the surface directly or through SDL's software renderer, and
 * without a surface the calls report failure or transparent black.
 */
#include "pb/render/OffscreenRenderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>

#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/render/Renderer.h"

namespace pb {

OffscreenRenderer::OffscreenRenderer(int width, int height, Path path)
    : width_(std::max(0, width)), height_(std::max(0, height)) {
    surface_ = width_ > 0 && height_ > 0 ? SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32,
                                                                          SDL_PIXELFORMAT_ARGB8888)
                                         : nullptr;
    if (!surface_) {
        log::warn("offscreen: no picture of " + std::to_string(width) + "x" +
                  std::to_string(height) + " (" + SDL_GetError() + ")");
        return;
    }
    if (path == Path::ThroughSoftwareRenderer) {
        software_ = SDL_CreateSoftwareRenderer(surface_);
        if (!software_) {
            log::warn(std::string("offscreen: no software renderer (") + SDL_GetError() +
                      "); drawing straight into the picture");
        }
    }
    // Without a software renderer, whether not asked for or not created, drawing goes straight to
    // the surface.
    renderer_ = software_ ? std::make_unique<Renderer>(software_, width_, height_)
                          : std::make_unique<Renderer>(surface_);
}

OffscreenRenderer::~OffscreenRenderer() {
    renderer_.reset();  // its texture belongs to the software renderer
    if (software_) SDL_DestroyRenderer(software_);
    // The surface goes last, as the software renderer draws into it.
    if (surface_) SDL_FreeSurface(surface_);
}

bool OffscreenRenderer::render() {
    if (!valid()) return false;
    bool ok = renderer_->draw();
    // SDL queues its drawing, so the pixels are complete only after a flush.
    if (software_) SDL_RenderFlush(software_);
    return ok;
}

uint32_t OffscreenRenderer::argb(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    // Rows are `pitch` bytes apart, which may be more than the width times four.
    const auto* row =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) +
                                          static_cast<ptrdiff_t>(y) * surface_->pitch);
    return row[x];
}

Color OffscreenRenderer::pixel(int x, int y) const {
    uint32_t p = argb(x, y);
    return {static_cast<float>((p >> 16) & 0xFF) / 255.0f,
            static_cast<float>((p >> 8) & 0xFF) / 255.0f, static_cast<float>(p & 0xFF) / 255.0f,
            static_cast<float>(p >> 24) / 255.0f};
}

// Scales from the engine's screen size and turns y over, as screen y grows upwards and picture
// rows go down. With a 1080 by 1920 screen and a 540 by 960 picture, (100, 1920) reads pixel (50,
// 0).
Color OffscreenRenderer::pixelAtScreen(Vec2 screen) const {
    Engine& e = engine();
    float sx = static_cast<float>(width_) / static_cast<float>(std::max(1, e.screenWidth()));
    float sy = static_cast<float>(height_) / static_cast<float>(std::max(1, e.screenHeight()));
    int x = static_cast<int>(std::floor(screen.x * sx));
    int y = static_cast<int>(std::floor(static_cast<float>(height_) - screen.y * sy));
    // Screen y = 0 lands on row `height_`, one past the end, so it is pulled back to the last row.
    return pixel(x, std::min(y, height_ - 1));
}

bool OffscreenRenderer::savePng(const std::string& path) const {
    if (!surface_) {
        log::warn("screenshot: no picture to write to " + path);
        return false;
    }
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
        log::warn("screenshot: cannot write " + path + " (" + IMG_GetError() + ")");
        return false;
    }
    return true;
}

}  // namespace pb
