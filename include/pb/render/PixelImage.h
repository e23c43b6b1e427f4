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

namespace detail {
// 0 to 255, rounded half away from zero; a broken value (not a number) reads as 0.
inline uint32_t pixelChannel(float v) {
    if (!(v > 0)) return 0;
    // The fraction of a value this small is exact, so no library call is needed to round.
    float x = (v < 1.0f ? v : 1.0f) * 255.0f;
    auto whole = static_cast<uint32_t>(x);
    return whole + (x - static_cast<float>(whole) >= 0.5f ? 1u : 0u);
}
}  // namespace detail

// A colour (straight alpha, components clamped to 0..1) as a premultiplied pixel.
inline uint32_t premultipliedPixel(Color c) {
    float a = c.a > 0 ? (c.a < 1.0f ? c.a : 1.0f) : 0.0f;
    return (detail::pixelChannel(a) << 24) | (detail::pixelChannel(c.r * a) << 16) |
           (detail::pixelChannel(c.g * a) << 8) | detail::pixelChannel(c.b * a);
}
// A pixel back to a colour with straight alpha.
Color pixelColor(uint32_t premultiplied);

}  // namespace pb
