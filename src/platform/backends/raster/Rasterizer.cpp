/*
 * Draws a list of commands in software into a band of rows. The entry point at the end clips each
 * command's bounds to the band and passes the remaining rectangle to the drawer for its kind, so
 * the drawers index pixels without checking the target's limits again. Shapes become half-open
 * pixel spans by testing pixel centres, and the small integer helpers at the top blend them.
 * Source colours are premultiplied, with no channel above its alpha, and the blending relies on
 * that. Each row is worked out from its absolute y, not carried over from the row before, so
 * separate bands join without a seam.
 */
#include "platform/backends/raster/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pb {

namespace {

// Selects two 8-bit channels with eight free bits above each, so one 32-bit operation handles both
// without one spilling into the other.
constexpr uint32_t kLanes = 0x00FF00FFu;

// Premultiplied source over an opaque destination. Two channels per multiply; exact to the
// rounding of a division by 255.
inline uint32_t over(uint32_t d, uint32_t s) {
    // A lane holds at most 255 * 255 + 128 = 65153, which fits 16 bits. Channel 200 under alpha
    // 128: 200 * 127 + 128 = 25528, plus its own high byte 99 is 25627, and the high byte of that
    // is 100.
    uint32_t inv = 255u - (s >> 24);
    uint32_t rb = (d & kLanes) * inv + 0x00800080u;
    rb = ((rb + ((rb >> 8) & kLanes)) >> 8) & kLanes;
    uint32_t ag = ((d >> 8) & kLanes) * inv + 0x00800080u;
    ag = (ag + ((ag >> 8) & kLanes)) & 0xFF00FF00u;
    // The plain addition cannot carry between channels as long as the source is premultiplied: the
    // scaled destination is at most 255 - alpha and each source channel at most alpha. An opaque
    // destination stays at exactly 255.
    return (rb | ag) + s;
}

// Light added to the destination, saturating per channel; the destination stays opaque.
inline uint32_t addLight(uint32_t d, uint32_t s) {
    uint32_t rb = (d & kLanes) + (s & kLanes);
    uint32_t ag = ((d >> 8) & kLanes) + ((s >> 8) & kLanes);
    // A lane that passed 255 has bit 8 set, so the subtraction leaves 0xFF there and the OR fills
    // the channel. For 200 + 100 = 300 the result is 255. Without a carry it leaves 0x100, which
    // the mask removes.
    rb = (rb | (0x01000100u - ((rb >> 8) & 0x00010001u))) & kLanes;
    ag = (ag | (0x01000100u - ((ag >> 8) & 0x00010001u))) & kLanes;
    return 0xFF000000u | rb | (ag << 8);
}

// All four channels times k/256, k in 0..256.
inline uint32_t scale(uint32_t p, uint32_t k) {
    uint32_t rb = (((p & kLanes) * k) >> 8) & kLanes;
    // The product's high byte already sits where alpha and green belong, so this half needs no
    // shifts back. With k = 256 the pixel comes out unchanged.
    uint32_t ag = (((p >> 8) & kLanes) * k) & 0xFF00FF00u;
    return rb | ag;
}

// Linear mix of two pixels, f in 0..256 toward b.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t f) {
    // The weights add up to 256, so a lane never exceeds 255 * 256 = 65280 and cannot disturb its
    // neighbour.
    uint32_t g = 256u - f;
    uint32_t rb = (((a & kLanes) * g + (b & kLanes) * f) >> 8) & kLanes;
    uint32_t ag = ((((a >> 8) & kLanes) * g + ((b >> 8) & kLanes) * f)) & 0xFF00FF00u;
    return rb | ag;
}

inline uint32_t widen(uint32_t c) {
    // Makes full strength an exact identity when the result is used as k/256: 255 becomes 256, 128
    // becomes 129, and 127 and below stay as they are.
    return c + (c >> 7);  // 0..255 to 0..256
}

// A premultiplied tint, per channel in 0..256.
struct Tint {
    uint32_t a = 256, r = 256, g = 256, b = 256;
    bool none = true;       // white and opaque
    bool alphaOnly = true;  // a grey that only fades: one multiplier for all channels
    explicit Tint(uint32_t c) {
        a = widen(c >> 24);
        r = widen((c >> 16) & 0xFF);
        g = widen((c >> 8) & 0xFF);
        b = widen(c & 0xFF);
        none = c == 0xFFFFFFFFu;
        alphaOnly = r == a && g == a && b == a;
    }
    uint32_t apply(uint32_t p) const {
        // The two shortcuts come first because they avoid the four separate multiplies. The
        // general path caps each colour at the new alpha, so the result stays premultiplied even
        // if the tint is not, as the addition in over() requires.
        if (none) return p;
        if (alphaOnly) return scale(p, a);
        uint32_t pa = (((p >> 24) * a) >> 8), pr = ((((p >> 16) & 0xFF) * r) >> 8);
        uint32_t pg = ((((p >> 8) & 0xFF) * g) >> 8), pb = (((p & 0xFF) * b) >> 8);
        return (pa << 24) | (std::min(pr, pa) << 16) | (std::min(pg, pa) << 8) | std::min(pb, pa);
    }
};

