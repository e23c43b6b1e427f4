// The balls: shaded, striped, cut like a gem, in rainbow bands, or matt stone.
#include <algorithm>
#include <cmath>

#include "looks/LookPaint.h"

namespace looks {

// Shades one point of the ball as a sphere seen head-on. The look first changes the albedo, the
// normal or the highlight, then all looks share the lighting below. dx and dy are offsets from the
// centre in radii, y down.
Color ballSurface(float dx, float dy, BallLook look, Color base, float scroll, float emission) {
    float d2 = dx * dx + dy * dy;
    float dist = std::sqrt(d2);
    // Soft-edge pixels lie a little outside the unit circle. The clamps give them a height of 0
    // instead of the root of a negative number; at (0.6, 0) the height is 0.8.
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
            // The band follows the great circle at right angles to the axis, where s is 0. Taking
            // the absolute value makes both of its borders alike.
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
                // The girdle's facets are turned by half a sector against the crown's. At 50
                // degrees a crown point rounds to k = 1, centre 45; a girdle point gives (50 -
                // 22.5) / 45 = 0.61, also k = 1, but centre 67.5.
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
            // The scroll is added to the hue of every point alike, so the bands travel without
            // changing their slant or width.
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
    // The constant part keeps the side turned from the light from going black; the factor runs
    // from 0.42 to about 1.1.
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

PixelImage ball(int diameter, std::string_view look, Color color, float scroll, float emission) {
    BallLook style = ballLook(look);
    float r = static_cast<float>(diameter) * 0.5f;
    return paintEach(diameter, diameter, [&](float x, float y) {
        float dx = (x - r) / r, dy = (y - r) / r;
        float dist = std::sqrt(dx * dx + dy * dy);
        // Scaled back to pixels, so the rim is equally soft at any diameter. With a diameter of
        // 64, dist = 1.01 is 0.32 pixels outside.
        float c = cover((dist - 1) * r);
        if (c <= 0) return P{};
        return ink(ballSurface(dx, dy, style, color, scroll, emission), c);
    });
}

}  // namespace looks
