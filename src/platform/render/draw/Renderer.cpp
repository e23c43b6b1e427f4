#include "platform/render/draw/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/draw/BandWorkers.h"
#include "platform/render/draw/FpsOverlay.h"
#include "platform/render/draw/Rasterizer.h"
#include "platform/render/draw/ViewMapping.h"

namespace pb {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// 32-bit layouts the rasteriser writes as they are (the unused byte of XRGB is ignored).
bool writable(uint32_t format) {
    return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
}

}  // namespace

Renderer::Renderer(SDL_Renderer* target, int outputWidth, int outputHeight)
    : renderer_(target),
      width_(std::max(0, outputWidth)),
      height_(std::max(0, outputHeight)),
      world_(art_, text_),
      ui_(art_, text_) {}

Renderer::Renderer(SDL_Surface* target)
    : surface_(target),
      width_(target ? target->w : 0),
      height_(target ? target->h : 0),
      world_(art_, text_),
      ui_(art_, text_) {}

Renderer::~Renderer() {
    if (texture_) SDL_DestroyTexture(texture_);
}

void Renderer::setOutputSize(int width, int height) {
    if (surface_) return;
    width_ = std::max(0, width);
    height_ = std::max(0, height);
}

const DrawList& Renderer::record() {
    auto start = Clock::now();
    list_.reset(width_, height_);
    ViewMapping view = ViewMapping::current(width_, height_);
    if (Camera* cam = view.hasCamera ? Camera::main() : nullptr) {
        list_.gradient(cam->background().top, cam->background().bottom);
    } else {
        list_.gradient(Color::black(), Color::black());
    }
    world_.record(list_, view);
    ui_.record(list_, view);
    if (overlay_) overlay_(list_, text_);
    FrameStats& frames = engine().frameStats();
    if (frames.overlayShown()) FpsOverlay::record(list_, text_, frames.shown());
    stats_.commands = list_.commands().size();
    stats_.vertices = list_.vertices().size();
    stats_.recordMs = msSince(start);
    frames.addPhase(FramePhase::Record, start);
    return list_;
}

void Renderer::rasterize(const RasterTarget& target) {
    auto start = Clock::now();
    BandWorkers& workers = BandWorkers::shared();
    // Bands of a few dozen rows: many per thread even out the busy parts of the screen, and
    // a band's rows stay in the cache while its commands are drawn.
    int bands = std::max(1, (target.height + 47) / 48);
    int rows = (target.height + bands - 1) / bands;
    workers.run(bands, [&](int i) {
        Rasterizer::run(list_, target, i * rows, std::min(target.height, (i + 1) * rows));
    });
    stats_.rasterMs = msSince(start);
}

bool Renderer::draw() {
    return drawFrame(false);
}

bool Renderer::drawIfChanged() {
    return drawFrame(true);
}

bool Renderer::drawFrame(bool onlyIfChanged) {
    if (width_ <= 0 || height_ <= 0) return false;
    record();
    if (onlyIfChanged && hasDrawn_ && list_ == drawn_) return false;
    const auto start = Clock::now();
    const bool drawn = surface_ ? drawToSurface() : drawToRenderer();
    engine().frameStats().addPhase(FramePhase::Draw, start);
    // The list drawn is kept to tell whether a later frame changes anything.
    std::swap(list_, drawn_);
    hasDrawn_ = drawn;
    return drawn;
}

bool Renderer::drawToSurface() {
    stats_.copyMs = 0;
    bool direct = writable(surface_->format->format) && surface_->format->BytesPerPixel == 4;
    if (direct) {
        if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) direct = false;
    }
    if (direct) {
        RasterTarget t{static_cast<uint32_t*>(surface_->pixels), surface_->pitch / 4, width_,
                       height_};
        rasterize(t);
        if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
        return true;
    }
    // Another layout: draw aside and convert.
    spare_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    rasterize({spare_.data(), width_, width_, height_});
    auto start = Clock::now();
    int rc = SDL_ConvertPixels(width_, height_, SDL_PIXELFORMAT_ARGB8888, spare_.data(), width_ * 4,
                               surface_->format->format, surface_->pixels, surface_->pitch);
    stats_.copyMs = msSince(start);
    if (rc != 0 && !warned_) {
        warned_ = true;
        log::warn(std::string("renderer: the target surface cannot be written (") + SDL_GetError() +
                  ")");
    }
    return rc == 0;
}

bool Renderer::drawToRenderer() {
    if (!renderer_) return false;
    if (!texture_ || textureWidth_ != width_ || textureHeight_ != height_) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, width_, height_);
        textureWidth_ = width_;
        textureHeight_ = height_;
        if (!texture_) {
            if (!warned_) {
                warned_ = true;
                log::warn(std::string("renderer: no streaming texture of ") +
                          std::to_string(width_) + "x" + std::to_string(height_) + " (" +
                          SDL_GetError() + "); nothing is drawn");
            }
            return false;
        }
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
        rasterize({static_cast<uint32_t*>(pixels), pitch / 4, width_, height_});
        auto start = Clock::now();
        SDL_UnlockTexture(texture_);
        stats_.copyMs = msSince(start);
    } else {
        spare_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
        rasterize({spare_.data(), width_, width_, height_});
        auto start = Clock::now();
        SDL_UpdateTexture(texture_, nullptr, spare_.data(), width_ * 4);
        stats_.copyMs = msSince(start);
    }
    auto start = Clock::now();
    int rc = SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    stats_.copyMs += msSince(start);
    if (rc != 0 && !warned_) {
        warned_ = true;
        log::warn(std::string("renderer: the frame cannot be copied to the window (") +
                  SDL_GetError() + ")");
    }
    return rc == 0;
}

void Renderer::present() {
    if (!renderer_) return;
    const auto start = Clock::now();
    SDL_RenderPresent(renderer_);
    engine().frameStats().addPhase(FramePhase::Draw, start);
}

}  // namespace pb
