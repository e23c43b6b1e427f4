/*
 * Saves the engine's current frame as a PNG, and moves pictures between files and PixelImage
 * through SDL surfaces. Pixels pass as 32-bit ARGB in both directions, and a failure is answered
 * with false or an empty optional.
 */
#include "pb/render/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/render/OffscreenRenderer.h"

namespace pb {

bool saveScreenshot(const std::string& path) {
    Engine& e = engine();
    // A fresh picture each time: screenshots are rare, and nothing outlives the engine.
    OffscreenRenderer shot(e.screenWidth(), e.screenHeight());
    if (!shot.valid()) return false;
    if (!shot.render()) {
        log::warn("screenshot: the frame could not be drawn for " + path);
        return false;
    }
    return shot.savePng(path);
}

std::optional<PixelImage> loadPicture(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        log::warn("picture: cannot read " + path + " (" + IMG_GetError() + ")");
        return std::nullopt;
    }
    // One fixed format lets the loop below copy whole uint32_t pixels, whatever format the file
    // decoded to.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) {
        log::warn("picture: cannot convert " + path + " (" + SDL_GetError() + ")");
        return std::nullopt;
    }
    PixelImage img(argb->w, argb->h);
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        // Rows are found by pitch, in bytes, because SDL may pad a row beyond its width times
        // four.
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(argb->pixels) + static_cast<ptrdiff_t>(y) * argb->pitch);
        std::copy(row, row + argb->w, img.row(y));
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return img;
}

bool savePicture(const PixelImage& image, const std::string& path) {
    if (image.empty()) {
        log::warn("picture: nothing to write to " + path);
        return false;
    }
    // The surface borrows the image's pixels without copying them, so the image must outlive it
    // and freeing the surface leaves them alone. The rows lie without gaps: a width of 100 gives a
    // pitch of 400 bytes.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(image.pixels.data()),
                                                        image.width, image.height, 32,
                                                        image.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        log::warn("picture: cannot make a surface for " + path + " (" + SDL_GetError() + ")");
        return false;
    }
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) log::warn("picture: cannot write " + path + " (" + IMG_GetError() + ")");
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace pb
