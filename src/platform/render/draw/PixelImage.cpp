#include "platform/render/draw/PixelImage.h"

#include <algorithm>
#include <cmath>

namespace pb {

namespace {
// 0 to 255; a broken value (not a number) reads as 0.
uint32_t channel(float v) {
    if (!(v > 0)) return 0;
    // Rounded half away from zero (std::lround) without a library call: the fraction of a
    // value this small is exact.
    float x = std::min(v, 1.0f) * 255.0f;
    auto whole = static_cast<uint32_t>(x);
    return whole + (x - static_cast<float>(whole) >= 0.5f ? 1u : 0u);
}
}  // namespace

uint32_t premultipliedPixel(Color c) {
    float a = c.a > 0 ? std::min(c.a, 1.0f) : 0.0f;
    return (channel(a) << 24) | (channel(c.r * a) << 16) | (channel(c.g * a) << 8) |
           channel(c.b * a);
}

Color pixelColor(uint32_t p) {
    float a = static_cast<float>(p >> 24) / 255.0f;
    if (a <= 0) return Color::clear();
    auto ch = [&](int shift) {
        return std::min(1.0f, static_cast<float>((p >> shift) & 0xFF) / 255.0f / a);
    };
    return {ch(16), ch(8), ch(0), a};
}

}  // namespace pb
