/*
 * Records drawing as a list of commands for later, without touching a pixel here. A drawing call
 * drops input that is broken or invisible, works out which pixels it covers inside the current
 * clip and, if any are left, pushes one command with premultiplied colour. Triangles and strips
 * are built by a begin call, their points and an end call, and those points live in arrays shared
 * by the whole list. Their commands hold a first index and a count, which stay right when the
 * arrays grow, and a rejected shape takes its points back out. A reset empties the list and opens
 * the clip again.
 */
#include "pb/render/DrawList.h"

#include <cassert>
#include <cmath>

namespace pb {

namespace {
int coverStart(float edge) {
    float e = edge - 0.5f;
    if (e >= -1e8f && e <= 1e8f) {
        // ceil without a library call: in this range truncation is exact, and it is the ceiling
        // but for a positive fraction.
        int v = static_cast<int>(e);
        // Truncation goes towards zero, so 2.1 becomes 2 and needs the extra one, while -1.3
        // becomes -1, which is its ceiling already.
        return static_cast<float>(v) < e ? v + 1 : v;
    }
    if (std::isnan(e)) return 0;  // a broken coordinate covers nothing (both edges land here)
    // Casting a float beyond the range of int is undefined, so far edges stop at a limit that
    // still fits.
    return e < 0 ? -100000000 : 100000000;
}

bool finite(float a, float b, float c, float d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}
// std::round without a library call where the fraction is exact (well inside the range).
inline float nearestWhole(float v) {
    // The negated test also sends NaN to std::round. Below, halves go away from zero (2.5 to 3,
    // -2.5 to -3), and copysign keeps the sign of a zero result, as std::round does.
    if (!(std::fabs(v) < 1e7f)) return std::round(v);
    auto whole = static_cast<float>(static_cast<int32_t>(v));
    float f = v - whole;
    return std::copysign(whole + (f >= 0.5f ? 1.0f : 0.0f) - (f <= -0.5f ? 1.0f : 0.0f), v);
}
float sane(float v) {
    return std::isfinite(v) ? v : 0.0f;
}
}  // namespace

IRect pixelsCovered(float x0, float y0, float x1, float y1) {
    return {coverStart(x0), coverStart(y0), coverStart(x1), coverStart(y1)};
}

void DrawList::reset(int width, int height) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    clip_ = full();
    commands_.clear();
    vertices_.clear();
    stripPoints_.clear();
}

// The reference is good only until the next push, which may move the commands, so callers fill in
// the command at once.
DrawCommand& DrawList::push(DrawCommand::Kind kind, IRect bounds, Blend blend) {
    commands_.emplace_back();
    DrawCommand& c = commands_.back();
    c.kind = kind;
    c.blend = blend;
    c.bounds = bounds;
    return c;
}

void DrawList::gradient(Color top, Color bottom) {
    // premultipliedPixel clamps, and a broken colour reads as black.
    for (Color* c : {&top, &bottom}) *c = {sane(c->r), sane(c->g), sane(c->b), 1};
    if (clip_.empty()) return;
    DrawCommand& c = push(DrawCommand::Kind::Gradient, clip_, Blend::Normal);
    c.color = premultipliedPixel(top.withAlpha(1));
    c.color2 = premultipliedPixel(bottom.withAlpha(1));
    // The ramp spans the full height even when the clip is smaller, so a clipped part shows the
    // same colours it would have in the whole picture.
    c.y0 = 0;
    c.y1 = static_cast<float>(height_);
}

void DrawList::fill(float x0, float y0, float x1, float y1, Color color, Blend blend) {
    // Written as "not greater" so that a NaN alpha is rejected along with zero and negative ones.
    if (!(color.a > 0) || !finite(x0, y0, x1, y1)) return;
    IRect b = pixelsCovered(x0, y0, x1, y1).intersect(clip_);
    if (b.empty()) return;
    push(DrawCommand::Kind::Fill, b, blend).color = premultipliedPixel(color);
}

void DrawList::blit(std::shared_ptr<const PixelImage> image, float x0, float y0, float x1, float y1,
                    Color tint, Blend blend) {
    if (!image || image->empty()) return;
    // The size is read before the pointer is moved into the call below, since the image can't be
    // reached through it afterwards.
    float w = static_cast<float>(image->width), h = static_cast<float>(image->height);
    blitPart(std::move(image), 0, 0, w, h, x0, y0, x1, y1, tint, blend);
}

