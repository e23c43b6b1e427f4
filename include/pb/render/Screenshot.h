// Pictures of the game on disk: the current frame as a PNG, and PNGs read back for checks.
#pragma once

#include <optional>
#include <string>

#include "pb/render/PixelImage.h"

namespace pb {

// Draws the running engine's current frame at the engine's screen size (1080 x 1920 headless)
// with no window and writes it to `path` as a PNG. False, after one log line, when it cannot
// be written (a folder that does not exist, no permission).
bool saveScreenshot(const std::string& path);

// A picture file (PNG and the other formats SDL_image reads) as opaque or translucent
// 0xAARRGGBB pixels with straight alpha; nothing, after one log line, when it cannot be read.
std::optional<PixelImage> loadPicture(const std::string& path);

// Writes opaque 0xAARRGGBB pixels as a PNG; false, after one log line, when it cannot.
bool savePicture(const PixelImage& image, const std::string& path);

}  // namespace pb