// Blends one pixel. The opaque and empty cases give the same result as over() would, without its
// arithmetic.
inline void put(uint32_t& d, uint32_t s, Blend blend) {
    if (blend == Blend::Additive) {
        d = addLight(d, s);
    } else {
        uint32_t sa = s >> 24;
        if (sa == 255) {
            d = s;
        } else if (s != 0) {
            d = over(d, s);
        }
    }
}

// --- spans ---------------------------------------------------------------------------------
// Runs of pixels blended at once: four at a time with SSE2 where the machine has it, the same
// integer arithmetic one at a time otherwise (and for the last few pixels of a run).

#if defined(__SSE2__)
inline __m128i div255(__m128i t) {
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
// Each pixel's 32-bit k (0..256) spread over its four 16-bit channels, two pixels per half.
inline void spread(__m128i k, __m128i& lo, __m128i& hi) {
    // Copies k into the upper half of its 32-bit lane; unpacking the register with itself then
    // doubles each lane, which gives four equal 16-bit factors per pixel.
    k = _mm_or_si128(k, _mm_slli_epi32(k, 16));
    lo = _mm_unpacklo_epi32(k, k);
    hi = _mm_unpackhi_epi32(k, k);
}
inline __m128i over4(__m128i d, __m128i s) {
    const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255),
                  c128 = _mm_set1_epi16(128);
    __m128i alo, ahi;
    spread(_mm_srli_epi32(s, 24), alo, ahi);
    __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
    // Keeping the low 16 bits of each product is enough, as 255 * 255 fits. The byte addition at
    // the end wraps rather than saturates, so it needs premultiplied sources just as over() does.
    dlo = div255(_mm_add_epi16(_mm_mullo_epi16(dlo, _mm_sub_epi16(c255, alo)), c128));
    dhi = div255(_mm_add_epi16(_mm_mullo_epi16(dhi, _mm_sub_epi16(c255, ahi)), c128));
    return _mm_add_epi8(_mm_packus_epi16(dlo, dhi), s);
}
inline __m128i add4(__m128i d, __m128i s) {
    return _mm_or_si128(_mm_adds_epu8(d, s), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}
// Four pixels times their own k/256.
inline __m128i scale4(__m128i p, __m128i k) {
    const __m128i zero = _mm_setzero_si128();
    __m128i klo, khi;
    spread(k, klo, khi);
    // The shift must be the logical one: 255 * 256 = 65280 would be negative as a signed 16-bit
    // value. After it every lane is at most 255, so the pack loses nothing.
    __m128i plo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), klo), 8);
    __m128i phi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), khi), 8);
    return _mm_packus_epi16(plo, phi);
}
inline __m128i load4(const uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store4(uint32_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
#endif

// d[i] = s[i] over (or added to) d[i], for premultiplied sources.
void spanOver(uint32_t* d, const uint32_t* s, int n, Blend blend) {
    int i = 0;
#if defined(__SSE2__)
    if (blend == Blend::Normal) {
        for (; i + 4 <= n; i += 4) store4(d + i, over4(load4(d + i), load4(s + i)));
    } else {
        for (; i + 4 <= n; i += 4) store4(d + i, add4(load4(d + i), load4(s + i)));
    }
#endif
    for (; i < n; ++i) d[i] = blend == Blend::Normal ? over(d[i], s[i]) : addLight(d[i], s[i]);
}

// The same for sources all faded by one k (0..256).
void spanOverFaded(uint32_t* d, const uint32_t* s, uint32_t k, int n, Blend blend) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i kk = _mm_set1_epi32(static_cast<int>(k));
    for (; i + 4 <= n; i += 4) {
        __m128i src = scale4(load4(s + i), kk);
        store4(d + i, blend == Blend::Normal ? over4(load4(d + i), src) : add4(load4(d + i), src));
    }
#endif
    for (; i < n; ++i) {
        uint32_t src = scale(s[i], k);
        d[i] = blend == Blend::Normal ? over(d[i], src) : addLight(d[i], src);
    }
}

// The first pixel whose centre is at or past `edge`: ceil(edge - 0.5), without a library call.
inline int cover(float edge) {
    float v = edge - 0.5f;
    // Limits the value before the conversion, which is undefined for floats outside the range of
    // int. The negated comparison also catches NaN.
    if (!(v > -1e8f)) return -100000000;
    if (v > 1e8f) return 100000000;
    // The cast truncates toward zero, which is already the ceiling for negative values; only a
    // positive fraction needs the extra one.
    int i = static_cast<int>(v);
    return i + (static_cast<float>(i) < v ? 1 : 0);
}

uint32_t* rowOf(const RasterTarget& t, int y) {
    // Widened before multiplying, so the offset is not limited to the range of int.
    return t.pixels + static_cast<ptrdiff_t>(y) * t.pitch;
}

// --- commands ------------------------------------------------------------------------------

void gradient(const DrawCommand& c, const RasterTarget& t, const IRect& r) {
    float h = c.y1 - c.y0;
    for (int y = r.y0; y < r.y1; ++y) {
        // Measured at the row's centre from the command's own top, not from the clipped rectangle.
        // With y0 = 0 and y1 = 100, row 49 gives 0.495 and a weight of 127. A height of zero or
        // less yields the first colour.
        float f = h > 0 ? std::clamp((static_cast<float>(y) + 0.5f - c.y0) / h, 0.0f, 1.0f) : 0;
        uint32_t k = static_cast<uint32_t>(std::lround(f * 256.0f));
        // Alpha is forced to full and the row overwritten, so neither the colours' alpha nor the
        // blend mode has any effect here.
        uint32_t px = 0xFF000000u | mix(c.color, c.color2, k);
        std::fill(rowOf(t, y) + r.x0, rowOf(t, y) + r.x1, px);
    }
}

// Picks one of three loops per row: a plain overwrite for an opaque colour, source-over, or added
// light.
void fill(const DrawCommand& c, const RasterTarget& t, const IRect& r) {
    for (int y = r.y0; y < r.y1; ++y) {
        uint32_t* d = rowOf(t, y);
        if (c.blend == Blend::Normal && (c.color >> 24) == 255) {
            std::fill(d + r.x0, d + r.x1, c.color);
        } else if (c.blend == Blend::Normal) {
            for (int x = r.x0; x < r.x1; ++x) d[x] = over(d[x], c.color);
        } else {
            for (int x = r.x0; x < r.x1; ++x) d[x] = addLight(d[x], c.color);
        }
    }
}

inline int ifloor(float v) {
    v = std::clamp(v, -1e8f, 1e8f);
    int i = static_cast<int>(v);
    // The cast rounds toward zero, so a negative fraction needs one less: -0.3 truncates to 0 and
    // must become -1.
    return i - (v < static_cast<float>(i) ? 1 : 0);
}

// Texel sampling, clamped to a rectangle of the image.
struct Sampler {
    const PixelImage* img = nullptr;
    int minX, minY, maxX, maxY;  // inclusive texel limits
    uint32_t nearest(float u, float v) const {
        int x = std::clamp(ifloor(u), minX, maxX);
        int y = std::clamp(ifloor(v), minY, maxY);
        return img->at(x, y);
    }
    // u, v in texel space (texel i covers [i, i + 1)).
    uint32_t bilinear(float u, float v) const {
        // Texel centres lie at half positions, hence the shift by 0.5. For u = 3.25, fu is 2.75,
        // so iu is 2 and ku is 192: a quarter of texel 2 and three quarters of texel 3.
        float fu = u - 0.5f, fv = v - 0.5f;
        int iu = ifloor(fu), iv = ifloor(fv);
        uint32_t ku = static_cast<uint32_t>((fu - static_cast<float>(iu)) * 256.0f);
        uint32_t kv = static_cast<uint32_t>((fv - static_cast<float>(iv)) * 256.0f);
        int x0 = std::clamp(iu, minX, maxX);
        int y0 = std::clamp(iv, minY, maxY);
        // Clamped from iu + 1 rather than from x0 + 1: left of the limit both columns must land on
        // minX, or the edge texel would be mixed with its right-hand neighbour.
        int x1 = std::min(std::max(iu + 1, minX), maxX);
        int y1 = std::min(std::max(iv + 1, minY), maxY);
        const uint32_t* r0 = img->row(y0);
        const uint32_t* r1 = img->row(y1);
        return mix(mix(r0[x0], r0[x1], ku), mix(r1[x0], r1[x1], ku), kv);
    }
};

// Turns a source rectangle into inclusive texel limits inside the image. The right end is ceil(u1)
// - 1, so both 16 and 15.5 give 15. The maximum is never below the minimum, so even an empty
// rectangle leaves one texel to read.
Sampler samplerFor(const PixelImage& img, float u0, float v0, float u1, float v1) {
    int minX = std::clamp(static_cast<int>(std::floor(u0)), 0, img.width - 1);
    int minY = std::clamp(static_cast<int>(std::floor(v0)), 0, img.height - 1);
    int maxX = std::clamp(static_cast<int>(std::ceil(u1)) - 1, minX, img.width - 1);
    int maxY = std::clamp(static_cast<int>(std::ceil(v1)) - 1, minY, img.height - 1);
    return {&img, minX, minY, maxX, maxY};
}

// Without smoothing, pixels are copied one to one from the rounded corner and no scaling takes
// place; with it, the source rectangle is stretched over the destination. The command must carry
// an image.
void blit(const DrawCommand& c, const RasterTarget& t, const IRect& r) {
    const PixelImage& img = *c.image;
    Tint tint(c.color);
    if (!c.smooth) {
        int ox = static_cast<int>(std::lround(c.x0)), oy = static_cast<int>(std::lround(c.y0));
        // Pixel ox shows texel su, so texel 0 falls on pixel ox - su. With ox = 100 and su = 4,
        // the image begins at pixel 96 and ends before 96 + width.
        int su = static_cast<int>(std::lround(c.u0)), sv = static_cast<int>(std::lround(c.v0));
        // Texels outside the image (a rectangle reaching past it) are not drawn.
        int x0 = std::max(r.x0, ox - su), x1 = std::min(r.x1, ox - su + img.width);
        int y0 = std::max(r.y0, oy - sv), y1 = std::min(r.y1, oy - sv + img.height);
        for (int y = y0; y < y1; ++y) {
            // Offset so that the source and the destination share the index x.
            const uint32_t* s = img.row(sv + y - oy) + (su - ox);
            uint32_t* d = rowOf(t, y);
            if (x0 >= x1) continue;
            if (tint.none) {
                spanOver(d + x0, s + x0, x1 - x0, c.blend);
            } else if (tint.alphaOnly) {
                spanOverFaded(d + x0, s + x0, tint.a, x1 - x0, c.blend);
            } else {
                for (int x = x0; x < x1; ++x)
                    if (s[x] != 0) put(d[x], tint.apply(s[x]), c.blend);
            }
        }
        return;
    }
    // Limiting the samples to the source rectangle keeps the filter from mixing in texels that lie
    // next to it in the same image.
    Sampler sm = samplerFor(img, c.u0, c.v0, c.u1, c.v1);
    float sx = (c.u1 - c.u0) / (c.x1 - c.x0), sy = (c.v1 - c.v0) / (c.y1 - c.y0);
    for (int y = r.y0; y < r.y1; ++y) {
        float v = c.v0 + (static_cast<float>(y) + 0.5f - c.y0) * sy;
        uint32_t* d = rowOf(t, y);
        // Starts at the centre of the first clipped pixel, measured from the unclipped corner, so
        // clipping does not shift the picture.
        float u = c.u0 + (static_cast<float>(r.x0) + 0.5f - c.x0) * sx;
        for (int x = r.x0; x < r.x1; ++x, u += sx) {
            uint32_t p = sm.bilinear(u, v);
            if (p != 0) put(d[x], tint.apply(p), c.blend);
        }
    }
}

// A value that varies linearly over the screen, such as a colour channel or a texture coordinate.
struct Plane {
    float dx = 0, dy = 0, c = 0;
    float at(float x, float y) const { return c + dx * x + dy * y; }
};

// Solves for the plane through three corner values; invArea must come from the same corner order,
// so that its sign cancels for either winding. With corners (0,0), (10,0), (0,10) and values 0,
// 255, 0, the area term is 100 and dx is 255 * 10 / 100 = 25.5.
Plane planeOf(const DrawVertex& a, const DrawVertex& b, const DrawVertex& c, float fa, float fb,
              float fc, float invArea) {
    float e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - a.x, e2y = c.y - a.y;
    Plane p;
    p.dx = ((fb - fa) * e2y - (fc - fa) * e1y) * invArea;
    p.dy = ((fc - fa) * e1x - (fb - fa) * e2x) * invArea;
    p.c = fa - p.dx * a.x - p.dy * a.y;
    return p;
}

// Takes channels in 0..255 and rounds them. Negative values are raised to zero before the unsigned
// conversion, and the colours are capped at alpha to keep the result premultiplied.
inline uint32_t packColor(float r, float g, float b, float a) {
    uint32_t ia = static_cast<uint32_t>(std::clamp(a, 0.0f, 255.0f) + 0.5f);
    uint32_t ir = std::min(ia, static_cast<uint32_t>(std::max(r, 0.0f) + 0.5f));
    uint32_t ig = std::min(ia, static_cast<uint32_t>(std::max(g, 0.0f) + 0.5f));
    uint32_t ib = std::min(ia, static_cast<uint32_t>(std::max(b, 0.0f) + 0.5f));
    return (ia << 24) | (ir << 16) | (ig << 8) | ib;
}

// A straight edge from p down to q: where a row crosses it.
struct Edge {
    float x0 = 0, y0 = 0, slope = 0;
    Edge(const DrawVertex& p, const DrawVertex& q) : x0(p.x), y0(p.y) {
        float dy = q.y - p.y;
        // A level edge gets slope 0 to avoid dividing by zero. No row centre falls between its
        // ends, so the triangle loop picks the other short edge there.
        slope = dy > 0 ? (q.x - p.x) / dy : 0;
    }
    float at(float yc) const { return x0 + (yc - y0) * slope; }
};

inline int32_t fixed16(float v) {
    // The limit keeps the result inside int32_t: 32000 * 65536 is 2097152000, just below 2^31.
    return static_cast<int32_t>(std::clamp(v, -32000.0f, 32000.0f) * 65536.0f);
}

// Walks the rows between the top and bottom corners, with the long edge on one side and the two
// short edges in turn on the other. Three inner loops follow: one flat colour, shaded colour in
// fixed point, and textured colour in floats.
void triangle(const DrawCommand& c, const DrawVertex* v, const RasterTarget& t, const IRect& r) {
    // Most triangles of a strip lie outside a given band: leave them before any setup.
    float minY = std::min({v[0].y, v[1].y, v[2].y}), maxY = std::max({v[0].y, v[1].y, v[2].y});
    if (cover(maxY) <= r.y0 || cover(minY) >= r.y1) return;
    float minX = std::min({v[0].x, v[1].x, v[2].x}), maxX = std::max({v[0].x, v[1].x, v[2].x});
    if (cover(maxX) <= r.x0 || cover(minX) >= r.x1) return;

    const DrawVertex* s[3] = {&v[0], &v[1], &v[2]};
    // Sorted by height, then across: an edge shared by two triangles is walked the same way
    // in both, so they meet without gaps or double cover.
    auto before = [](const DrawVertex* a, const DrawVertex* b) {
        return a->y < b->y || (a->y == b->y && a->x < b->x);
    };
    // Three compare-and-swap steps sort three corners: a ends up on top, b in the middle and cc at
    // the bottom.
    if (before(s[1], s[0])) std::swap(s[0], s[1]);
    if (before(s[2], s[1])) std::swap(s[1], s[2]);
    if (before(s[1], s[0])) std::swap(s[0], s[1]);
    const DrawVertex &a = *s[0], &b = *s[1], &cc = *s[2];
    float area = (b.x - a.x) * (cc.y - a.y) - (cc.x - a.x) * (b.y - a.y);
    // A sliver with almost no area would make the reciprocal below huge or infinite.
    if (std::fabs(area) < 1e-4f) return;
    float inv = 1.0f / area;
    bool flat = a.r == b.r && a.r == cc.r && a.g == b.g && a.g == cc.g && a.b == b.b &&
                a.b == cc.b && a.a == b.a && a.a == cc.a;
    const PixelImage* img = c.image.get();
    Plane pr, pg, pb, pa, pu, pv;
    // The textured loop steps the colour planes even when all corners match, so an image needs
    // them too.
    if (!flat || img) {
        pr = planeOf(a, b, cc, a.r, b.r, cc.r, inv);
        pg = planeOf(a, b, cc, a.g, b.g, cc.g, inv);
        pb = planeOf(a, b, cc, a.b, b.b, cc.b, inv);
        pa = planeOf(a, b, cc, a.a, b.a, cc.a, inv);
    }
    if (img) {
        pu = planeOf(a, b, cc, a.u, b.u, cc.u, inv);
        pv = planeOf(a, b, cc, a.v, b.v, cc.v, inv);
    }
    // Texture coordinates are in texels, and samples are limited to the whole image rather than to
    // a part of it.
    Sampler sm = img ? samplerFor(*img, 0, 0, static_cast<float>(img->width),
                                  static_cast<float>(img->height))
                     : Sampler{};
    uint32_t flatColor = packColor(a.r, a.g, a.b, a.a);
    // Shaded colours step by a constant per pixel: 16.16 fixed point, premultiplied.
    const int32_t dr = fixed16(pr.dx), dg = fixed16(pg.dx), db = fixed16(pb.dx),
                  da = fixed16(pa.dx);
    const Edge longEdge(a, cc), upper(a, b), lower(b, cc);
    int y0 = std::max(cover(a.y), r.y0), y1 = std::min(cover(cc.y), r.y1);
    for (int y = y0; y < y1; ++y) {
        float yc = static_cast<float>(y) + 0.5f;
        float xa = longEdge.at(yc);
        // Above b the row crosses the upper short edge, from b down the lower one. Either side may
        // be the left one, hence the min and max that follow.
        float xb = yc < b.y ? upper.at(yc) : lower.at(yc);
        int x0 = std::max(cover(std::min(xa, xb)), r.x0);
        int x1 = std::min(cover(std::max(xa, xb)), r.x1);
        if (x0 >= x1) continue;
        uint32_t* d = rowOf(t, y);
        float xc = static_cast<float>(x0) + 0.5f;
        if (!img && flat) {
            if (c.blend == Blend::Normal && (flatColor >> 24) == 255) {
                std::fill(d + x0, d + x1, flatColor);
            } else {
                for (int x = x0; x < x1; ++x) put(d[x], flatColor, c.blend);
            }
            continue;
        }
        if (!img) {
            // Inside the triangle each channel lies between its corners' values, which are
            // premultiplied; the clamps only catch rounding at the very edges.
            int32_t cr = fixed16(pr.at(xc, yc)), cg = fixed16(pg.at(xc, yc));
            int32_t cb = fixed16(pb.at(xc, yc)), ca = fixed16(pa.at(xc, yc));
            for (int x = x0; x < x1; ++x) {
                uint32_t ia = static_cast<uint32_t>(std::clamp(ca, 0, 255 << 16) >> 16);
                uint32_t ir = std::min(static_cast<uint32_t>(std::max(cr, 0) >> 16), ia);
                uint32_t ig = std::min(static_cast<uint32_t>(std::max(cg, 0) >> 16), ia);
                uint32_t ib = std::min(static_cast<uint32_t>(std::max(cb, 0) >> 16), ia);
                uint32_t col = (ia << 24) | (ir << 16) | (ig << 8) | ib;
                if (c.blend == Blend::Normal) {
                    // With zero alpha the caps have made the whole colour zero, so skipping the
                    // blend changes nothing.
                    if (ia) d[x] = over(d[x], col);
                } else {
                    d[x] = addLight(d[x], col);
                }
                cr += dr;
                cg += dg;
                cb += db;
                ca += da;
            }
            continue;
        }
        float cr = pr.at(xc, yc), cg = pg.at(xc, yc), cb = pb.at(xc, yc), ca = pa.at(xc, yc);
        float cu = pu.at(xc, yc), cv = pv.at(xc, yc);
        for (int x = x0; x < x1; ++x) {
            uint32_t texel = c.smooth ? sm.bilinear(cu, cv) : sm.nearest(cu, cv);
            // The interpolated corner colour acts as a tint on the texel, so full white at the
            // corners leaves the image as it is.
            uint32_t col = Tint(packColor(cr, cg, cb, ca)).apply(texel);
            if (col != 0) put(d[x], col, c.blend);
            cr += pr.dx;
            cg += pg.dx;
            cb += pb.dx;
            ca += pa.dx;
            cu += pu.dx;
            cv += pv.dx;
        }
    }
}

void triangles(const DrawCommand& c, const DrawList& list, const RasterTarget& t, const IRect& r) {
    const DrawVertex* v = list.vertices().data() + c.first;
    // Corners come in groups of three starting at c.first; one or two left over at the end are
    // ignored.
    for (uint32_t i = 0; i + 2 < c.count; i += 3) triangle(c, v + i, t, r);
}

// A trail: each piece between two points is the quad between their corners (the corners lie
// on the bisector at each point, shared with the next piece). Inside, the colour fades from
// the middle line to the edges and along the piece from one point's alpha to the next's.
void strip(const DrawCommand& c, const DrawList& list, const RasterTarget& t, const IRect& r) {
    const StripPoint* p = list.stripPoints().data() + c.first;
    const uint32_t n = c.count;
    auto normalAt = [&](uint32_t i) { return stripNormalAt(p, n, i); };
    struct Corner {
        float x, y;
    };
    const float edgePad = c.style == StripStyle::Solid ? 0.5f : 0.0f;
    auto [n0x, n0y] = normalAt(0);
    // Written as i + 1 < n because n is unsigned and n - 1 would wrap for an empty strip. A single
    // point draws nothing.
    for (uint32_t i = 0; i + 1 < n; ++i) {
        auto [n1x, n1y] = normalAt(i + 1);
        const StripPoint &a = p[i], &b = p[i + 1];
        // A solid strip reaches half a pixel further for its soft edge.
        const float ea = a.halfWidth + edgePad, eb = b.halfWidth + edgePad;
        // The corners go round the quad, so consecutive ones form its sides: the end at b is side
        // 1 here and side 3 of the next piece.
        const Corner q[4] = {{a.x + n0x * ea, a.y + n0y * ea},
                             {b.x + n1x * eb, b.y + n1y * eb},
                             {b.x - n1x * eb, b.y - n1y * eb},
                             {a.x - n0x * ea, a.y - n0y * ea}};
        // Handed on before any of the early exits below, so that a skipped piece still leaves the
        // right normal for the next one.
        n0x = n1x;
        n0y = n1y;
        float minY = std::min({q[0].y, q[1].y, q[2].y, q[3].y});
        float maxY = std::max({q[0].y, q[1].y, q[2].y, q[3].y});
        float minX = std::min({q[0].x, q[1].x, q[2].x, q[3].x});
        float maxX = std::max({q[0].x, q[1].x, q[2].x, q[3].x});
        int y0 = std::max(cover(minY), r.y0), y1 = std::min(cover(maxY), r.y1);
        if (y0 >= y1 || cover(maxX) <= r.x0 || cover(minX) >= r.x1) continue;
        if (a.alpha <= 0 && b.alpha <= 0) continue;
        float dx = b.x - a.x, dy = b.y - a.y;
        float len = std::sqrt(dx * dx + dy * dy);
        // The direction is found by dividing by the length, so coinciding points have none.
        if (len < 1e-4f) continue;
        float ux = dx / len, uy = dy / len, invLen = 1.0f / len;
        // The four edges, each walked from its upper end (the same way the next piece walks
        // the edge they share).
        struct Side {
            float x0, y0, y1, slope;
        } sides[4];
        for (int e = 0; e < 4; ++e) {
            Corner u = q[e], w = q[(e + 1) % 4];
            if (w.y < u.y || (w.y == u.y && w.x < u.x)) std::swap(u, w);
            sides[e] = {u.x, u.y, w.y, w.y > u.y ? (w.x - u.x) / (w.y - u.y) : 0.0f};
        }
        const float hwA = a.halfWidth, dhw = b.halfWidth - a.halfWidth;
        // For a strip, c.radius is a factor on the opacity. The product has to stay within 0..1,
        // because scale() takes a multiplier of at most 256.
        const float alA = a.alpha * c.radius, dal = (b.alpha - a.alpha) * c.radius;
        // Soft: the reciprocal of the half width, taken linearly along the piece (exact for
        // even widths, close enough for a fading tail), spares a division per pixel.
        const float invA = 1.0f / std::max(0.5f, a.halfWidth);
        const float dinv = 1.0f / std::max(0.5f, b.halfWidth) - invA;
        const bool soft = c.style == StripStyle::Soft;
        for (int y = y0; y < y1; ++y) {
            float yc = static_cast<float>(y) + 0.5f;
            float lo = 1e30f, hi = -1e30f;
            for (const Side& sd : sides) {
                // The half-open range counts a corner shared by two sides once and leaves out
                // level sides. If no side matches, lo stays above hi and the row comes out empty.
                if (yc < sd.y0 || yc >= sd.y1) continue;
                float x = sd.x0 + (yc - sd.y0) * sd.slope;
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
            int x0 = std::max(cover(lo), r.x0), x1 = std::min(cover(hi), r.x1);
            if (x0 >= x1) continue;
            uint32_t* d = rowOf(t, y);
            float rx = static_cast<float>(x0) + 0.5f - a.x, ry = yc - a.y;
            // The pixel in the piece's own axes: along is 0 at a and 1 at b, across is the signed
            // distance from the middle line in pixels. For a piece from (0,0) to (10,0), the
            // centre (2.5, 1.5) gives 0.25 and 1.5.
            float along = (rx * ux + ry * uy) * invLen, across = rx * -uy + ry * ux;
            const float stepAlong = ux * invLen, stepAcross = -uy;
            int x = x0;
#if defined(__SSE2__)
            // Four pixels at a time: their coverage, the colour faded by it, blended.
            {
                const __m128i color = _mm_set1_epi32(static_cast<int>(c.color));
                const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
                const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
                const __m128 lane = _mm_set_ps(3, 2, 1, 0);
                const __m128 sAlong = _mm_set1_ps(stepAlong), sAcross = _mm_set1_ps(stepAcross);
                const __m128 four = _mm_set1_ps(4.0f), k256 = _mm_set1_ps(256.0f);
                const __m128 vInvA = _mm_set1_ps(invA), vDinv = _mm_set1_ps(dinv);
                const __m128 vHwA = _mm_set1_ps(hwA + 0.5f), vDhw = _mm_set1_ps(dhw);
                const __m128 vAlA = _mm_set1_ps(alA), vDal = _mm_set1_ps(dal),
                             k16 = _mm_set1_ps(1.6f);
                // Lane 0 is the leftmost pixel, matching the order in memory; each turn then
                // advances all lanes by four steps.
                __m128 al = _mm_add_ps(_mm_set1_ps(along), _mm_mul_ps(lane, sAlong));
                __m128 ac = _mm_add_ps(_mm_set1_ps(across), _mm_mul_ps(lane, sAcross));
                const __m128 al4 = _mm_mul_ps(four, sAlong), ac4 = _mm_mul_ps(four, sAcross);
                for (; x + 4 <= x1; x += 4) {
                    __m128 k = _mm_min_ps(_mm_max_ps(al, zero), one);
                    __m128 dist = _mm_and_ps(ac, absMask);
                    __m128 v;
                    if (soft) {
                        v = _mm_mul_ps(
                            _mm_sub_ps(one,
                                       _mm_mul_ps(dist, _mm_add_ps(vInvA, _mm_mul_ps(vDinv, k)))),
                            k16);
                    } else {
                        v = _mm_sub_ps(_mm_add_ps(vHwA, _mm_mul_ps(vDhw, k)), dist);
                    }
                    v = _mm_min_ps(_mm_max_ps(v, zero), one);
                    v = _mm_mul_ps(_mm_mul_ps(v, _mm_add_ps(vAlA, _mm_mul_ps(vDal, k))), k256);
                    // Truncates like the cast in the scalar loop, so both loops round the coverage
                    // the same way.
                    __m128i src = scale4(color, _mm_cvttps_epi32(v));
                    __m128i dst = load4(d + x);
                    store4(d + x, c.blend == Blend::Normal ? over4(dst, src) : add4(dst, src));
                    al = _mm_add_ps(al, al4);
                    ac = _mm_add_ps(ac, ac4);
                }
                // The vector loop leaves along and across at the first pixel, so they are moved on
                // here to where the scalar loop starts.
                float rest = static_cast<float>(x - x0);
                along += stepAlong * rest;
                across += stepAcross * rest;
            }
#endif
            for (; x < x1; ++x, along += stepAlong, across += stepAcross) {
                float k = std::clamp(along, 0.0f, 1.0f);
                // Soft coverage reaches zero at the half width and is full up to 0.375 of it,
                // because of the factor 1.6 and the clamp. Solid coverage fades over one pixel:
                // with a half width of 3 it is 1 at distance 2.5, 0.5 at 3 and 0 at 3.5.
                float v = soft ? (1.0f - std::fabs(across) * (invA + dinv * k)) * 1.6f
                               : hwA + dhw * k - std::fabs(across) + 0.5f;
                v = std::clamp(v, 0.0f, 1.0f) * (alA + dal * k);
                uint32_t src = scale(c.color, static_cast<uint32_t>(v * 256.0f));
                d[x] = c.blend == Blend::Normal ? over(d[x], src) : addLight(d[x], src);
            }
        }
    }
}

// The stretch of row yc within distance `radius` of the segment a-b; false when none.
bool capsuleRow(float ax, float ay, float bx, float by, float radius, float yc, float& lo,
                float& hi) {
    lo = 1e30f;
    hi = -1e30f;
    auto disc = [&](float cx, float cy) {
        float dy = yc - cy;
        if (std::fabs(dy) > radius) return;
        float h = std::sqrt(radius * radius - dy * dy);
        lo = std::min(lo, cx - h);
        hi = std::max(hi, cx + h);
    };
    disc(ax, ay);
    disc(bx, by);
    float dx = bx - ax, dy = by - ay;
    float len = std::sqrt(dx * dx + dy * dy);
    // When the ends nearly coincide the discs alone describe the shape, and there is no direction
    // to divide out.
    if (len > 1e-4f) {
        float ux = dx / len, uy = dy / len;
        float tl = -1e30f, th = 1e30f;
        // lowBound <= c0 + c1 * (x - ax) <= highBound
        auto limit = [&](float c0, float c1, float lowBound, float highBound) {
            // The condition hardly depends on x here, so it holds for the whole row or for none of
            // it. Crossing tl and th marks the row as empty, and a later limit cannot undo that.
            if (std::fabs(c1) < 1e-6f) {
                if (c0 < lowBound || c0 > highBound) {
                    tl = 1e30f;
                    th = -1e30f;
                }
                return;
            }
            float p = (lowBound - c0) / c1, q = (highBound - c0) / c1;
            // A negative c1 reverses the order of the two bounds.
            if (p > q) std::swap(p, q);
            tl = std::max(tl, p);
            th = std::min(th, q);
        };
        float ry = yc - ay;
        // The first limit keeps x between the segment's two ends, the second within the radius on
        // either side of it.
        limit(ry * uy, ux, 0, len);
        limit(ry * ux, -uy, -radius, radius);
        if (tl <= th) {
            lo = std::min(lo, ax + tl);
            hi = std::max(hi, ax + th);
        }
    }
    return lo <= hi;
}

void capsule(const DrawCommand& c, const RasterTarget& t, const IRect& r) {
    float ax = c.x0, ay = c.y0, bx = c.x1, by = c.y1, rad = c.radius;
    float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    // Pixels closer than inner are fully covered and those beyond outer not at all, so the square
    // root per pixel is needed just in the one-pixel ring between.
    float inner = rad - 0.5f, outer = rad + 0.5f;
    for (int y = r.y0; y < r.y1; ++y) {
        float yc = static_cast<float>(y) + 0.5f;
        float lo, hi;
        if (!capsuleRow(ax, ay, bx, by, outer, yc, lo, hi)) continue;
        int x0 = std::max(cover(lo), r.x0), x1 = std::min(cover(hi), r.x1);
        if (x0 >= x1) continue;
        // Without an inner stretch both limits stay at x1: the first edge loop then covers the
        // whole span and the other loops are empty.
        int i0 = x1, i1 = x1;
        float ilo, ihi;
        if (inner > 0 && capsuleRow(ax, ay, bx, by, inner, yc, ilo, ihi)) {
            i0 = std::clamp(cover(ilo), x0, x1);
            i1 = std::clamp(cover(ihi), i0, x1);
        }
        uint32_t* d = rowOf(t, y);
        auto edge = [&](int x) {
            float px = static_cast<float>(x) + 0.5f - ax, py = yc - ay;
            // The nearest point on the segment, as a fraction of its length. A segment of no
            // length uses a, which draws a disc.
            float k = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
            float ex = px - dx * k, ey = py - dy * k;
            // On the outline itself the distance equals the radius, so coverage is 0.5 and the
            // colour is scaled by 128/256.
            float cov = std::clamp(rad + 0.5f - std::sqrt(ex * ex + ey * ey), 0.0f, 1.0f);
            if (cov > 0) put(d[x], scale(c.color, static_cast<uint32_t>(cov * 256.0f)), c.blend);
        };
        for (int x = x0; x < i0; ++x) edge(x);
        if (c.blend == Blend::Normal && (c.color >> 24) == 255) {
            std::fill(d + i0, d + i1, c.color);
        } else {
            for (int x = i0; x < i1; ++x) put(d[x], c.color, c.blend);
        }
        for (int x = i1; x < x1; ++x) edge(x);
    }
}

}  // namespace

void Rasterizer::run(const DrawList& list, const RasterTarget& target, int y0, int y1) {
    // Limited by both the target and the list, so a mismatch in size or a range of rows reaching
    // outside cannot lead to writes beyond either.
    IRect band{0, std::max(0, y0), std::min(target.width, list.width()),
               std::min({y1, target.height, list.height()})};
    if (band.empty() || !target.pixels) return;
    for (const DrawCommand& c : list.commands()) {
        // The bounds also act as a clip: a drawer paints nothing outside them, even where its
        // shape reaches further.
        IRect r = c.bounds.intersect(band);
        if (r.empty()) continue;
        switch (c.kind) {
            case DrawCommand::Kind::Gradient:
                gradient(c, target, r);
                break;
            case DrawCommand::Kind::Fill:
                fill(c, target, r);
                break;
            case DrawCommand::Kind::Blit:
                blit(c, target, r);
                break;
            case DrawCommand::Kind::Triangles:
                triangles(c, list, target, r);
                break;
            case DrawCommand::Kind::Capsule:
                capsule(c, target, r);
                break;
            case DrawCommand::Kind::Strip:
                strip(c, list, target, r);
                break;
        }
    }
}

}  // namespace pb