// The u and v edges are in texels of the image, the x and y edges in pixels of the target. The
// command keeps the unclipped target edges beside the clipped bounds, so clipping hides part of
// the picture without shifting or squeezing the rest.
void DrawList::blitPart(std::shared_ptr<const PixelImage> image, float u0, float v0, float u1,
                        float v1, float x0, float y0, float x1, float y1, Color tint, Blend blend) {
    if (!image || image->empty() || !(tint.a > 0)) return;
    if (!finite(x0, y0, x1, y1) || !finite(u0, v0, u1, v1)) return;
    if (u1 <= u0 || v1 <= v0 || x1 <= x0 || y1 <= y0) return;
    IRect b = pixelsCovered(x0, y0, x1, y1).intersect(clip_);
    if (b.empty()) return;
    DrawCommand& c = push(DrawCommand::Kind::Blit, b, blend);
    c.color = premultipliedPixel(tint);
    c.x0 = x0;
    c.y0 = y0;
    c.x1 = x1;
    c.y1 = y1;
    c.u0 = u0;
    c.v0 = v0;
    c.u1 = u1;
    c.v1 = v1;
    // Same size and whole-pixel placement copies texels one to one; anything else samples.
    auto whole = [](float v) { return std::fabs(v - nearestWhole(v)) < 1e-3f; };
    // A 64 by 64 part put at (10, 20) to (74, 84) is copied; moved to x = 10.5, or stretched by
    // one pixel, it is sampled. Only the near corners are tested for whole numbers, because equal
    // sizes settle the far ones.
    bool oneToOne = std::fabs((x1 - x0) - (u1 - u0)) < 1e-3f &&
                    std::fabs((y1 - y0) - (v1 - v0)) < 1e-3f && whole(x0) && whole(y0) &&
                    whole(u0) && whole(v0);
    c.smooth = !oneToOne;
    c.image = std::move(image);
}

void DrawList::capsule(Vec2 a, Vec2 b, float radius, Color color, Blend blend) {
    if (!(color.a > 0) || !(radius > 0.05f) || !finite(a.x, a.y, b.x, b.y) ||
        !std::isfinite(radius))
        return;
    // One pixel more than the radius leaves room for the soft edge. From (10, 10) to (30, 10) with
    // radius 4, the bounds are 5 to 35 across and 5 to 15 down.
    float pad = radius + 1.0f;
    IRect bounds = pixelsCovered(std::min(a.x, b.x) - pad, std::min(a.y, b.y) - pad,
                                 std::max(a.x, b.x) + pad, std::max(a.y, b.y) + pad)
                       .intersect(clip_);
    if (bounds.empty()) return;
    DrawCommand& c = push(DrawCommand::Kind::Capsule, bounds, blend);
    c.color = premultipliedPixel(color);
    c.x0 = a.x;
    c.y0 = a.y;
    c.x1 = b.x;
    c.y1 = b.y;
    c.radius = radius;
}

// There is a single start mark, so one triangle shape must be ended before the next begins.
void DrawList::beginTriangles() {
    triangleStart_ = vertices_.size();
}

// Stores the colour premultiplied on a 0 to 255 scale: full red at alpha 0.5 gives r = 127.5 and a
// = 127.5. The position is kept unchecked, as endTriangles must see a broken one to drop the
// shape.
void DrawList::vertex(float x, float y, Color c, float u, float v) {
    float a = std::clamp(c.a, 0.0f, 1.0f);
    DrawVertex d;
    d.x = x;
    d.y = y;
    d.u = sane(u);
    d.v = sane(v);
    d.a = sane(a) * 255.0f;
    d.r = std::clamp(sane(c.r), 0.0f, 1.0f) * d.a;
    d.g = std::clamp(sane(c.g), 0.0f, 1.0f) * d.a;
    d.b = std::clamp(sane(c.b), 0.0f, 1.0f) * d.a;
    vertices_.push_back(d);
}

void DrawList::endTriangles(std::shared_ptr<const PixelImage> image, Blend blend, bool smooth) {
    assert((vertices_.size() - triangleStart_) % 3 == 0 && "triangles come in threes");
    size_t count = vertices_.size() - triangleStart_;
    // With asserts off, an unfinished triangle is left out: 7 vertices draw as 6.
    count -= count % 3;
    if (count == 0) {
        vertices_.resize(triangleStart_);
        return;
    }
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (size_t i = triangleStart_; i < triangleStart_ + count; ++i) {
        if (!std::isfinite(vertices_[i].x) || !std::isfinite(vertices_[i].y)) {
            vertices_.resize(triangleStart_);  // a broken corner drops the whole shape
            return;
        }
        x0 = std::min(x0, vertices_[i].x);
        y0 = std::min(y0, vertices_[i].y);
        x1 = std::max(x1, vertices_[i].x);
        y1 = std::max(y1, vertices_[i].y);
    }
    // The far edges go one pixel further to keep pixels the shape only partly crosses. With x1 =
    // 10.2, pixel 10 would fall outside the bounds, as its centre is at 10.5; with 11.2 it is
    // inside.
    IRect b = pixelsCovered(x0, y0, x1 + 1, y1 + 1).intersect(clip_);
    if (b.empty() || (image && image->empty())) {
        vertices_.resize(triangleStart_);
        return;
    }
    DrawCommand& c = push(DrawCommand::Kind::Triangles, b, blend);
    c.first = static_cast<uint32_t>(triangleStart_);
    c.count = static_cast<uint32_t>(count);
    c.smooth = smooth;
    c.image = std::move(image);
}

