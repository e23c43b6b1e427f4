// The figures of the board and the pop-ups: the tutorial's pointing hand, the gift box, the
// balloon and the marker ring on a pin.
#include <algorithm>
#include <cmath>

#include "looks/LookPaint.h"

namespace looks {

namespace {

// The cuff and the hand's shade are tinted with the caller's colour, while the ribbon and string
// colours are used as they stand. The gift's and the balloon's reds go to orNatural together with
// the caller's colour.
const Color kCuff{0.36f, 0.62f, 1.0f, 1};
const Color kHandShade{0.76f, 0.8f, 0.95f, 1};
const Color kRibbonGold{1.0f, 0.84f, 0.28f, 1};
const Color kRibbonPink{0.98f, 0.32f, 0.5f, 1};
const Color kString{0.9f, 0.9f, 0.94f, 1};
const Color kGiftRed{0.95f, 0.27f, 0.33f, 1};
const Color kBalloonRed{0.96f, 0.3f, 0.36f, 1};

// A box rotated by `angle` radians about its centre (cx, cy).
inline float sdTurnedBox(float px, float py, float cx, float cy, float hx, float hy, float r,
                         float angle) {
    // Turns the point backward instead of the box forward, so that sdBox can work along the box's
    // own axes. With y down, a positive angle turns the box clockwise on screen.
    float c = std::cos(angle), s = std::sin(angle);
    float qx = px - cx, qy = py - cy;
    return sdBox(qx * c + qy * s, -qx * s + qy * c, hx, hy, r);
}
// Seams drawn inside a silhouette along the edge of one of its parts.
inline float seam(float partSd, float unionSd, float width) {
    // The first factor peaks where the part's edge lies. The second is 0 on the silhouette's edge
    // and full from 2 * width inside it, so a seam fades out before it can thicken the outer
    // outline.
    return std::exp(-std::pow(partSd / width, 2.0f)) * smooth(0, -2 * width, unionSd);
}

}  // namespace

// Works in units of s pixels round the picture's centre, with signed distances that are negative
// inside. Each pixel is built from back to front: shadow, outline, cuff, hand.
PixelImage handPicture(int width, int height, Color color) {
    float w = static_cast<float>(width), h = static_cast<float>(height);
    float cx = w * 0.5f, cy = h * 0.5f;
    float s = std::min(w, h) * 0.5f * 0.9f;  // pixels to the unit, with room for the shadow
    if (s <= 0) return PixelImage(width, height);
    float px = 1.0f / s;
    // At least 1.3 pixels wide, so the outline survives in small pictures: with s = 20 it is 0.065
    // units, with s = 100 it is 0.045.
    float line = std::max(1.3f * px, 0.045f);
    Color skin = tint(Color::white(), color), shade = tint(kHandShade, color);

    // A right hand seen from its back: the index finger up, three fingers curled into the
    // fist, the thumb along the left, a cuff below.
    struct Parts {
        // `hand` is the blended union of the index finger, palm, fingers and thumb. The cuff stays
        // out of it, so it can be coloured and outlined separately; the single parts are kept for
        // the seams.
        float index, palm, fingers[3], thumb, cuff, hand;
    };
    // A function of the point, because every pixel needs the shape twice: once for the hand and
    // once, shifted, for its shadow.
    auto parts = [](float ux, float uy) {
        Parts p;
        p.index = sdSegment(ux, uy, -0.2f, -0.7f, -0.2f, 0.1f) - 0.17f;
        p.palm = sdBox(ux - 0.12f, uy - 0.4f, 0.4f, 0.34f, 0.22f);
        const float fx[3] = {0.06f, 0.29f, 0.5f}, fr[3] = {0.13f, 0.125f, 0.11f};
        for (int i = 0; i < 3; ++i)
            p.fingers[i] =
                sdSegment(ux, uy, fx[i], 0.13f + 0.03f * static_cast<float>(i), fx[i], 0.3f) -
                fr[i];
        p.thumb = sdSegment(ux, uy, -0.46f, 0.22f, -0.16f, 0.5f) - 0.135f;
        p.cuff = sdBox(ux - 0.12f, uy - 0.84f, 0.36f, 0.1f, 0.05f);
        // The blend widths set how softly the parts melt together: 0.08 where the index finger
        // meets the palm, only 0.04 for the curled fingers so that they stay apart.
        float hand = smin(p.index, p.palm, 0.08f);
        for (float f : p.fingers) hand = smin(hand, f, 0.04f);
        p.hand = smin(hand, p.thumb, 0.05f);
        return p;
    };

    return paintEach(width, height, [&](float x, float y) {
        // Shifted so the fingertip is at the middle, near the top.
        float ux = (x - cx) / s - 0.2f, uy = (y - cy) / s + 0.07f;
        // In the picture's middle column ux is -0.2, the index finger's own x. The fingertip, at
        // uy = -0.7 - 0.17 = -0.87, lands 0.94 * s above the centre.
        Parts p = parts(ux, uy);
        float all = std::min(p.hand, p.cuff);
        // A soft shadow a little down and right.
        Parts q = parts(ux - 0.05f, uy - 0.07f);
        float shadowSd = std::min(q.hand, q.cuff);
        P out = ink(Color::black(), 0.2f * smooth(0.06f, -0.06f, shadowSd));
        // The whole silhouette grown by `line`; the fills that follow cover all but its border.
        out = over(out, ink(kOutline, 0.7f * cover((all - line) * s)));

        // The cuff is shrunk by `line`, so more of the dark outline below shows round it than
        // round the hand.
        float cuffCover = cover((p.cuff + line) * s);
        if (cuffCover > 0) {
            Color band = mixc(lighten(tint(kCuff, color), 0.25f), mulc(tint(kCuff, color), 0.8f),
                              smooth(0.76f, 0.94f, uy));
            out = over(out, ink(band, cuffCover));
            // The cuff's fill has just covered the hand's outline where the two meet, so it is
            // drawn again here, limited to the cuff.
            out = over(out, ink(kOutline, 0.7f * cuffCover * cover((p.hand - line) * s)));
        }
        float handCover = cover(p.hand * s);
        if (handCover > 0) {
            Color body = mixc(skin, shade, smooth(-0.3f, 1.2f, 0.45f * ux + uy));
            // Rounded: darker along the lower right of the edge, a gloss up the finger.
            body = mixc(body, shade,
                        0.6f * smooth(-0.14f, 0.0f, p.hand) * smooth(-0.2f, 0.6f, ux + uy * 0.3f));
            // A narrow streak just left of the finger's middle, at full strength from uy = -0.55
            // to -0.4 and faded out by -0.8 and 0.
            float gloss = std::exp(-std::pow((ux + 0.26f) / 0.045f, 2.0f)) *
                          smooth(0.0f, -0.4f, uy) * smooth(-0.8f, -0.55f, uy);
            body = lighten(body, 0.7f * gloss);
            // The nail of the index finger, and the seams of the curled fingers and the thumb.
            float nail = sdBox(ux + 0.2f, uy + 0.72f, 0.08f, 0.085f, 0.06f);
            body = mixc(body, lighten(shade, 0.45f), cover(nail * s) * 0.7f);
            float seams = seam(p.thumb, p.hand, line * 0.5f);
            // The strongest seam wins instead of a sum, so places where seams meet do not turn
            // darker than the rest.
            for (float f : p.fingers) seams = std::max(seams, seam(f, p.hand, line * 0.5f));
            body = mixc(body, mixc(shade, kOutline, 0.5f), seams * 0.6f);
            out = over(out, ink(body, handCover));
        }
        return out;
    });
}

// Paints the gift in one of two layouts. With fillsFace the box takes the whole picture, as the
// front of a block; without it the gift stands in a centred square with its bow above the lid. All
// lengths below are in pixels.
PixelImage giftPicture(int width, int height, Color color, bool fillsFace) {
    float w = static_cast<float>(width), h = static_cast<float>(height);
    // The frame the box is laid out in: the whole picture for a box's front, else a square.
    float fw = fillsFace ? w : std::min(w, h), fh = fillsFace ? h : std::min(w, h);
    // Centres the frame: a 200 by 100 picture without fillsFace gets a 100 by 100 frame at fx =
    // 50, fy = 0.
    float fx = (w - fw) * 0.5f, fy = (h - fh) * 0.5f;
    float small = std::min(fw, fh);
    if (small <= 0) return PixelImage(width, height);
    float line = std::max(1.0f, small * 0.016f);
    color = orNatural(color, kGiftRed);
    // A golden ribbon would be lost on a yellow box, so such a box gets the pink one. Tested after
    // orNatural, so on the colour really painted: (1, 0.8, 0.3) counts as yellowish, kGiftRed does
    // not.
    bool yellowish = color.r > 0.75f && color.g > 0.6f && color.b < 0.55f;
    Color ribbon = yellowish ? kRibbonPink : kRibbonGold;

    // Heights and widths in pixels of the frame.
    float bodyTop = fy + fh * (fillsFace ? 0.2f : 0.47f),
          bodyBottom = fy + fh * (fillsFace ? 1.0f : 0.95f);
    // The lid must end below the body's top in both layouts (0.26 against 0.2, 0.52 against 0.47),
    // or a gap would open between them.
    float lidTop = fy + fh * (fillsFace ? 0.0f : 0.33f),
          lidBottom = fy + fh * (fillsFace ? 0.26f : 0.52f);
    // The lid is wider than the body, so its rim overhangs on both sides.
    float bodyHalf = fw * (fillsFace ? 0.46f : 0.39f), lidHalf = fw * (fillsFace ? 0.5f : 0.44f);
    float cx = fx + fw * 0.5f;
    float band = fw * 0.1f;
    // With fillsFace the lid starts at the picture's top and leaves no room above, so the bow sits
    // on the front instead.
    float bowY = fillsFace ? fy + fh * 0.16f : lidTop - small * 0.02f;
    float bow = small * (fillsFace ? 0.17f : 0.23f);  // a loop's length

    return paintEach(width, height, [&](float x, float y) {
        float dx = x - cx;
        float body = sdBox(dx, y - (bodyTop + bodyBottom) * 0.5f, bodyHalf,
                           (bodyBottom - bodyTop) * 0.5f, small * 0.05f);
        float lid = sdBox(dx, y - (lidTop + lidBottom) * 0.5f, lidHalf, (lidBottom - lidTop) * 0.5f,
                          small * 0.05f);
        // The bow: two loops tilted up and out, two tails, a knot.
        float loopL =
            sdEllipse(dx, y, -bow * 0.62f, bowY - bow * 0.28f, bow * 0.66f, bow * 0.4f, -0.45f);
        float loopR =
            sdEllipse(dx, y, bow * 0.62f, bowY - bow * 0.28f, bow * 0.66f, bow * 0.4f, 0.45f);
        // The holes are smaller ellipses at the loops' tilt. They are left out of bowAll, because
        // they are painted as the darker inside of the ribbon and not cut through to the
        // background.
        float holeL =
            sdEllipse(dx, y, -bow * 0.66f, bowY - bow * 0.3f, bow * 0.34f, bow * 0.15f, -0.45f);
        float holeR =
            sdEllipse(dx, y, bow * 0.66f, bowY - bow * 0.3f, bow * 0.34f, bow * 0.15f, 0.45f);
        float tails = std::min(sdTurnedBox(dx, y, -bow * 0.36f, bowY + bow * 0.42f, bow * 0.13f,
                                           bow * 0.42f, bow * 0.05f, -0.5f),
                               sdTurnedBox(dx, y, bow * 0.36f, bowY + bow * 0.42f, bow * 0.13f,
                                           bow * 0.42f, bow * 0.05f, 0.5f));
        float knot = sdBox(dx, y - bowY, bow * 0.24f, bow * 0.22f, bow * 0.1f);
        float bowAll = std::min(std::min(loopL, loopR), std::min(tails, knot));
        float all = std::min(std::min(body, lid), bowAll);

        // The second factor keeps only the part from one pixel above the foot downward, so the
        // shadow lies under the box and not round it.
        P out = ink(Color::black(), 0.18f * cover(std::min(body, lid) - small * 0.03f) *
                                        cover(-(y - bodyBottom + 1)));
        out = over(out, ink(kOutline, 0.8f * cover(all - line)));
        float t = (y - fy) / fh;
        // The box, darker toward its foot and under the lid's rim.
        if (body < 0.5f) {
            Color c = mixc(color, mulc(color, 0.72f), smooth(0.45f, 1.0f, t));
            // This shades everything above a line a little below the lid. The lid is painted later
            // and hides the upper part, so only a strip under its rim remains.
            c = mixc(c, mulc(color, 0.55f), cover(y - lidBottom - small * 0.06f) * 0.6f);
            c = mixc(c, lighten(color, 0.18f), smooth(fw * 0.1f, 0.0f, dx + bodyHalf) * 0.5f);
            // The half pixel beyond the band lets its soft edge blend into the box instead of
            // ending hard.
            if (std::fabs(dx) < band + 0.5f) {
                Color r = mixc(ribbon, mulc(ribbon, 0.78f), smooth(0.5f, 1.0f, t));
                r = lighten(
                    r, 0.35f * std::exp(-std::pow((dx + band * 0.35f) / (band * 0.25f), 2.0f)));
                c = mixc(c, r, cover(std::fabs(dx) - band));
            }
            out = over(out, ink(c, cover(body)));
        }
        if (lid < 0.5f) {
            Color c = mixc(lighten(color, 0.22f), color, smooth(lidTop, lidBottom, y));
            if (std::fabs(dx) < band * 1.05f + 0.5f) {
                Color r = lighten(ribbon, 0.15f * smooth(lidBottom, lidTop, y));
                c = mixc(c, r, cover(std::fabs(dx) - band * 1.05f));
            }
            c = mixc(c, lighten(color, 0.45f),
                     std::exp(-std::pow((y - lidTop - line * 2.6f) / line, 2.0f)) * 0.6f);
            out = over(out, ink(c, cover(lid)));
        }
        // Reaches `line` beyond the bow because its outline is drawn again here: the box and the
        // lid have painted over the first one.
        if (bowAll < line) {
            out = over(out, ink(kOutline, 0.8f * cover(bowAll - line)));
            Color c = mixc(lighten(ribbon, 0.2f), mulc(ribbon, 0.85f),
                           smooth(bowY - bow * 0.6f, bowY + bow * 0.6f, y));
            float inHole = std::max(cover(holeL), cover(holeR));
            // Limited to the loops, so a hole's soft edge cannot darken the tails.
            c = mixc(c, mulc(ribbon, 0.6f), inHole * cover(std::min(loopL, loopR)));
            Color k = mixc(lighten(ribbon, 0.3f), ribbon,
                           smooth(bowY - bow * 0.2f, bowY + bow * 0.2f, y));
            // Loops and tails go first, then the knot's outline and the knot, so that the knot
            // seems to hold them together.
            out = over(out, ink(c, cover(std::min(std::min(loopL, loopR), tails))));
            out = over(out, ink(kOutline, 0.8f * cover(knot - line)));
            out = over(out, ink(k, cover(knot)));
        }
        return out;
    });
}

// Paints the balloon in units of s pixels, the smaller half of the picture, so in an oblong
// picture it stays undistorted and centred. From back to front: string, outline, knot, body.
PixelImage balloonPicture(int width, int height, Color color) {
    float w = static_cast<float>(width), h = static_cast<float>(height);
    float cx = w * 0.5f, cy = h * 0.5f;
    float s = std::min(w, h) * 0.5f;
    if (s <= 0) return PixelImage(width, height);
    float px = 1.0f / s;
    float line = std::max(1.0f * px, 0.03f);
    color = orNatural(color, kBalloonRed);
    // The body spans uy from -0.87 to 0.33. The knot begins at 0.31, so the two overlap and share
    // one outline.
    const float by = -0.27f, rx = 0.53f, ry = 0.6f;  // the body's centre and radii

    auto bodySd = [&](float ux, float uy) {
        // Narrower toward the knot, like a real balloon.
        float yn = (uy - by) / ry;
        // Full width down to yn = -0.3, then narrowing to 0.8 of it at the lowest point.
        float k = 1 - 0.2f * smooth(-0.3f, 1.0f, yn);
        float ex = ux / (rx * k), ey = yn;
        // The scaled length minus 1 has no unit; multiplying by the half-width turns it back into
        // a distance. It is exact on the level of the centre and an approximation elsewhere, close
        // enough for a soft edge and a thin outline.
        return (std::sqrt(ex * ex + ey * ey) - 1) * rx * k;
    };
    // Built once, outside the pixel loop; a pixel only asks for its distance to it.
    const Polyline string(12, [](float t) {
        return Vec2{0.05f * std::sin(t * 2.4f * kPi), 0.36f + t * 0.52f};
    });

    return paintEach(width, height, [&](float x, float y) {
        float ux = (x - cx) / s, uy = (y - cy) / s;
        float body = bodySd(ux, uy);
        // The half-width grows slightly with uy, so the knot flares downward.
        float knot = sdBox(ux, uy - 0.36f, 0.07f - 0.06f * (0.36f - uy), 0.05f, 0.02f);
        // The string starts at 0.36, so pixels above 0.3 skip the search along it and take a
        // distance too large to paint anything.
        float cord = uy > 0.3f ? string.distance(ux, uy, 0.1f) - std::max(0.6f * px, 0.012f) : 1e9f;
        P out = ink(kOutline, 0.55f * cover((cord - line) * s));
        out = over(out, ink(kString, cover(cord * s)));
        out = over(out, ink(mulc(color, 0.5f), cover((std::min(body, knot) - line) * s)));
        out = over(out, ink(mulc(color, 0.8f), cover(knot * s)));
        float c = cover(body * s);
        if (c > 0) {
            float nx = ux / rx, ny = (uy - by) / ry;
            // The clamps hold the height at 0 where the soft edge passes the ellipse, so the root
            // never gets a negative number.
            float nz = std::sqrt(std::max(0.0f, 1 - std::min(nx * nx + ny * ny, 1.0f)));
            V3 n = norm3({nx, -ny, nz * 0.8f});
            float diffuse = std::max(0.0f, dot3(n, kLight));
            Color b = mulc(color, 0.5f + 0.62f * diffuse);
            b = mixc(b, lighten(color, 0.1f),
                     0.25f * smooth(0.2f, 1.0f, ny) * smooth(0.3f, 1.0f, nx * nx + ny * ny));
            float spec = std::pow(std::max(0.0f, dot3(n, kHalf)), 30.0f) * 0.5f;
            // The bright window of a shiny balloon, up on the left.
            float gx = (ux + 0.24f) / 0.09f, gy = (uy + 0.58f) / 0.17f;
            float gc = std::cos(0.5f), gs = std::sin(0.5f);
            float rgx = gx * gc + gy * gs * 0.53f, rgy = -gx * gs * 1.9f + gy * gc;
            float window = smooth(1.0f, 0.7f, std::sqrt(rgx * rgx + rgy * rgy));
            float dot = smooth(
                0.05f, 0.03f, std::sqrt((ux + 0.08f) * (ux + 0.08f) + (uy + 0.74f) * (uy + 0.74f)));
            b = addc(b, spec);
            // Mixed in after the lighting, so the window stays bright whatever the balloon's
            // colour; the larger of window and dot counts, not their sum.
            b = mixc(b, Color::white(), std::max(window * 0.85f, dot * 0.8f));
            out = over(out, ink(b, c));
        }
        return out;
    });
}

// The radius is separate from the size because the glow spreads past the ring into the margin.
// disc passes half the size divided by 1.35, so a picture of 135 pixels has r = 50.
PixelImage targetPicture(int size, float radius, Color color, float emission) {
    float half = static_cast<float>(size) * 0.5f;
    float r = radius;
    if (r <= 0) return PixelImage(size, size);
    float px = 1.0f / r;
    Color bright = lighten(color, 0.2f + emission * 0.2f);
    return paintEach(size, size, [&](float x, float y) {
        float dx = (x - half) / r, dy = (y - half) / r;
        float dist = std::sqrt(dx * dx + dy * dy);
        // A soft coloured glow round the ring, a faint wash inside, the ring itself.
        P out = ink(color, 0.5f * std::exp(-std::pow((dist - 0.9f) / 0.17f, 2.0f)));
        out = over(out, ink(color, 0.16f * smooth(0.74f, 0.68f, dist)));
        // This is half the ring's width, at least 1.5 pixels. At r = 50 it is 0.11 and the ring
        // runs from 0.75 to 0.97; at r = 10 it is 0.15.
        float ringWidth = std::max(0.11f, 1.5f * px);
        float ring = cover((std::fabs(dist - 0.86f) - ringWidth) * r);
        out = over(out, ink(mulc(color, 0.7f), ring));
        // Narrower than the ring by at least a pixel on either side, which leaves the darker
        // colour beneath as its border.
        float core = cover((std::fabs(dist - 0.86f) - ringWidth + std::max(0.035f, px)) * r);
        Color body = mixc(bright, color, smooth(-0.8f, 0.8f, dy));
        out = over(out, ink(body, core));
        float shine = std::exp(-std::pow((dist - 0.86f) / std::max(0.025f, 0.6f * px), 2.0f)) *
                      smooth(0.3f, -0.8f, dx + dy);
        out = over(out, ink(Color::white(), 0.7f * shine));
        // Four notches pointing in, and a thin inner ring.
        float ax = std::fabs(dx), ay = std::fabs(dy);
        // The absolute values fold the picture into one quarter, so two segments, one on each
        // axis, draw all four notches.
        float tick =
            std::min(sdSegment(ax, ay, 0.44f, 0, 0.62f, 0), sdSegment(ax, ay, 0, 0.44f, 0, 0.62f));
        out =
            over(out, ink(lighten(color, 0.55f), cover((tick - std::max(0.045f, 0.8f * px)) * r)));
        // The thin ring lies at 0.44, exactly where the notches end, and so joins their tips.
        float inner = cover((std::fabs(dist - 0.44f) - std::max(0.022f, 0.6f * px)) * r);
        return over(out, ink(lighten(color, 0.55f), inner * 0.75f));
    });
}

}  // namespace looks
