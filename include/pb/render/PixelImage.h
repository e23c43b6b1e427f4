// A picture in memory: what the art, the text and the drawing work on.
//
// Pixels are 32-bit 0xAARRGGBB values with the colour premultiplied by its alpha (a pixel of
// half-transparent white is 0x80808080), rows from the top. The drawing target uses the same
// layout with opaque pixels, so a finished frame is an SDL_PIXELFORMAT_ARGB8888 picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pb/math/Vector.h"

namespace pb {

struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    PixelImage() = default;
    PixelImage(int w, int h)
        : width(w > 0 ? w : 0),
          height(h > 0 ? h : 0),
          pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0u) {}

    uint32_t at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    uint32_t* row(int y) {
        return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    }
    const uint32_t* row(int y) const {
        return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    }
    size_t bytes() const { return pixels.size() * sizeof(uint32_t); }
    bool empty() const { return width == 0 || height == 0; }
};

// A colour (straight alpha, components clamped to 0..1) as a premultiplied pixel.
uint32_t premultipliedPixel(Color c);
// A pixel back to a colour with straight alpha.
Color pixelColor(uint32_t premultiplied);

}  // namespace pb