void DrawList::beginStrip() {
    stripStart_ = stripPoints_.size();
}

namespace {
// A strip point as it is kept; false for a broken one, which is left out.
bool saneStripPoint(float x, float y, float halfWidth, float alpha, StripPoint& p) {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    p.x = x;
    p.y = y;
    p.halfWidth = std::max(0.0f, std::min(sane(halfWidth), 1e6f));
    p.alpha = std::clamp(sane(alpha), 0.0f, 1.0f);
    return true;
}
}  // namespace

void DrawList::stripPoint(Vec2 at, float halfWidth, float alpha) {
    StripPoint p;
    if (saneStripPoint(at.x, at.y, halfWidth, alpha, p)) stripPoints_.push_back(p);
}

// Does the work of beginStrip, stripPoint and endStrip in one pass, measuring the bounds while
// copying. Broken points are skipped and later ones close up, so 5 points with a broken third
// become 4 and the second joins the fourth.
void DrawList::strip(const StripPoint* points, size_t count, Color color, StripStyle style,
                     Blend blend) {
    beginStrip();
    // Room for every point is made first, so nothing moves while `out` is in use; the unused tail
    // is cut off after the loop.
    stripPoints_.resize(stripStart_ + count);
    StripPoint* out = stripPoints_.data() + stripStart_;
    size_t kept = 0;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (size_t i = 0; i < count; ++i) {
        const StripPoint& p = points[i];
        StripPoint& q = out[kept];
        // A point already in range is kept as it is (what the checks below would make of it;
        // a zero width goes through them, which turn -0 into 0).
        const bool inRange = std::isfinite(p.x) && std::isfinite(p.y) && p.halfWidth > 0 &&
                             p.halfWidth <= 1e6f && p.alpha >= 0 && p.alpha <= 1;
        if (inRange) {
            q = p;
        } else if (!saneStripPoint(p.x, p.y, p.halfWidth, p.alpha, q)) {
            continue;
        }
        ++kept;
        x0 = std::min(x0, q.x - q.halfWidth);
        y0 = std::min(y0, q.y - q.halfWidth);
        x1 = std::max(x1, q.x + q.halfWidth);
        y1 = std::max(y1, q.y + q.halfWidth);
    }
    stripPoints_.resize(stripStart_ + kept);
    finishStrip(x0, y0, x1, y1, color, style, blend);
}

// The unit normal at point i, from the line between its two neighbours, or from the point itself
// and its one neighbour at an end. Between (0, 0) and (3, 4) it is (-0.8, 0.6). When those points
// coincide there is no direction, and (0, 1) stands in to avoid dividing by zero.
std::pair<float, float> stripNormalAt(const StripPoint* p, uint32_t n, uint32_t i) {
    const StripPoint& a = p[i > 0 ? i - 1 : i];
    const StripPoint& b = p[i + 1 < n ? i + 1 : i];
    float dx = b.x - a.x, dy = b.y - a.y;
    float l = std::sqrt(dx * dx + dy * dy);
    return l > 1e-6f ? std::pair<float, float>{-dy / l, dx / l} : std::pair<float, float>{0, 1};
}

void DrawList::endStrip(Color color, StripStyle style, Blend blend) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (size_t i = stripStart_; i < stripPoints_.size(); ++i) {
        const StripPoint& p = stripPoints_[i];
        x0 = std::min(x0, p.x - p.halfWidth);
        y0 = std::min(y0, p.y - p.halfWidth);
        x1 = std::max(x1, p.x + p.halfWidth);
        y1 = std::max(y1, p.y + p.halfWidth);
    }
    finishStrip(x0, y0, x1, y1, color, style, blend);
}

// Both ways of building a strip end here. Fewer than two points, no opacity or nothing inside the
// clip removes the points again, so the array holds no leftovers of strips that were not recorded.
void DrawList::finishStrip(float x0, float y0, float x1, float y1, Color color, StripStyle style,
                           Blend blend) {
    size_t count = stripPoints_.size() - stripStart_;
    IRect b = count >= 2 && color.a > 0 && std::isfinite(color.a)
                  ? pixelsCovered(x0 - 1, y0 - 1, x1 + 1, y1 + 1).intersect(clip_)
                  : IRect{};
    if (b.empty()) {
        stripPoints_.resize(stripStart_);
        return;
    }
    DrawCommand& c = push(DrawCommand::Kind::Strip, b, blend);
    // The colour is stored opaque and the opacity apart from it, in a field that capsules use for
    // their radius.
    c.color = premultipliedPixel(color.withAlpha(1));
    c.radius = std::clamp(color.a, 0.0f, 1.0f);  // the strip's own opacity
    c.style = style;
    c.first = static_cast<uint32_t>(stripStart_);
    c.count = static_cast<uint32_t>(count);
}

}  // namespace pb
