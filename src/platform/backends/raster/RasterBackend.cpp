/*
 * Rasterises a DrawList on the processor and hands the pixels to SDL. draw() takes the surface
 * path if a surface was given, otherwise the renderer path; both find memory to write to and pass
 * it to rasterize(). When the target's own pixels cannot be written, spare_ takes the picture and
 * SDL converts or uploads it. rasterize() returns only after its bands are finished, so the pixels
 * can be unlocked or copied straight after it. With a renderer, present() must follow draw() for
 * the frame to show.
 */
#include "platform/backends/raster/RasterBackend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "pb/core/Log.h"
#include "pb/render/DrawList.h"
#include "platform/backends/raster/BandWorkers.h"
#include "platform/backends/raster/Rasterizer.h"

namespace pb {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// 32-bit layouts the rasteriser writes as they are (the unused byte of XRGB is ignored).
bool writable(uint32_t format) {
    // Despite its name, SDL's RGB888 is a 32-bit format with one unused byte, so both take a
    // uint32_t per pixel.
    return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
}

}  // namespace

RasterBackend::RasterBackend(SDL_Renderer* target) : renderer_(target) {}

RasterBackend::RasterBackend(SDL_Surface* target) : surface_(target) {}

RasterBackend::~RasterBackend() {
    // The renderer must still exist at this point, because SDL destroys a renderer's textures
    // along with it.
    if (texture_) SDL_DestroyTexture(texture_);
}

bool RasterBackend::draw(const DrawList& list) {
    times_ = {};
    if (surface_) return drawToSurface(list);
    return drawToRenderer(list);
}

void RasterBackend::rasterize(const DrawList& list, const RasterTarget& target) {
    auto start = Clock::now();
    BandWorkers& workers = BandWorkers::shared();
    // Bands of a few dozen rows: many per thread even out the busy parts of the screen, and
    // a band's rows stay in the cache while its commands are drawn.
    int bands = std::max(1, (target.height + 47) / 48);
    // Rounded up so that the bands cover every row: a height of 1080 gives 23 bands of 47 rows,
    // and the last one is cut from 1081 to 1080.
    int rows = (target.height + bands - 1) / bands;
    // Bands run at the same time but own separate rows, so writing pixels needs no lock. Capturing
    // by reference works because run() waits for all bands.
    workers.run(bands, [&](int i) {
        Rasterizer::run(list, target, i * rows, std::min(target.height, (i + 1) * rows));
    });
    times_.drawMs = msSince(start);
}

bool RasterBackend::drawToSurface(const DrawList& list) {
    const int width = surface_->w, height = surface_->h;
    bool direct = writable(surface_->format->format) && surface_->format->BytesPerPixel == 4;
    if (direct) {
        // A failed lock is no error yet: the picture is then drawn into spare_ instead.
        if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) direct = false;
    }
    if (direct) {
        // SDL gives the pitch in bytes while the target counts pixels; it can be larger than the
        // width when rows are padded.
        RasterTarget t{static_cast<uint32_t*>(surface_->pixels), surface_->pitch / 4, width,
                       height};
        rasterize(list, t);
        if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
        return true;
    }
    // Another layout: draw aside and convert.
    spare_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    rasterize(list, {spare_.data(), width, width, height});
    auto start = Clock::now();
    int rc = SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, spare_.data(), width * 4,
                               surface_->format->format, surface_->pixels, surface_->pitch);
    times_.copyMs = msSince(start);
    if (rc != 0 && !warned_) {
        warned_ = true;
        log::warn(std::string("renderer: the target surface cannot be written (") + SDL_GetError() +
                  ")");
    }
    return rc == 0;
}

bool RasterBackend::drawToRenderer(const DrawList& list) {
    if (!renderer_) return false;
    const int width = list.width(), height = list.height();
    // The texture follows the list's size. If creation fails texture_ stays null, so the next draw
    // tries again.
    if (!texture_ || textureWidth_ != width || textureHeight_ != height) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, width, height);
        textureWidth_ = width;
        textureHeight_ = height;
        if (!texture_) {
            if (!warned_) {
                warned_ = true;
                log::warn(std::string("renderer: no streaming texture of ") +
                          std::to_string(width) + "x" + std::to_string(height) + " (" +
                          SDL_GetError() + "); nothing is drawn");
            }
            return false;
        }
        // The frame replaces what the target holds, whatever alpha the pixels carry.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    }
    void* pixels = nullptr;
    int pitch = 0;
    int locked = 0;
    {
        CallTime::Scope inSdl(times_.driver);
        // Locked pixels are for writing only and need not hold the previous frame, so the whole
        // height is rasterised each time.
        locked = SDL_LockTexture(texture_, nullptr, &pixels, &pitch);
    }
    if (locked == 0) {
        rasterize(list, {static_cast<uint32_t*>(pixels), pitch / 4, width, height});
        auto start = Clock::now();
        // The unlock counts towards both the driver time and copyMs, so the two overlap and should
        // not be added together.
        CallTime::Scope inSdl(times_.driver);
        SDL_UnlockTexture(texture_);
        times_.copyMs = msSince(start);
    } else {
        // Without a lock the picture is drawn aside in tightly packed rows, hence the pitch of
        // width * 4 in the update.
        spare_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        rasterize(list, {spare_.data(), width, width, height});
        auto start = Clock::now();
        CallTime::Scope inSdl(times_.driver);
        SDL_UpdateTexture(texture_, nullptr, spare_.data(), width * 4);
        times_.copyMs = msSince(start);
    }
    auto start = Clock::now();
    int rc = 0;
    {
        CallTime::Scope inSdl(times_.driver);
        // With no rectangles given, the whole texture is stretched over the whole target.
        rc = SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    }
    // Added to the unlock or update time stored above, so copyMs covers both steps.
    times_.copyMs += msSince(start);
    if (rc != 0 && !warned_) {
        warned_ = true;
        log::warn(std::string("renderer: the frame cannot be copied to the window (") +
                  SDL_GetError() + ")");
    }
    return rc == 0;
}

void RasterBackend::present() {
    // A surface needs no such step, as draw() has already written its pixels.
    if (renderer_) SDL_RenderPresent(renderer_);
}

}  // namespace pb
