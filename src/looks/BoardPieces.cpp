// The pieces of the board: pins, rope handles, portals, rings, glows, stone blocks and the
// basket.
#include <algorithm>
#include <cmath>

#include "looks/LookPaint.h"
#include "pb/render/Pictures.h"

namespace looks {

// How many times the disc's radius the picture reaches, which leaves room for a shadow or glow
// beyond the rim. A pin picture 140 pixels wide holds a disc of radius 50 and 20 pixels of margin.
// A value must cover what the look paints outside radius 1: the portal's glow, for one, ends at
// exactly 1.3. Looks not named here fill the picture.
float discPadding(std::string_view look) {
    if (look == "pin") return 1.4f;
    if (look == "portal") return 1.3f;
    if (look == "ring") return 1.15f;
    if (look == "handle") return 1.08f;
    if (look == "target") return 1.35f;
    return 1.0f;
}

PixelImage disc(int size, std::string_view look, Color color, float scroll, float emission) {
    float half = static_cast<float>(size) * 0.5f;
    float r = half / discPadding(look);  // the disc's radius in pixels
    // r divides everything below, so an empty picture leaves here.
    if (r <= 0) return PixelImage(size, size);
    float px = 1.0f / r;  // one pixel in unit space

    // The target gets its radius with the padding already taken off; the balloon lays itself out
    // in the whole picture.
    if (look == "target") return targetPicture(size, r, color, emission);
    if (look == "balloon") return balloonPicture(size, size, color);
    if (look == "pin") {
        // A stud: a soft shadow to the lower right, a darker bevel, a lighter face.
        return paintEach(size, size, [&](float x, float y) {
            float dx = (x - half) / r, dy = (y - half) / r;
            // The shadow is a disc of its own, centred to the lower right. It reaches 0.17 + 1.22
            // = 1.39 downward, just within the pin's padding of 1.4.
            float sx = dx - 0.12f, sy = dy - 0.17f;
            float sd = std::sqrt(sx * sx + sy * sy);
            P out = ink(Color::black(), 0.32f * smooth(1.22f, 0.8f, sd));
            float dist = std::sqrt(dx * dx + dy * dy);
            float body = cover((dist - 1) * r);
            if (body > 0) {
                // The bevel has the full colour at the top and darkens to 0.62 of it toward the
                // bottom, as if lit from above.
                Color rim = mixc(mulc(color, 0.62f), color, smooth(0.6f, -0.6f, dy));
                out = over(out, ink(rim, body));
                float face = cover((dist - 0.74f) * r);
                Color top = lighten(color, 0.2f + 0.25f * smooth(0.8f, -0.8f, dy));
                out = over(out, ink(top, face));
                float hx = dx + 0.28f, hy = dy + 0.32f;
                out = over(out, ink(Color::white(),
                                    0.75f * smooth(0.2f, 0.06f, std::sqrt(hx * hx + hy * hy))));
                // Scaled by the face's coverage, so the glow whitens neither the bevel nor the
                // shadow.
                if (emission > 0) out = over(out, ink(Color::white(), 0.2f * emission * face));
            }
            return out;
        });
    }
    if (look == "handle") {
        // A white ring with a dark outline, shaded grey-blue toward the bottom; the hole shows
        // what lies under it.
        float line = std::max(1.2f * px, 0.07f);
        return paintEach(size, size, [&](float x, float y) {
            float dx = (x - half) / r, dy = (y - half) / r;
            float dist = std::sqrt(dx * dx + dy * dy);
            // The outline is laid as a wider ring and the body painted over its middle. With r =
            // 50 the line is 0.07: the outline spans 0.51 to 1 and the body 0.58 to 0.93, which
            // leaves a dark edge on both sides.
            P out = ink(kOutline, 0.8f * ringCover(dist, 0.58f - line, 1.0f, r));
            Color body = mixc(color, mulc(tint({0.78f, 0.82f, 0.95f, 1}, color), 1.0f),
                              smooth(-0.3f, 1.0f, dy));
            float inner = ringCover(dist, 0.58f, 1.0f - line, r);
            out = over(out, ink(body, inner));
            // A gloss along the upper left of the ring.
            float gloss = std::exp(-std::pow((dist - 0.8f) / 0.08f, 2.0f)) *
                          smooth(0.2f, -0.9f, dx + dy * 1.2f) * 0.6f;
            out = over(out, ink(Color::white(), gloss * inner));
            return out;
        });
    }
    if (look == "portal") {
        // Rings with three swirling arms round a deep centre; a glow beyond the rim.
        float turn = scroll * 2 * kPi;
        Color deep = mulc(color, 0.22f);
        return paintEach(size, size, [&](float x, float y) {
            float dx = (x - half) / r, dy = (y - half) / r;
            float dist = std::sqrt(dx * dx + dy * dy);
            float angle = std::atan2(dy, dx);
            // One ramp fades the glow out by 1.3, the other keeps it from the middle of the disc,
            // so it hugs the rim.
            P out = ink(color, 0.45f * smooth(1.3f, 1.0f, dist) * smooth(0.9f, 1.0f, dist));
            float body = cover((dist - 1) * r);
            if (body > 0) {
                // The 8 * dist term bends the arms into spirals. The angle's factor must stay a
                // whole number, or the arms would break where atan2 jumps from pi to -pi. A scroll
                // of 1 adds a full turn of phase, so the animation loops without a jump.
                float arms = 0.5f + 0.5f * std::cos(3 * angle + 8 * dist - turn);
                float glow = (0.3f + 0.7f * arms) * smooth(0.1f, 0.7f, dist);
                Color c = mixc(deep, lighten(color, 0.15f + emission * 0.2f), glow);
                float rim = std::exp(-std::pow((dist - 0.93f) / 0.06f, 2.0f));
                float inner = std::exp(-std::pow((dist - 0.55f) / 0.04f, 2.0f)) * 0.5f;
                c = mixc(c, Color::white(), std::min(1.0f, rim * 0.75f + inner));
                out = over(out, ink(c, body));
            }
            return out;
        });
    }
    if (look == "ring") {
        // A thin bright ring with a coloured glow on both sides.
        return paintEach(size, size, [&](float x, float y) {
            float dx = (x - half) / r, dy = (y - half) / r;
            float dist = std::sqrt(dx * dx + dy * dy);
            float off = std::fabs(dist - 0.96f);
            float glow = std::exp(-std::pow(off / 0.06f, 2.0f)) * 0.75f;
            // The half-width is at least 0.9 pixels, so a small ring does not break up: at r = 40
            // it is 0.0225, not 0.012.
            float core = clamp01(0.5f - (off - std::max(0.012f, 0.9f * px)) * r);
            P out = ink(lighten(color, emission * 0.2f), glow);
            return over(out, ink(lighten(color, 0.65f), core));
        });
    }
    if (look == "glow") {
        return paintEach(size, size, [&](float x, float y) {
            float dx = (x - half) / r, dy = (y - half) / r;
            float f = clamp01(1 - std::sqrt(dx * dx + dy * dy));
            // Squared for a soft tail: halfway out the glow has a quarter of its strength.
            return ink(color, f * f);
        });
    }
    // Any look not handled above, an unknown name included, ends as the plain disc.
    return pb::art::plainDisc(size, color, emission);
}

// Paints a rectangular piece by its look's name. Unlike disc there is no padding: the obstacle and
// the basket reach the picture's edges, so their outlines are drawn inside the shape. An unknown
// look becomes the plain block.
PixelImage block(int width, int height, std::string_view look, Color color) {
    float w = static_cast<float>(width), h = static_cast<float>(height);
    float hx = w * 0.5f, hy = h * 0.5f;
    float small = std::min(w, h);
    float line = std::max(1.2f, small * 0.04f);

    if (look == "gift") return giftPicture(width, height, color, true);
    if (look == "hand") return handPicture(width, height, color);
    if (look == "balloon") return balloonPicture(width, height, color);
    if (look == "obstacle") {
        // A rounded stone block: a lighter top, a darker lip below, a thin highlight inside.
        float radius = small * 0.24f;
        return paintEach(width, height, [&](float x, float y) {
            float px = x - hx, py = y - hy;
            float sd = sdBox(px, py, hx, hy, radius);
            float c = cover(sd);
            if (c <= 0) return P{};
            float t = y / h;  // 0 at the top
            Color body = lighten(color, 0.2f * smooth(0.45f, 0.0f, t));
            // The lip is the lowest 16% of the block, at least 2 pixels; the minus sign makes the
            // part below the limit the covered one. At h = 50 it starts at y = 42.
            float lip = cover(-(y - (h - std::max(2.0f, h * 0.16f))));
            body = mixc(body, mulc(color, 0.62f), lip * 0.9f);
            float innerLine = std::exp(-std::pow((sd + line * 1.8f) / (line * 0.6f), 2.0f)) *
                              smooth(0.5f, 0.1f, t) * 0.35f;
            body = lighten(body, innerLine);
            // Darkens the strip within `line` of the edge, where the shape shrunk by that much no
            // longer covers.
            body = mixc(body, mulc(color, 0.45f), 1 - cover(sd + line));
            return ink(body, c);
        });
    }
    if (look == "basket") {
        // A woven basket: diagonal weave, a light rim along the top, rounder at the bottom.
        float period = std::max(4.0f, h * 0.22f);
        float rimHeight = std::max(2.0f, h * 0.22f);
        return paintEach(width, height, [&](float x, float y) {
            float px = x - hx, py = y - hy;
            // The corners are tighter in the upper half than in the lower. Both radii stay below
            // half the height, so the change falls on the straight part of the sides.
            float radius = py > 0 ? h * 0.42f : h * 0.14f;
            float sd = sdBox(px, py, hx, hy, radius);
            float c = cover(sd);
            if (c <= 0) return P{};
            float weave = std::fmod(x + y * 0.9f, period) / period;
            // fmod keeps the sign of its first argument, and x - 0.9y goes negative. The added
            // whole periods keep it positive without moving the pattern; 0.9h is at most about 4.1
            // periods, so 1000 is ample.
            float cross = std::fmod(x - y * 0.9f + 1000 * period, period) / period;
            Color body = mulc(
                color, 0.86f + 0.14f * smooth(0.35f, 0.5f, weave) * smooth(0.95f, 0.8f, weave));
            body =
                mulc(body, 1.0f - 0.08f * smooth(0.45f, 0.5f, cross) * smooth(0.55f, 0.5f, cross));
            body = mulc(body, 1.0f - 0.2f * smooth(0.3f, 1.0f, y / h));
            float rim = cover(y - rimHeight);
            body = mixc(body, lighten(color, 0.35f), rim);
            body = mixc(body, mulc(color, 0.5f), 1 - cover(sd + line));
            return ink(body, c);
        });
    }
    return pb::art::plainBlock(width, height, color);
}

}  // namespace looks
