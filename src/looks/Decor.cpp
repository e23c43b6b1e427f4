// The trimmings of the pop-ups and screens: the reset, close and settings icons, the rays behind a
// picture, the headline ribbon and the fade under the tap-to-play text.
#include <algorithm>
#include <cmath>

#include "looks/LookPaint.h"

namespace looks {

namespace {

const Color kCloseRed{0.98f, 0.34f, 0.36f, 1};
const Color kNight{0.03f, 0.02f, 0.09f, 1};
const Color kRibbonRed{0.95f, 0.3f, 0.36f, 1};

// The distance to an arc of radius `r` round the origin from angle a0 to a1 (radians, y down,
// so growing angles turn clockwise on screen).
float sdArc(float ux, float uy, float r, float a0, float a1) {
    float angle = std::atan2(uy, ux);
    // Bring the angle into [a0, a0 + 2 pi).
    while (angle < a0) angle += 2 * kPi;
    while (angle >= a0 + 2 * kPi) angle -= 2 * kPi;
    if (angle <= a1) return std::fabs(std::sqrt(ux * ux + uy * uy) - r);
    float d0 = sdCircle(ux, uy, r * std::cos(a0), r * std::sin(a0), 0);
    float d1 = sdCircle(ux, uy, r * std::cos(a1), r * std::sin(a1), 0);
    return std::min(d0, d1);
}

// The white part of the reset icon: two arcs chasing each other round, each with its head.
float resetShape(float ux, float uy) {
    const float r = 0.56f, stroke = 0.1f;
    float d = 1e9f;
    for (float start : {-kPi + 0.35f, 0.35f}) {
        float end = start + kPi - 0.9f;
        d = std::min(d, sdArc(ux, uy, r, start, end) - stroke);
        // The head: a triangle pointing along the turn at the arc's end.
        Vec2 at{r * std::cos(end), r * std::sin(end)};
        Vec2 along{-std::sin(end), std::cos(end)}, out{std::cos(end), std::sin(end)};
        Vec2 tip = at + along * 0.3f, a = at + out * 0.25f, b = at - out * 0.25f;
        d = std::min(d, sdTriangle({ux, uy}, tip, a - along * 0.02f, b - along * 0.02f) - 0.02f);
    }
    return d;
}

// The white part of the settings icon: a cog of eight teeth round a hole.
float gearShape(float ux, float uy) {
    const float teeth = 8;
    float r = std::sqrt(ux * ux + uy * uy);
    float angle = std::atan2(uy, ux);
    // Each tooth a flat-topped bump on the wheel's rim.
    float wave = std::clamp(std::cos(angle * teeth) * 2.2f, -1.0f, 1.0f);
    float outer = r - (0.6f + 0.14f * wave);
    float hole = 0.24f - r;
    return std::max(outer, hole);
}

}  // namespace

bool decorSprite(int width, int height, std::string_view name, Color color, PixelImage& out) {
    float w = static_cast<float>(width), h = static_cast<float>(height);
    float hx = w * 0.5f, hy = h * 0.5f;
    float s = std::max(std::min(w, h) * 0.5f, 1e-3f);  // pixels to the unit
    float line = std::max(1.0f, s * 0.04f);

    // Line icons: white strokes with an outline and a soft shadow, as the shop's icons.
    auto lineIcon = [&](auto shape) {
        out = paintEach(width, height, [&](float x, float y) {
            float ux = (x - hx) / s, uy = (y - hy) / s;
            P p = ink(Color::black(), 0.25f * cover(shape(ux, uy - 0.07f) * s - 0.03f * s));
            float d = shape(ux, uy) * s;
            p = over(p, ink(kOutline, 0.75f * cover(d - line * 1.4f)));
            return over(p, ink(tint(Color::white(), color), cover(d)));
        });
        return true;
    };
    if (name == "icon_reset") return lineIcon(resetShape);
    if (name == "icon_gear") return lineIcon(gearShape);  // a cog
    if (name == "icon_close") {
        // A red round button with a raised lip and a white cross.
        out = paintEach(width, height, [&](float x, float y) {
            float ux = (x - hx) / s, uy = (y - hy) / s;
            Color red = tint(kCloseRed, color);
            float rim = sdCircle(ux, uy, 0, 0, 0.88f);
            P p = ink(Color::black(),
                      0.22f * smooth(0.06f, -0.04f, sdCircle(ux, uy, 0.02f, 0.05f, 0.88f)));
            p = over(p, ink(kOutline, cover(rim * s - line)));
            float lip = sdCircle(ux, uy, 0, -0.06f, 0.82f);
            Color body = mixc(lighten(red, 0.25f), red, smooth(-0.8f, 0.5f, uy));
            p = over(p, ink(mulc(red, 0.62f), cover(rim * s)));
            p = over(p, ink(body, cover(lip * s)));
            float gloss = std::exp(-std::pow((lip + 0.1f) / 0.05f, 2.0f)) * smooth(0.1f, -0.7f, uy);
            p = over(p, ink(Color::white(), 0.45f * gloss * cover(lip * s)));
            // The cross, pressed into the face: a darker copy a little lower first.
            float cross = std::min(sdSegment(ux, uy - 0.06f, -0.34f, -0.4f, 0.34f, 0.28f),
                                   sdSegment(ux, uy - 0.06f, 0.34f, -0.4f, -0.34f, 0.28f)) -
                          0.12f;
            p = over(p, ink(mulc(red, 0.5f), 0.8f * cover(cross * s)));
            float crossUp = std::min(sdSegment(ux, uy, -0.34f, -0.4f, 0.34f, 0.28f),
                                     sdSegment(ux, uy, 0.34f, -0.4f, -0.34f, 0.28f)) -
                            0.12f;
            return over(p, ink(Color::white(), cover(crossUp * s)));
        });
        return true;
    }
    if (name == "rays") {
        // Soft rays of light round a bright middle, fading out before the edge: light only,
        // no dark, so it suits an additive drawing as well as a plain one.
        const float count = 12;
        Color light = lighten(color, 0.3f);
        out = paintEach(width, height, [&](float x, float y) {
            float ux = (x - hx) / s, uy = (y - hy) / s;
            float dist = std::sqrt(ux * ux + uy * uy);
            float angle = std::atan2(uy, ux);
            float wave = 0.5f + 0.5f * std::cos(angle * count);
            // Rays of even width in pixels near the middle need a softer edge there.
            float soft = std::clamp(0.12f / std::max(dist, 0.05f), 0.08f, 0.5f);
            float ray = smooth(0.4f - soft, 0.4f + soft, wave);
            float fade = smooth(1.0f, 0.2f, dist);
            float centre = std::pow(clamp01(1 - dist / 0.7f), 2.0f);
            float a = std::max(ray * fade * 0.7f, centre * 0.75f) + ray * fade * centre * 0.2f;
            return ink(light, std::min(a, 0.85f));
        });
        return true;
    }
    if (name == "ribbon") {
        // A headline banner: an arched band with its ends folded back into notched tails.
        color = orNatural(color, kRibbonRed);
        float tail = std::min(w * 0.2f, h * 1.1f);
        float inset = tail * 0.62f;
        float edge = std::max(1.0f, h * 0.035f);
        float arch = h * 0.08f;
        auto bend = [&](float x) {
            float k = (x - hx) / std::max(hx, 1.0f);
            return arch * k * k;
        };
        float bandTop = h * 0.06f, bandBottom = h * 0.7f;
        float tailTop = h * 0.3f, tailBottom = h * 0.94f;
        out = paintEach(width, height, [&](float x, float y) {
            float mx = x < hx ? x : w - x;  // mirrored: the left half describes both
            float b = bend(x);
            float yb = y - b;
            // The band between the tails, its sides straight down.
            float band = std::max(std::max(bandTop - yb, yb - bandBottom), inset - mx);
            // A tail, its outer end cut in a notch.
            float tailMid = (tailTop + tailBottom) * 0.5f, tailHalf = (tailBottom - tailTop) * 0.5f;
            float notch = tail * 0.32f * (1 - std::fabs(yb - tailMid) / tailHalf);
            float tl = std::max(std::max(tailTop - yb, yb - tailBottom),
                                std::max(edge * 0.5f + notch - mx, mx - tail * 1.05f));
            // The fold where the band turns behind into the tail.
            float fold = sdTriangle({mx, yb}, {inset, bandBottom}, {tail * 1.05f, bandBottom},
                                    {tail * 1.05f, tailBottom});
            float all = std::min(std::min(band, tl), fold);
            P p = ink(Color::black(), 0.2f * cover(std::min(band, tl) - edge * 2) *
                                          cover(yb - tailBottom - edge * 1.5f));
            p = over(p, ink(kOutline, 0.85f * cover(all - edge)));
            Color tailColour =
                mixc(mulc(color, 0.8f), mulc(color, 0.66f), smooth(tailTop, tailBottom, yb));
            p = over(p, ink(tailColour, cover(tl)));
            p = over(p, ink(kOutline, 0.85f * cover(fold - edge)));
            p = over(p, ink(mulc(color, 0.5f), cover(fold)));
            float t = (yb - bandTop) / (bandBottom - bandTop);
            Color body = mixc(lighten(color, 0.22f), mulc(color, 0.86f), smooth(0.1f, 1.0f, t));
            // Stitches along both edges and a shine near the top.
            float stitchRow =
                std::min(std::fabs(t - 0.14f), std::fabs(t - 0.86f)) * (bandBottom - bandTop);
            float dash = std::fmod(x, std::max(6.0f, h * 0.16f)) / std::max(6.0f, h * 0.16f);
            float stitch = cover(stitchRow - std::max(0.5f, h * 0.012f)) *
                           smooth(0.1f, 0.2f, dash) * smooth(0.7f, 0.6f, dash) *
                           smooth(inset + h * 0.06f, inset + h * 0.12f, mx);
            body = mixc(body, lighten(color, 0.55f), 0.7f * stitch);
            p = over(p, ink(body, cover(band)));
            return p;
        });
        return true;
    }
    if (name == "tap_overlay") {
        // A veil over the whole screen, so that everything under it reads as waiting, deepening
        // toward the bottom so that text over it reads on any board.
        Color dark = mixc(kNight, color, 0.12f);
        out = paintEach(width, height, [&](float, float y) {
            float t = y / h;
            return ink(dark, 0.5f + 0.45f * std::pow(smooth(0.0f, 1.0f, t), 1.6f));
        });
        return true;
    }
    return false;
}

}  // namespace looks
