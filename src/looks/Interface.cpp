// The pieces of the user interface: buttons, pills, bars, cards, the timer, the coin and the
// shop icons.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "looks/LookPaint.h"

namespace looks {

PixelImage interfaceSprite(int width, int height, std::string_view name, Color color) {
    float w = static_cast<float>(width), h = static_cast<float>(height);
    float hx = w * 0.5f, hy = h * 0.5f;
    float small = std::min(w, h);
    // Stroke width in pixels: 4 for a shorter side of 200, and held at 1 below 50 so that thin
    // lines don't vanish.
    float line = std::max(1.0f, small * 0.02f);

    if (name == "button") {
        // A raised slot: lighter top, a darker lip at the bottom, a thin highlight inside.
        float radius = small * 0.2f;
        float lipHeight = std::max(2.0f, h * 0.09f);
        return paintEach(width, height, [&](float x, float y) {
            float sd = sdBox(x - hx, y - hy, hx, hy, radius);
            float c = cover(sd);
            if (c <= 0) return P{};
            float t = y / h;
            Color body = lighten(color, 0.24f * smooth(0.6f, 0.0f, t));
            // Moving the box up by half the lip and shrinking its half height as much keeps the
            // top edge at 0 and raises only the bottom. With h = 100 the lip is 9, so the body
            // ends at 91 and the darker colour shows below it.
            float lipSd =
                sdBox(x - hx, y - hy + lipHeight * 0.5f, hx, hy - lipHeight * 0.5f, radius);
            body = mixc(mulc(color, 0.66f), body, cover(lipSd));
            // A bell curve peaking 3.5 line widths inside the edge, faded out before the middle so
            // that only the upper part shines.
            float highlight = std::exp(-std::pow((sd + line * 3.5f) / line, 2.0f)) *
                              smooth(0.45f, 0.05f, t) * 0.45f;
            body = lighten(body, highlight);
            // Nonzero only within about one line width of the edge, which gives a dark outline.
            body = mixc(body, mulc(color, 0.5f), 1 - cover(sd + line));
            return ink(body, c);
        });
    }
    if (name == "pill" || name == "bar_back" || name == "bar_fill") {
        bool fillBar = name == "bar_fill", back = name == "bar_back";
        return paintEach(width, height, [&](float x, float y) {
            // A corner radius of half the height rounds the ends into half circles.
            float sd = sdBox(x - hx, y - hy, hx, hy, hy);
            float c = cover(sd);
            if (c <= 0) return P{};
            float t = y / h;
            Color body = color;
            if (fillBar) {
                body = lighten(color, 0.38f * smooth(0.55f, 0.1f, t));
                body = mulc(body, 1 - 0.15f * smooth(0.6f, 1.0f, t));
            } else if (back) {
                // Darkest at the top, 0.75 of the colour, and back to full at 0.45 of the height,
                // so the bar looks hollow where the fill looks raised.
                body = mulc(color, 1 - 0.25f * smooth(0.45f, 0.0f, t));
            } else {
                body = lighten(color, 0.12f * smooth(0.5f, 0.0f, t));
            }
            return ink(body, c);
        });
    }
    if (name == "panel") {
        // A card: a lighter border, a soft light toward the top.
        float radius = small * 0.08f;
        // The 2 pixel minimum holds until the shorter side passes about 143; at 500 the border is
        // 7.
        float border = std::max(2.0f, small * 0.014f);
        return paintEach(width, height, [&](float x, float y) {
            float sd = sdBox(x - hx, y - hy, hx, hy, radius);
            float c = cover(sd);
            if (c <= 0) return P{};
            Color body = lighten(color, 0.1f * smooth(0.35f, 0.0f, y / h));
            body = mixc(body, lighten(color, 0.3f), 1 - cover(sd + border));
            return ink(body, c);
        });
    }
    if (name == "timer_ring" || name == "timer_fill") {
        bool fillRing = name == "timer_fill";
        float r = small * 0.5f;
        return paintEach(width, height, [&](float x, float y) {
            float dx = (x - hx) / r, dy = (y - hy) / r;
            float dist = std::sqrt(dx * dx + dy * dy);
            // With an inner radius of 0 this is a filled disc, not a ring. The band of timer_fill,
            // 0.74 to 0.97 of the radius, fits inside it with a small margin.
            if (!fillRing) return ink(color, ringCover(dist, 0.0f, 1.0f, r));
            float c = ringCover(dist, 0.74f, 0.97f, r);
            Color body = lighten(color, 0.35f * smooth(0.8f, 0.97f, dist));
            return ink(body, c);
        });
    }
    if (name == "coin") {
        // A gold coin: a darker rim, a lit face with an inner ring and a raised mark.
        float r = small * 0.5f;
        return paintEach(width, height, [&](float x, float y) {
            float dx = (x - hx) / r, dy = (y - hy) / r;
            float dist = std::sqrt(dx * dx + dy * dy);
            float c = cover((dist - 1) * r);
            if (c <= 0) return P{};
            Color rim = mixc(mulc(color, 0.62f), mulc(color, 0.85f), smooth(0.8f, -0.8f, dy));
            // Weighing dx as well as dy tilts the light, so the upper left of the face is
            // brightest.
            Color face = lighten(color, 0.3f * smooth(0.7f, -0.9f, dx * 0.6f + dy));
            Color body = mixc(rim, face, cover((dist - 0.8f) * r));
            body = mixc(body, mulc(color, 0.7f),
                        std::exp(-std::pow((dist - 0.64f) / 0.035f, 2.0f)) * 0.8f);
            // The box is measured in pixels, hence the factors of r: with r = 50 the mark is 11
            // wide and 36 high.
            float mark = sdBox(dx * r, dy * r, 0.11f * r, 0.36f * r, 0.1f * r);
            float shadow =
                sdBox(dx * r - 0.05f * r, dy * r - 0.06f * r, 0.11f * r, 0.36f * r, 0.1f * r);
            // The shadow goes on before the mark, which hides all but the sliver sticking out at
            // the right and below.
            body = mixc(body, mulc(color, 0.6f), cover(shadow) * 0.8f);
            body = mixc(body, lighten(color, 0.55f), cover(mark));
            // A diagonal streak along dx + dy = -0.9, across the upper left; the cover factor
            // keeps it off the rim.
            float shine = std::exp(-std::pow((dx + dy + 0.9f) / 0.14f, 2.0f)) *
                          cover((dist - 0.8f) * r) * 0.5f;
            return ink(lighten(body, shine), c);
        });
    }
    if (name == "icon_ball") {
        // A ball with a green "+" badge.
        float s = small * 0.5f;
        return paintEach(width, height, [&](float x, float y) {
            float ux = (x - hx) / s, uy = (y - hy) / s;
            P out;
            // The ball has radius 0.72 around (-0.12, 0.1), low and left, which leaves the upper
            // right corner to the badge. Dividing by the radius gives the unit position
            // ballSurface expects.
            float bx = (ux + 0.12f) / 0.72f, by = (uy - 0.1f) / 0.72f;
            float bd = std::sqrt(bx * bx + by * by);
            float shadow =
                cover((std::sqrt(bx * bx + (by - 0.12f) * (by - 0.12f)) - 1) * s * 0.72f);
            out = over(out, ink(Color::black(), 0.22f * shadow));
            float ball = cover((bd - 1) * s * 0.72f);
            if (ball > 0) {
                // The base colour is fixed here; the caller's colour only tints the result.
                Color surface = ballSurface(bx, by, BallLook::Plain, {1.0f, 0.42f, 0.4f, 1}, 0, 0);
                out = over(out, ink(tint(surface, color), ball));
            }
            float gx = ux - 0.52f, gy = uy + 0.5f;
            float gd = std::sqrt(gx * gx + gy * gy);
            out = over(out, ink(kOutline, cover((gd - 0.36f) * s)));
            // The green disc is 0.06 smaller than the dark one beneath it, which leaves a rim: 6
            // pixels when s is 100.
            out = over(out, ink(tint({0.3f, 0.85f, 0.4f, 1}, color), cover((gd - 0.3f) * s)));
            // The smaller of two distances joins the shapes, here a flat and an upright bar.
            float plus = std::min(sdBox(gx * s, gy * s, 0.19f * s, 0.055f * s, 0.03f * s),
                                  sdBox(gx * s, gy * s, 0.055f * s, 0.19f * s, 0.03f * s));
            return over(out, ink(tint(Color::white(), color), cover(plus)));
        });
    }
    if (name == "icon_merge" || name == "icon_rope" || name == "icon_video") {
        // Line icons: white strokes with a soft shadow, built from a few shapes.
        float s = small * 0.5f;
        int kind = name == "icon_merge" ? 0 : (name == "icon_rope" ? 1 : 2);
        auto shape = [&](float ux, float uy) {
            // Signed distance in pixels to the white part; `accent` marks the coloured parts.
            float stroke = 0.1f;
            if (kind == 0) {
                // Two legs rise from the lower corners, meet at (0, 0.05) and go on as one stem to
                // an arrowhead at the top; y grows downward.
                float d = sdSegment(ux, uy, -0.55f, 0.6f, 0.0f, 0.05f);
                d = std::min(d, sdSegment(ux, uy, 0.55f, 0.6f, 0.0f, 0.05f));
                d = std::min(d, sdSegment(ux, uy, 0.0f, 0.05f, 0.0f, -0.58f));
                d = std::min(d, sdSegment(ux, uy, 0.0f, -0.66f, -0.3f, -0.34f));
                d = std::min(d, sdSegment(ux, uy, 0.0f, -0.66f, 0.3f, -0.34f));
                // Taking the stroke off the distance to a bare segment gives it thickness, 0.1 to
                // each side, with round ends.
                return (d - stroke) * s;
            }
            if (kind == 1) {
                // A sagging rope between two rings.
                float d = 1e9f;
                const int n = 12;
                for (int i = 0; i < n; ++i) {
                    float t0 = static_cast<float>(i) / n, t1 = static_cast<float>(i + 1) / n;
                    auto px = [](float t) { return -0.62f + 1.24f * t; };
                    // The parabola starts and ends at -0.15, the height of the ring centres, and
                    // sags to 0.0375 at t = 0.5.
                    auto py = [](float t) { return -0.15f + 0.75f * t * (1 - t); };
                    d = std::min(d, sdSegment(ux, uy, px(t0), py(t0), px(t1), py(t1)));
                }
                // This must come before the rings are joined in, as they bring their own
                // thickness.
                d -= 0.09f;
                for (float cx : {-0.62f, 0.62f}) {
                    float rd = std::sqrt((ux - cx) * (ux - cx) + (uy + 0.15f) * (uy + 0.15f));
                    d = std::min(d, std::fabs(rd - 0.2f) - 0.08f);
                }
                return d * s;
            }
            float body = sdBox(ux + 0.2f, uy, 0.48f, 0.38f, 0.12f);
            // The lens: a wedge widening to the right.
            float lx = ux - 0.52f;
            // The larger of two distances keeps only the overlap. The lens spans ux 0.40 to 0.84,
            // its half height growing from 0.14 to 0.30, and stays 0.12 clear of the body, which
            // ends at 0.28.
            float wedge = std::max(std::fabs(uy) - (0.14f + 0.5f * std::max(0.0f, lx)),
                                   std::fabs(lx - 0.1f) - 0.22f);
            return std::min(body, wedge) * s;
        };
        return paintEach(width, height, [&](float x, float y) {
            float ux = (x - hx) / s, uy = (y - hy) / s;
            // Sampling 0.07 higher moves the shadow down, and subtracting 0.03 * s swells it a
            // little past the strokes.
            P out = ink(Color::black(), 0.25f * cover(shape(ux, uy - 0.07f) - 0.03f * s));
            out = over(out, ink(kOutline, 0.55f * cover(shape(ux, uy) - line)));
            out = over(out, ink(tint(Color::white(), color), cover(shape(ux, uy))));
            if (kind == 2) {
                float rx = ux + 0.5f, ry = uy + 0.16f;
                float dot = cover((std::sqrt(rx * rx + ry * ry) - 0.09f) * s);
                // The dot keeps its own red, whatever colour the caller gives.
                out = over(out, ink({1.0f, 0.3f, 0.3f, 1}, dot));
            }
            return out;
        });
    }
    // With NDEBUG defined the assert is gone, and an unknown name yields an image of the requested
    // size that nothing here has painted.
    assert(false && "only the interface sprites are registered with this painter");
    return PixelImage(width, height);
}

}  // namespace looks
