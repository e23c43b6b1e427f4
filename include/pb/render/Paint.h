// A small toolkit for pictures painted in code, pixel by pixel: colours while painting,
// premultiplied paints and their layering, coverage from signed distances, and the distances
// to common shapes. Unit spaces have y down, as the pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pb/math/Vector.h"
#include "pb/render/PixelImage.h"

namespace pb::art::paint {

// A premultiplied colour while painting.
struct P {
    float r = 0, g = 0, b = 0, a = 0;
};

inline float clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float smooth(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
inline Color mixc(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}
inline Color mulc(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, 1};
}
inline Color addc(Color c, float k) {
    return {c.r + k, c.g + k, c.b + k, 1};
}
inline Color lighten(Color c, float t) {
    return mixc(c, Color::white(), t);
}
inline Color tint(Color design, Color by) {
    return {design.r * by.r, design.g * by.g, design.b * by.b, 1};
}
// Straight colour with a coverage, as a premultiplied paint.
inline P ink(Color c, float alpha) {
    float a = clamp01(alpha);
    return {clamp01(c.r) * a, clamp01(c.g) * a, clamp01(c.b) * a, a};
}
inline P over(P dst, P src) {
    float k = 1 - src.a;
    return {src.r + dst.r * k, src.g + dst.g * k, src.b + dst.b * k, src.a + dst.a * k};
}
// Coverage of a pixel by a shape, from the signed distance to its edge in pixels.
inline float cover(float sd) {
    return clamp01(0.5f - sd);
}
inline uint32_t pack(P p) {
    float a = clamp01(p.a);
    auto ch = [a](float v) {
        return static_cast<uint32_t>(std::min(clamp01(v), a) * 255.0f + 0.5f);
    };
    return (static_cast<uint32_t>(a * 255.0f + 0.5f) << 24) | (ch(p.r) << 16) | (ch(p.g) << 8) |
           ch(p.b);
}

// Signed distance to a rounded box centred at the origin (half sizes hx, hy, corner r).
inline float sdBox(float px, float py, float hx, float hy, float r) {
    r = std::min(r, std::min(hx, hy));
    float qx = std::fabs(px) - (hx - r), qy = std::fabs(py) - (hy - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
inline float sdSegment(float px, float py, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay, qx = px - ax, qy = py - ay;
    float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? clamp01((qx * dx + qy * dy) / len2) : 0;
    float ex = qx - dx * t, ey = qy - dy * t;
    return std::sqrt(ex * ex + ey * ey);
}

template <typename F>
PixelImage paintEach(int w, int h, F&& f) {
    PixelImage img(w, h);
    for (int y = 0; y < img.height; ++y) {
        uint32_t* row = img.row(y);
        for (int x = 0; x < img.width; ++x)
            row[x] = pack(f(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
    }
    return img;
}

inline Color hsv(float h, float s, float v) {
    h = (h - std::floor(h)) * 6.0f;
    float c = v * s, x = c * (1 - std::fabs(std::fmod(h, 2.0f) - 1)), m = v - c;
    Color o;
    if (h < 1) {
        o = {c, x, 0};
    } else if (h < 2) {
        o = {x, c, 0};
    } else if (h < 3) {
        o = {0, c, x};
    } else if (h < 4) {
        o = {0, x, c};
    } else if (h < 5) {
        o = {x, 0, c};
    } else {
        o = {c, 0, x};
    }
    return {o.r + m, o.g + m, o.b + m, 1};
}

struct V3 {
    float x, y, z;
};
inline float dot3(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 norm3(V3 v) {
    float l = std::sqrt(dot3(v, v));
    return l > 0 ? V3{v.x / l, v.y / l, v.z / l} : V3{0, 0, 1};
}

// A ring's cover in pixels: between inner and outer radii (unit) of a disc of radius r px.
inline float ringCover(float dist, float inner, float outer, float r) {
    return std::min(cover((dist - outer) * r), cover((inner - dist) * r));
}

// --- more shapes -----------------------------------------------------------------------------

inline float sdCircle(float px, float py, float cx, float cy, float r) {
    float dx = px - cx, dy = py - cy;
    return std::sqrt(dx * dx + dy * dy) - r;
}
// An ellipse of radii (rx, ry) turned by `angle` radians: the distance to its edge, close near
// the edge, in the units of the radii.
inline float sdEllipse(float px, float py, float cx, float cy, float rx, float ry,
                       float angle = 0) {
    float qx = px - cx, qy = py - cy;
    if (angle != 0) {
        float c = std::cos(angle), s = std::sin(angle);
        float tx = qx * c + qy * s;
        qy = -qx * s + qy * c;
        qx = tx;
    }
    float ex = qx / rx, ey = qy / ry;
    float len = std::sqrt(ex * ex + ey * ey);
    float gx = ex / rx, gy = ey / ry;
    float grad = std::sqrt(gx * gx + gy * gy);
    return grad > 1e-6f ? (len - 1) * len / grad : -std::min(rx, ry);
}
// Signed distance to the triangle a, b, c (either winding).
inline float sdTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    Vec2 e0 = b - a, e1 = c - b, e2 = a - c;
    Vec2 v0 = p - a, v1 = p - b, v2 = p - c;
    auto dot2 = [](Vec2 u, Vec2 v) { return u.x * v.x + u.y * v.y; };
    auto edge = [&](Vec2 v, Vec2 e) { return v - e * clamp01(dot2(v, e) / dot2(e, e)); };
    Vec2 q0 = edge(v0, e0), q1 = edge(v1, e1), q2 = edge(v2, e2);
    float sign = e0.x * e2.y - e0.y * e2.x > 0 ? 1.0f : -1.0f;
    float d = std::min(std::min(dot2(q0, q0), dot2(q1, q1)), dot2(q2, q2));
    float side =
        std::min(std::min(sign * (v0.x * e0.y - v0.y * e0.x), sign * (v1.x * e1.y - v1.y * e1.x)),
                 sign * (v2.x * e2.y - v2.y * e2.x));
    return side > 0 ? -std::sqrt(d) : std::sqrt(d);
}
// A union with a soft fillet of about k where two shapes meet.
inline float smin(float a, float b, float k) {
    float h = clamp01(0.5f + 0.5f * (b - a) / k);
    return b + (a - b) * h - k * h * (1 - h);
}
// Signed distance to a five-pointed star, point up, of outer radius r; `inner` is the inner
// radius as a share of r.
inline float sdStar(float px, float py, float r, float inner) {
    const float sector = 2 * kPi / 5;
    float angle = std::atan2(px, -py);  // 0 straight up, clockwise
    float dist = std::sqrt(px * px + py * py);
    float a = std::fabs(angle - sector * std::round(angle / sector));  // 0 at a point
    // The edge from a point (r, 0) to the next notch (r * inner, sector / 2), in polar terms.
    float ax = r, ay = 0;
    float bx = r * inner * std::cos(sector * 0.5f), by = r * inner * std::sin(sector * 0.5f);
    float qx = dist * std::cos(a), qy = dist * std::sin(a);
    float d = sdSegment(qx, qy, ax, ay, bx, by);
    // Inside when on the centre's side of the edge.
    float side = (bx - ax) * (qy - ay) - (by - ay) * (qx - ax);
    return side > 0 ? -d : d;
}
// A curve f(t), t from 0 to 1, as a polyline of `n` segments, measured once and asked for
// its distance at every pixel.
class Polyline {
public:
    template <typename F>
    Polyline(int n, F&& f) {
        for (int i = 0; i <= n; ++i) {
            Vec2 p = f(static_cast<float>(i) / static_cast<float>(n));
            points_.push_back(p);
            lo_ = {std::min(lo_.x, p.x), std::min(lo_.y, p.y)};
            hi_ = {std::max(hi_.x, p.x), std::max(hi_.y, p.y)};
        }
    }
    // The distance from (px, py); beyond `reach` of the curve's bounds, only a lower bound.
    float distance(float px, float py, float reach) const {
        float ox = std::max({lo_.x - px, 0.0f, px - hi_.x});
        float oy = std::max({lo_.y - py, 0.0f, py - hi_.y});
        float outside = std::sqrt(ox * ox + oy * oy);
        if (outside > reach) return outside;
        float d = 1e9f;
        for (size_t i = 1; i < points_.size(); ++i)
            d = std::min(d, sdSegment(px, py, points_[i - 1].x, points_[i - 1].y, points_[i].x,
                                      points_[i].y));
        return d;
    }

private:
    std::vector<Vec2> points_;
    Vec2 lo_{1e9f, 1e9f}, hi_{-1e9f, -1e9f};
};

}  // namespace pb::art::paint
