/*
 * Undoes the premultiplied alpha of an ARGB pixel to give a Color, answering clear at zero alpha,
 * where the division would fail.
 */
#include "pb/render/PixelImage.h"

#include <algorithm>
#include <cmath>

namespace pb {

Color pixelColor(uint32_t p) {
    float a = static_cast<float>(p >> 24) / 255.0f;
    if (a <= 0) return Color::clear();
    auto ch = [&](int shift) {
        return std::min(1.0f, static_cast<float>((p >> shift) & 0xFF) / 255.0f / a);
    };
    return {ch(16), ch(8), ch(0), a};
}

}  // namespace pb
