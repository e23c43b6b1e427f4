#include "platform/render/draw/ArtPictures.h"

#include <algorithm>
#include <cmath>

#include "platform/render/draw/ArtPaint.h"

namespace pb::art {

using namespace paint;

namespace paint {

Color ballSurface(float dx, float dy, BallLook look, Color base, float scroll, float emission) {
    float d2 = dx * dx + dy * dy;
    float dist = std::sqrt(d2);
    float nz = std::sqrt(std::max(0.0f, 1 - std::min(d2, 1.0f)));
    V3 n{dx, -dy, nz};
    Color albedo = base;
    V3 shadeNormal = n;
    float specular = 0.85f, shininess = 48;
    float edgeLines = 0;

    switch (look) {
        case BallLook::Stripe: {
            // A cream band round the ball, tilted, with thin darker borders.
            V3 axis = norm3({0.3f, 1.0f, 0.35f});
            float s = std::fabs(dot3(n, axis));
            float band = smooth(0.3f, 0.26f, s);
            albedo = mixc(albedo, kCream, band * 0.9f);
            edgeLines = std::exp(-std::pow((s - 0.3f) / 0.025f, 2.0f)) * 0.35f;
            break;
        }
        case BallLook::Gem: {
            // A cut stone: a flat table, a crown of eight facets, a girdle of eight more.
            float angle = std::atan2(-dy, dx);
            const float sector = 2 * kPi / 8;
            if (dist < 0.42f) {
                shadeNormal = norm3({-0.12f, 0.18f, 1});
                edgeLines = smooth(0.38f, 0.42f, dist) * 0.5f;
            } else {
                bool crown = dist < 0.78f;
                float offset = crown ? 0.0f : sector * 0.5f;
                float k = std::round((angle - offset) / sector);
                float centre = k * sector + offset;
                float tiltOut = crown ? 0.55f : 0.92f, up = crown ? 0.83f : 0.4f;
                shadeNormal = norm3({std::cos(centre) * tiltOut, std::sin(centre) * tiltOut, up});
                float border = std::fabs(angle - offset - k * sector) * dist;  // to the facet side
                edgeLines = std::max(smooth(0.05f, 0.0f, border),
                                     smooth(0.035f, 0.0f, std::fabs(dist - 0.78f)));
                edgeLines *= 0.45f;
            }
            specular = 0.7f;
            shininess = 18;
            break;
        }
        case BallLook::Rainbow: {
            float hue = scroll + (dx * 0.55f - dy * 0.3f) * 0.85f;
            albedo = hsv(hue, 0.72f, 1.0f);
            break;
        }
        case BallLook::Stone:
            specular = 0.22f;
            shininess = 10;
            break;
        case BallLook::Plain:
            break;
    }

    float diffuse = std::max(0.0f, dot3(shadeNormal, kLight));
    Color c = mulc(albedo, 0.42f + 0.68f * diffuse);
    // Light thrown back from below, and a darker rim: round and soft.
    float bounce = smooth(0.1f, 1.0f, -n.y) * smooth(0.4f, 0.95f, dist);
    c = {c.r + albedo.r * 0.2f * bounce, c.g + albedo.g * 0.2f * bounce,
         c.b + albedo.b * 0.2f * bounce, 1};
    c = mulc(c, 1 - 0.25f * smooth(0.72f, 1.0f, dist));
    if (emission > 0) c = mixc(c, lighten(albedo, 0.25f), std::min(1.0f, emission) * 0.5f);
    float spec = std::pow(std::max(0.0f, dot3(shadeNormal, kHalf)), shininess) * specular;
    float gx = dx + 0.34f, gy = dy + 0.38f;
    float gloss = look == BallLook::Stone ? 0 : std::exp(-(gx * gx + gy * gy) / 0.03f) * 0.5f;
    c = addc(c, spec + gloss + edgeLines);

    if (look == BallLook::Gem) {
        // A four-pointed sparkle on the upper left.
        float qx = dx + 0.36f, qy = dy + 0.4f;
        float star = std::exp(-std::fabs(qx) * 38) * std::exp(-std::fabs(qy) * 6.5f) +
                     std::exp(-std::fabs(qy) * 38) * std::exp(-std::fabs(qx) * 6.5f);
        c = addc(c, star * 0.9f + std::exp(-(qx * qx + qy * qy) / 0.003f));
    }
    return c;
}

}  // namespace paint

PixelImage ball(int diameter, std::string_view look, Color color, float scroll, float emission) {
    BallLook style = ballLook(look);
    float r = static_cast<float>(diameter) * 0.5f;
    return paintEach(diameter, diameter, [&](float x, float y) {
        float dx = (x - r) / r, dy = (y - r) / r;
        float dist = std::sqrt(dx * dx + dy * dy);
        float c = cover((dist - 1) * r);
        if (c <= 0) return P{};
        return ink(ballSurface(dx, dy, style, color, scroll, emission), c);
    });
}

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
    if (r <= 0) return PixelImage(size, size);
    float px = 1.0f / r;  // one pixel in unit space

    if (look == "target") return targetPicture(size, r, color, emission);
    if (look == "balloon") return balloonPicture(size, size, color);
    if (look == "pin") {
        // A stud: a soft shadow to the lower right, a darker bevel, a lighter face.
        return paintEach(size, size, [&](float x, float y) {
            float dx = (x - half) / r, dy = (y - half) / r;
            float sx = dx - 0.12f, sy = dy - 0.17f;
            float sd = std::sqrt(sx * sx + sy * sy);
            P out = ink(Color::black(), 0.32f * smooth(1.22f, 0.8f, sd));
            float dist = std::sqrt(dx * dx + dy * dy);
            float body = cover((dist - 1) * r);
            if (body > 0) {
                Color rim = mixc(mulc(color, 0.62f), color, smooth(0.6f, -0.6f, dy));
                out = over(out, ink(rim, body));
                float face = cover((dist - 0.74f) * r);
                Color top = lighten(color, 0.2f + 0.25f * smooth(0.8f, -0.8f, dy));
                out = over(out, ink(top, face));
                float hx = dx + 0.28f, hy = dy + 0.32f;
                out = over(out, ink(Color::white(),
                                    0.75f * smooth(0.2f, 0.06f, std::sqrt(hx * hx + hy * hy))));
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
            P out = ink(color, 0.45f * smooth(1.3f, 1.0f, dist) * smooth(0.9f, 1.0f, dist));
            float body = cover((dist - 1) * r);
            if (body > 0) {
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
            float core = clamp01(0.5f - (off - std::max(0.012f, 0.9f * px)) * r);
            P out = ink(lighten(color, emission * 0.2f), glow);
            return over(out, ink(lighten(color, 0.65f), core));
        });
    }
    if (look == "glow") {
        return paintEach(size, size, [&](float x, float y) {
            float dx = (x - half) / r, dy = (y - half) / r;
            float f = clamp01(1 - std::sqrt(dx * dx + dy * dy));
            return ink(color, f * f);
        });
    }
    // A plain disc, a touch lighter at the top, with a slightly darker edge.
    return paintEach(size, size, [&](float x, float y) {
        float dx = (x - half) / r, dy = (y - half) / r;
        float dist = std::sqrt(dx * dx + dy * dy);
        float body = cover((dist - 1) * r);
        if (body <= 0) return P{};
        Color c = lighten(color, 0.12f * smooth(0.8f, -0.8f, dy) + emission * 0.15f);
        c = mixc(c, mulc(color, 0.78f), smooth(1 - 2.5f * px, 1.0f, dist));
        return ink(c, body);
    });
}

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
            float lip = cover(-(y - (h - std::max(2.0f, h * 0.16f))));
            body = mixc(body, mulc(color, 0.62f), lip * 0.9f);
            float innerLine = std::exp(-std::pow((sd + line * 1.8f) / (line * 0.6f), 2.0f)) *
                              smooth(0.5f, 0.1f, t) * 0.35f;
            body = lighten(body, innerLine);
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
            float radius = py > 0 ? h * 0.42f : h * 0.14f;
            float sd = sdBox(px, py, hx, hy, radius);
            float c = cover(sd);
            if (c <= 0) return P{};
            float weave = std::fmod(x + y * 0.9f, period) / period;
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
    return paintEach(width, height, [&](float x, float y) {
        float sd = sdBox(x - hx, y - hy, hx, hy, 0);
        Color body = lighten(color, 0.1f * smooth(0.6f, 0.0f, y / h));
        body = mixc(body, mulc(color, 0.75f), 1 - cover(sd + 1));
        return ink(body, cover(sd));
    });
}

bool isPaintedSprite(std::string_view name) {
    static constexpr std::string_view kNames[] = {"button",
                                                  "pill",
                                                  "panel",
                                                  "bar_back",
                                                  "bar_fill",
                                                  "timer_ring",
                                                  "timer_fill",
                                                  "coin",
                                                  "icon_ball",
                                                  "icon_merge",
                                                  "icon_rope",
                                                  "icon_video",
                                                  "hand",
                                                  "offer_money",
                                                  "offer_extraBalls",
                                                  "offer_ballClonerRope",
                                                  "offer_doubleIncome",
                                                  "offer_infiniteLoop",
                                                  "offer_rainbowBalls",
                                                  "offer_highLevelBall",
                                                  "ball_picture",
                                                  "gift",
                                                  "balloon",
                                                  "icon_reset",
                                                  "icon_close",
                                                  "rays",
                                                  "ribbon",
                                                  "tap_overlay"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

PixelImage sprite(int width, int height, std::string_view name, Color color) {
    float w = static_cast<float>(width), h = static_cast<float>(height);
    float hx = w * 0.5f, hy = h * 0.5f;
    float small = std::min(w, h);
    float line = std::max(1.0f, small * 0.02f);

    if (name == "hand") return handPicture(width, height, color);
    if (name == "gift") return giftPicture(width, height, color, false);
    if (name == "balloon") return balloonPicture(width, height, color);
    if (PixelImage painted; offerSprite(width, height, name, color, painted) ||
                            decorSprite(width, height, name, color, painted))
        return painted;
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
            float lipSd =
                sdBox(x - hx, y - hy + lipHeight * 0.5f, hx, hy - lipHeight * 0.5f, radius);
            body = mixc(mulc(color, 0.66f), body, cover(lipSd));
            float highlight = std::exp(-std::pow((sd + line * 3.5f) / line, 2.0f)) *
                              smooth(0.45f, 0.05f, t) * 0.45f;
            body = lighten(body, highlight);
            body = mixc(body, mulc(color, 0.5f), 1 - cover(sd + line));
            return ink(body, c);
        });
    }
    if (name == "pill" || name == "bar_back" || name == "bar_fill") {
        bool fillBar = name == "bar_fill", back = name == "bar_back";
        return paintEach(width, height, [&](float x, float y) {
            float sd = sdBox(x - hx, y - hy, hx, hy, hy);
            float c = cover(sd);
            if (c <= 0) return P{};
            float t = y / h;
            Color body = color;
            if (fillBar) {
                body = lighten(color, 0.38f * smooth(0.55f, 0.1f, t));
                body = mulc(body, 1 - 0.15f * smooth(0.6f, 1.0f, t));
            } else if (back) {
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
            Color face = lighten(color, 0.3f * smooth(0.7f, -0.9f, dx * 0.6f + dy));
            Color body = mixc(rim, face, cover((dist - 0.8f) * r));
            body = mixc(body, mulc(color, 0.7f),
                        std::exp(-std::pow((dist - 0.64f) / 0.035f, 2.0f)) * 0.8f);
            float mark = sdBox(dx * r, dy * r, 0.11f * r, 0.36f * r, 0.1f * r);
            float shadow =
                sdBox(dx * r - 0.05f * r, dy * r - 0.06f * r, 0.11f * r, 0.36f * r, 0.1f * r);
            body = mixc(body, mulc(color, 0.6f), cover(shadow) * 0.8f);
            body = mixc(body, lighten(color, 0.55f), cover(mark));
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
            float bx = (ux + 0.12f) / 0.72f, by = (uy - 0.1f) / 0.72f;
            float bd = std::sqrt(bx * bx + by * by);
            float shadow =
                cover((std::sqrt(bx * bx + (by - 0.12f) * (by - 0.12f)) - 1) * s * 0.72f);
            out = over(out, ink(Color::black(), 0.22f * shadow));
            float ball = cover((bd - 1) * s * 0.72f);
            if (ball > 0) {
                Color surface = ballSurface(bx, by, BallLook::Plain, {1.0f, 0.42f, 0.4f, 1}, 0, 0);
                out = over(out, ink(tint(surface, color), ball));
            }
            float gx = ux - 0.52f, gy = uy + 0.5f;
            float gd = std::sqrt(gx * gx + gy * gy);
            out = over(out, ink(kOutline, cover((gd - 0.36f) * s)));
            out = over(out, ink(tint({0.3f, 0.85f, 0.4f, 1}, color), cover((gd - 0.3f) * s)));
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
                float d = sdSegment(ux, uy, -0.55f, 0.6f, 0.0f, 0.05f);
                d = std::min(d, sdSegment(ux, uy, 0.55f, 0.6f, 0.0f, 0.05f));
                d = std::min(d, sdSegment(ux, uy, 0.0f, 0.05f, 0.0f, -0.58f));
                d = std::min(d, sdSegment(ux, uy, 0.0f, -0.66f, -0.3f, -0.34f));
                d = std::min(d, sdSegment(ux, uy, 0.0f, -0.66f, 0.3f, -0.34f));
                return (d - stroke) * s;
            }
            if (kind == 1) {
                // A sagging rope between two rings.
                float d = 1e9f;
                const int n = 12;
                for (int i = 0; i < n; ++i) {
                    float t0 = static_cast<float>(i) / n, t1 = static_cast<float>(i + 1) / n;
                    auto px = [](float t) { return -0.62f + 1.24f * t; };
                    auto py = [](float t) { return -0.15f + 0.75f * t * (1 - t); };
                    d = std::min(d, sdSegment(ux, uy, px(t0), py(t0), px(t1), py(t1)));
                }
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
            float wedge = std::max(std::fabs(uy) - (0.14f + 0.5f * std::max(0.0f, lx)),
                                   std::fabs(lx - 0.1f) - 0.22f);
            return std::min(body, wedge) * s;
        };
        return paintEach(width, height, [&](float x, float y) {
            float ux = (x - hx) / s, uy = (y - hy) / s;
            P out = ink(Color::black(), 0.25f * cover(shape(ux, uy - 0.07f) - 0.03f * s));
            out = over(out, ink(kOutline, 0.55f * cover(shape(ux, uy) - line)));
            out = over(out, ink(tint(Color::white(), color), cover(shape(ux, uy))));
            if (kind == 2) {
                float rx = ux + 0.5f, ry = uy + 0.16f;
                float dot = cover((std::sqrt(rx * rx + ry * ry) - 0.09f) * s);
                out = over(out, ink({1.0f, 0.3f, 0.3f, 1}, dot));
            }
            return out;
        });
    }
    // "dim", the default sprite and unknown names: the colour itself.
    PixelImage img(width, height);
    std::fill(img.pixels.begin(), img.pixels.end(), premultipliedPixel(color.withAlpha(1)));
    return img;
}

PixelImage halo(int size) {
    float half = static_cast<float>(size) * 0.5f;
    return paintEach(size, size, [&](float x, float y) {
        float dx = (x - half) / half, dy = (y - half) / half;
        float f = clamp01(1 - std::sqrt(dx * dx + dy * dy));
        return ink(Color::white(), f * f * (0.6f + 0.4f * f));
    });
}

}  // namespace pb::art
