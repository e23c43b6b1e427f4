// The pictures of the rewards on offer, and the ball pictures by level. They keep their own
// colours (gold coins, coloured balls) and take the given colour as a tint, so a grey colour
// greys a picture out; the ball picture is the given colour itself.
#include <algorithm>
#include <cmath>

#include "looks/LookPaint.h"

namespace looks {

namespace {

const Color kRed{1.0f, 0.36f, 0.36f, 1};
const Color kBlue{0.3f, 0.56f, 1.0f, 1};
const Color kYellow{1.0f, 0.84f, 0.25f, 1};
const Color kPurple{0.7f, 0.4f, 1.0f, 1};
const Color kOrange{1.0f, 0.58f, 0.2f, 1};
const Color kNote{0.36f, 0.78f, 0.42f, 1};
const Color kCyan{0.3f, 0.85f, 1.0f, 1};

// Multiplies channel by channel and leaves the alpha alone, so the tint's own alpha has no effect.
// White (1, 1, 1) keeps a picture's colours as they are, and 0.5 grey halves them.
inline P tinted(P p, Color by) {
    return {p.r * by.r, p.g * by.g, p.b * by.b, p.a};
}

// A gold coin seen face on: a darker rim, a lit face with an inner ring and a raised bar.
P coinPaint(P out, float ux, float uy, float cx, float cy, float rad, float s, float line) {
    // dx and dy are in coin radii, so the edge lies at dist 1 whatever the size. Multiplying by r
    // turns a distance back into pixels before it goes to `cover`, which keeps the softened edge
    // equally wide on small and large coins.
    float dx = (ux - cx) / rad, dy = (uy - cy) / rad;
    float dist = std::sqrt(dx * dx + dy * dy);
    float r = rad * s;
    // The outline is a disc `line` pixels larger than the coin, painted first so that the body
    // hides all but its rim. It has to come before the early return below, since the pixels it
    // shows on lie outside the coin.
    out = over(out, ink(kOutline, 0.85f * cover((dist - 1) * r - line)));
    float c = cover((dist - 1) * r);
    if (c <= 0) return out;
    Color rim = mixc(mulc(kGold, 0.66f), mulc(kGold, 0.9f), smooth(0.8f, -0.8f, dy));
    Color face = lighten(kGold, 0.32f * smooth(0.7f, -0.9f, dx * 0.6f + dy));
    Color body = mixc(rim, face, cover((dist - 0.8f) * r));
    // A soft dark ring at 0.66 of the radius. Its strength is 0.8 on the ring and falls to 0.8/e,
    // about 0.29, when dist is 0.035 to either side.
    body =
        mixc(body, mulc(kGold, 0.72f), std::exp(-std::pow((dist - 0.66f) / 0.035f, 2.0f)) * 0.8f);
    // The raised bar is measured in pixels already, so these distances go to `cover` without
    // scaling. Its shadow is the same bar moved right and down, blended in first so that the bar
    // covers most of it.
    float mark = sdBox(dx * r, dy * r, 0.12f * r, 0.36f * r, 0.1f * r);
    float shadow = sdBox(dx * r - 0.05f * r, dy * r - 0.06f * r, 0.12f * r, 0.36f * r, 0.1f * r);
    body = mixc(body, mulc(kGold, 0.62f), cover(shadow) * 0.8f);
    body = mixc(body, lighten(kGold, 0.55f), cover(mark));
    // A diagonal streak of light where dx + dy is about -0.9, at the upper left, cut off at 0.8 of
    // the radius so that it stays on the face and off the rim.
    float shine =
        std::exp(-std::pow((dx + dy + 0.9f) / 0.14f, 2.0f)) * cover((dist - 0.8f) * r) * 0.5f;
    return over(out, ink(lighten(body, shine), c));
}

// A stack of `count` gold coins seen from a little above, the lowest resting at `baseY`.
P coinStackPaint(P out, float ux, float uy, float cx, float baseY, int count, float rx, float s,
                 float line) {
    // The view from above squashes the round face to 0.38 of its width, and a coin is 0.3 of its
    // radius thick. Five coins of rx 0.4 are 0.12 thick each, so the top face is centred 0.6 above
    // `baseY`.
    float ry = rx * 0.38f, t = rx * 0.3f;
    // Skips the pixels that no coin can touch, to save the loop below. The margin has to stay
    // wider than the outline, which is line / s in units, or the outline would be cut off
    // straight.
    float margin = 0.1f + line / s;
    if (std::fabs(ux - cx) > rx + margin || uy > baseY + ry + margin ||
        uy < baseY - t * static_cast<float>(count) - ry - margin)
        return out;
    // Painted from the lowest coin up, so that each coin covers the top of the one beneath it.
    for (int k = 0; k < count; ++k) {
        // `top` is the centre of this coin's upper face. For k = 0 it is baseY - t, which puts the
        // bottom of the lowest coin at `baseY`.
        float top = baseY - t * static_cast<float>(k + 1);
        // The visible side is a box as high as the coin joined with the ellipse of its bottom
        // edge. The upper ellipse is kept apart as `face`, because it is lit differently and
        // painted over the side.
        float side = std::min(sdBox(ux - cx, uy - (top + t * 0.5f), rx, t * 0.5f, 0),
                              sdEllipse(ux, uy, cx, top + t, rx, ry));
        float face = sdEllipse(ux, uy, cx, top, rx, ry);
        out = over(out, ink(kOutline, 0.85f * cover(std::min(side, face) * s - line)));
        float across = (ux - cx) / rx;
        Color edge = mixc(mulc(kGold, 0.95f), mulc(kGold, 0.6f), smooth(-0.9f, 1.0f, across));
        // Ridges on the coin's edge: the factor swings between 0.8 and 1, repeating every 2 pi /
        // 22, about 0.29 of the radius, which gives some seven ridges across the coin.
        edge = mulc(edge, 0.9f + 0.1f * std::cos(across * 22));
        out = over(out, ink(edge, cover(side * s)));
        Color lit = lighten(kGold, 0.25f * smooth(0.6f, -0.8f, across));
        // The ring on the face is kept at least about 0.8 pixels wide, or it would break up on
        // small pictures. At s = 32 the width is 0.8 / 32 = 0.025; from s = 40 on, the fixed 0.02
        // takes over.
        float ring = std::exp(-std::pow(
            sdEllipse(ux, uy, cx, top, rx * 0.7f, ry * 0.7f) / std::max(0.02f, 0.8f / s), 2.0f));
        lit = mixc(lit, mulc(kGold, 0.75f), ring * 0.7f);
        out = over(out, ink(lit, cover(face * s)));
    }
    return out;
}

// A four-pointed sparkle of size `size` at (cx, cy).
inline P sparkle(P out, float ux, float uy, float cx, float cy, float size) {
    // Taking absolute values folds the four quarters into one, so a single formula serves all four
    // points. `size` is the length of one arm.
    float qx = std::fabs(ux - cx) / size, qy = std::fabs(uy - cy) / size;
    // The larger of an upright and a level arm. The upright one reaches to qx = 0.2 at the centre,
    // narrows to about 0.08 at qy = 0.7 and fades out by qy = 1; the other is the same with the
    // axes swapped.
    float star =
        std::max(smooth(0.16f, 0.0f, qx * 0.9f + qy * 0.16f - 0.02f) * smooth(1.0f, 0.7f, qy),
                 smooth(0.16f, 0.0f, qy * 0.9f + qx * 0.16f - 0.02f) * smooth(1.0f, 0.7f, qx));
    return over(out, ink(Color::white(), star));
}

// A round badge with a white sign, as on the shop's ball icon.
template <typename Sign>
P badge(P out, float ux, float uy, float cx, float cy, float rad, Color color, float s,
        Sign&& signSd) {
    // `signSd` gets the point relative to the badge's centre, in picture units, and returns a
    // distance that is negative inside the sign. It is not scaled by `rad`, so a sign has to be
    // laid out for the radius its badge is given.
    float d = sdCircle(ux, uy, cx, cy, rad);
    out = over(out, ink(Color::black(), 0.2f * cover((d - 0.04f) * s - 1)));
    out = over(out, ink(kOutline, cover((d - 0.06f) * s)));
    Color body = mixc(lighten(color, 0.2f), mulc(color, 0.85f), smooth(cy - rad, cy + rad, uy));
    out = over(out, ink(body, cover(d * s)));
    return over(out, ink(Color::white(), cover(signSd(ux - cx, uy - cy) * s)));
}

// A banded rainbow ball: six bands across it, tilted, each shaded like a ball.
P rainbowBallPaint(P out, float ux, float uy, float cx, float cy, float rad, float s) {
    float bx = (ux - cx) / rad, by = (uy - cy) / rad;
    float d = std::sqrt(bx * bx + by * by);
    float c = cover((d - 1) * rad * s);
    if (c <= 0) return out;
    // Projects the point on a direction of nearly unit length, (0.5, 0.87), which tilts the bands.
    // The centre gives (0 + 1) * 3 = 3, the start of band 3.
    float along = (bx * 0.5f + by * 0.87f + 1.0f) * 3.0f;  // 0 to 6 across the ball
    float band = std::floor(along), within = along - band;
    // The width of the blend between bands, measured in bands. One band is rad * s / 3 pixels, so
    // 1.5 / (rad * s) comes to half a pixel; the cap at 0.5 holds the blend to half a band on tiny
    // balls.
    float edge = std::min(0.5f, 1.5f / (rad * s));
    // `fmod` brings the neighbour of band 5, which is 6, back to the first hue. The factor 0.83
    // ends the hues at 5/6 * 0.83, about 0.69, so the last band stays clear of the red that the
    // first one has.
    auto bandColour = [](float i) { return hsv(std::fmod(i, 6.0f) / 6.0f * 0.83f, 0.7f, 1.0f); };
    // Blends to the next band's colour in the last part of this band and reaches it fully at
    // within = 1, where the next band starts with that same colour, so there is no step between
    // them.
    Color albedo = mixc(bandColour(band), bandColour(band + 1), smooth(1 - edge, 1, within));
    return over(out, ink(ballSurface(bx, by, BallLook::Plain, albedo, 0, 0), c));
}

}  // namespace

// Paints the picture called `name` into `out` and returns true; for a name it doesn't know it
// returns false and leaves `out` untouched. Names are compared exactly. Apart from the ball
// picture, the branches lay their shapes out in units with (0, 0) at the centre and y down, paint
// from back to front, and tint the finished pixel last, so outlines and shadows take the tint too.
bool offerSprite(int width, int height, std::string_view name, Color color, PixelImage& out) {
    float w = static_cast<float>(width), h = static_cast<float>(height);
    float hx = w * 0.5f, hy = h * 0.5f;
    // Half the shorter side, so the square from -1 to 1 fits whatever the shape of the picture. At
    // 128 by 64, s is 32 and x runs from -2 to 2 while y runs from -1 to 1.
    float s = std::min(w, h) * 0.5f;  // pixels to the unit
    // The outline is 4% of the unit but at least one pixel: 2.56 pixels at s = 64, and 1 instead
    // of 0.8 at s = 20.
    float line = std::max(1.0f, s * 0.04f);
    // The lower bound on the divisor keeps a picture of zero size from dividing by zero.
    auto unit = [&](float x, float y) {
        return Vec2{(x - hx) / std::max(s, 1e-3f), (y - hy) / std::max(s, 1e-3f)};
    };

    // The ball fills the shorter side edge to edge, which leaves no room for an outline or a
    // shadow. The colour goes in as the ball's surface colour and is not multiplied over the
    // result, so highlights are shaded from it.
    if (name == "ball_picture") {
        float r = s;
        out = paintEach(width, height, [&](float x, float y) {
            float dx = (x - hx) / r, dy = (y - hy) / r;
            float dist = std::sqrt(dx * dx + dy * dy);
            float c = cover((dist - 1) * r);
            if (c <= 0) return P{};
            return ink(ballSurface(dx, dy, BallLook::Plain, color, 0, 0), c);
        });
        return true;
    }
    if (name == "offer_money") {
        // A banknote behind two stacks of gold coins.
        out = paintEach(width, height, [&](float x, float y) {
            Vec2 u = unit(x, y);
            float ux = u.x, uy = u.y;
            // Turns the point into the note's own frame, so that the note can be drawn as an
            // upright box. The angle is about 16 degrees and lifts the note's right end; the
            // picture's point (0.2, -0.28) becomes the note's centre (0, 0).
            const float turn = -0.28f, c = std::cos(turn), sn = std::sin(turn);
            float nx = (ux - 0.2f) * c + (uy + 0.28f) * sn,
                  ny = -(ux - 0.2f) * sn + (uy + 0.28f) * c;
            float note = sdBox(nx, ny, 0.66f, 0.36f, 0.06f);
            P p = ink(Color::black(), 0.18f * cover((note - 0.02f) * s - 2));
            p = over(p, ink(kOutline, 0.85f * cover(note * s - line)));
            // The paper's details are worked out only on or close to the note. The 0.02 beyond its
            // edge leaves room for the softened border.
            if (note < 0.02f) {
                Color paper =
                    mixc(lighten(kNote, 0.2f), mulc(kNote, 0.85f), smooth(-0.4f, 0.4f, ny));
                float frame = std::exp(-std::pow(
                    (sdBox(nx, ny, 0.56f, 0.26f, 0.04f)) / std::max(0.015f, 0.7f / s), 2.0f));
                paper = mixc(paper, lighten(kNote, 0.55f), frame * 0.8f);
                float seal = sdCircle(nx, ny, 0, 0, 0.17f);
                paper = mixc(paper, lighten(kNote, 0.5f), cover(seal * s) * 0.8f);
                // `seal` is -0.06 at radius 0.11, so the absolute value makes a ring there, 0.025
                // to either side: from 0.085 to 0.135 of the unit, inside the disc of 0.17.
                paper =
                    mixc(paper, mulc(kNote, 0.7f), cover((std::fabs(seal + 0.06f) - 0.025f) * s));
                p = over(p, ink(paper, cover(note * s)));
            }
            // The stacks' soft shadow on the ground, painted after the note so that it darkens it
            // too, and before the coins that stand on it.
            p = over(p, ink(Color::black(),
                            0.18f * smooth(0.1f, -0.1f,
                                           sdEllipse(ux, uy, -0.02f, 0.74f, 0.76f, 0.11f))));
            // The right stack goes first. The two overlap between x = 0.02 and 0.1, and the left
            // one, which stands lower in the picture, has to come out in front.
            p = coinStackPaint(p, ux, uy, 0.38f, 0.7f, 3, 0.36f, s, line);
            p = coinStackPaint(p, ux, uy, -0.3f, 0.76f, 5, 0.4f, s, line);
            p = sparkle(p, ux, uy, -0.62f, -0.52f, 0.2f);
            return tinted(p, color);
        });
        return true;
    }
    if (name == "offer_extraBalls") {
        // A heap of balls of many colours and a green "+".
        struct B {
            float x, y, r;
            Color c;
        };
        // The order is the depth, from back to front. Each ball's shadow and outline go on just
        // before the ball itself, so they fall on the balls listed earlier.
        const B balls[] = {{-0.46f, -0.08f, 0.3f, kBlue},
                           {0.42f, -0.12f, 0.3f, kGreen},
                           {-0.02f, -0.4f, 0.31f, kYellow},
                           {-0.26f, 0.4f, 0.34f, kRed},
                           {0.34f, 0.4f, 0.33f, kPurple}};
        out = paintEach(width, height, [&](float x, float y) {
            Vec2 u = unit(x, y);
            P p;
            for (const B& b : balls) {
                p = over(p, ballShadow(u.x, u.y, b.x, b.y, b.r, s));
                p = over(p, ink(kOutline,
                                0.7f * cover(sdCircle(u.x, u.y, b.x, b.y, b.r) * s - line * 0.8f)));
                p = over(p, ballPaint(u.x, u.y, b.x, b.y, b.r, b.c, s));
            }
            // The "+" is two crossed bars; the smaller of their distances joins them into one
            // shape. With its outline the badge reaches 0.36 from its centre, to x = 0.94 and y =
            // -0.96, just inside the unit square.
            p = badge(p, u.x, u.y, 0.58f, -0.6f, 0.3f, kGreen, s, [](float qx, float qy) {
                return std::min(sdBox(qx, qy, 0.18f, 0.055f, 0.03f),
                                sdBox(qx, qy, 0.055f, 0.18f, 0.03f));
            });
            return tinted(p, color);
        });
        return true;
    }
    if (name == "offer_ballClonerRope") {
        // A ball hits the cloner rope and flies off as two.
        auto rope = [](float t) {
            // x goes evenly from -0.8 to 0.8 while y rises from 0.64 to 0.28 with a sag of 0.1 in
            // the middle. The hit at t = 0.4 is therefore near (-0.16, 0.59).
            return Vec2{-0.8f + 1.6f * t, 0.64f - 0.36f * t + 0.1f * std::sin(kPi * t)};
        };
        // Built once here, outside the paint function, so that a pixel only measures its distance
        // to the line.
        const Polyline ropeLine(24, rope);
        const Vec2 hit = rope(0.4f);
        const Vec2 left{-0.22f, -0.46f}, right{0.6f, -0.06f};
        const Vec2 from{-0.72f, -0.72f};
        const float br = 0.25f;
        out = paintEach(width, height, [&](float x, float y) {
            Vec2 u = unit(x, y);
            float ux = u.x, uy = u.y;
            P p;
            // The way the ball came in, and streaks from the hit to each copy.
            float came = sdSegment(ux, uy, from.x, from.y, hit.x, hit.y - 0.2f);
            p = over(p, ink(Color::white(), 0.3f * smooth(0.1f, 0.0f, came)));
            for (Vec2 b : {left, right}) {
                float d = sdSegment(ux, uy, hit.x, hit.y - 0.12f, b.x, b.y);
                // How far along the streak the pixel lies, from 0 at the hit to 1 at the copy. It
                // drives both strength and width: the streak starts faint with a reach of 0.03 and
                // ends at 0.7 strength with a reach of 0.21, where the ball covers its end.
                float k = clamp01(((ux - hit.x) * (b.x - hit.x) + (uy - hit.y) * (b.y - hit.y)) /
                                  ((b.x - hit.x) * (b.x - hit.x) + (b.y - hit.y) * (b.y - hit.y)));
                p = over(p, ink(Color::white(), 0.7f * k * smooth(0.18f * k + 0.03f, 0.0f, d)));
            }
            float rd = ropeLine.distance(ux, uy, 0.2f);
            p = over(p, ink(Color::black(), 0.2f * cover((rd - 0.11f) * s - 2)));
            // Outline, dark edge and bright core are strokes of one line, each narrower than the
            // last. The core at 0.075 leaves 0.035 of the dark colour showing on either side.
            p = over(p, ink(kOutline, 0.9f * cover((rd - 0.11f) * s - line * 0.6f)));
            p = over(p, ink(mulc(kCyan, 0.6f), cover((rd - 0.11f) * s)));
            p = over(p, ink(kCyan, cover((rd - 0.075f) * s)));
            // Chevrons pointing up along the rope.
            float phase = std::fmod(ux + 2.0f, 0.3f) - 0.15f;
            // The rope's x is linear in t, so t can be had back from x: ux = 0 gives t = 0.5 and a
            // height of 0.64 - 0.18 + 0.1 = 0.56.
            float ropeY = rope(clamp01((ux + 0.8f) / 1.6f)).y;
            float chevron = std::fabs(uy - ropeY + std::fabs(phase) * 0.8f - 0.02f);
            // The product of the two coverages clips the marks to within 0.06 of the rope's
            // middle, inside its bright core.
            p = over(p, ink(lighten(kCyan, 0.75f),
                            cover((chevron - 0.022f) * s) * cover((rd - 0.06f) * s)));
            // The ball that was, faint, and the two it became.
            for (Vec2 b : {left, right}) {
                p = over(p, ballShadow(ux, uy, b.x, b.y, br, s));
                p = over(p, ink(kOutline,
                                0.7f * cover(sdCircle(ux, uy, b.x, b.y, br) * s - line * 0.8f)));
                p = over(p, ballPaint(ux, uy, b.x, b.y, br, kOrange, s));
            }
            p = sparkle(p, ux, uy, hit.x, hit.y - 0.1f, 0.26f);
            return tinted(p, color);
        });
        return true;
    }
    if (name == "offer_doubleIncome") {
        // A big coin with a bold "x2" in front.
        auto sign = [](float vx, float vy) {
            // Laid out at full size, drawn a little smaller about the sign's middle.
            const float k = 0.88f;
            // Dividing by k before measuring makes the sign smaller, and multiplying the result by
            // k at the end turns it back into a true distance. Without that, outline and shadow
            // would come out at the wrong width. vx = 0.86 is looked up at 0.42 + 0.44 / 0.88 =
            // 0.92.
            float ux = 0.42f + (vx - 0.42f) / k, uy = 0.56f + (vy - 0.56f) / k;
            // The "x": two crossed strokes.
            float d = std::min(sdSegment(ux, uy, 0.02f, 0.4f, 0.3f, 0.72f),
                               sdSegment(ux, uy, 0.3f, 0.4f, 0.02f, 0.72f));
            // The "2": the top arc, the slope down to the left, the foot.
            float ax = ux - 0.62f, ay = uy - 0.38f;
            float angle = std::atan2(ay, ax);  // y down: -pi/2 is the top
            float arc = std::fabs(std::sqrt(ax * ax + ay * ay) - 0.17f);
            // Keeps the part of the circle from just above its left end, over the top, to 0.7
            // radians below its right end. Elsewhere the huge distance drops out of the `min` that
            // follows.
            if (angle > 0.7f || angle < -kPi + 0.35f) arc = 1e9f;
            // The point where the arc stops, about (0.75, 0.49). The slope starts from the same
            // angle, 0.7, so the two strokes meet; change the angle in both places.
            float ex = 0.62f + 0.17f * std::cos(0.7f), ey = 0.38f + 0.17f * std::sin(0.7f);
            d = std::min(d, arc);
            d = std::min(d, sdSegment(ux, uy, ex, ey, 0.45f, 0.78f));
            d = std::min(d, sdSegment(ux, uy, 0.45f, 0.78f, 0.82f, 0.78f));
            return (d - 0.085f) * k;
        };
        out = paintEach(width, height, [&](float x, float y) {
            Vec2 u = unit(x, y);
            P p = ink(Color::black(),
                      0.2f * smooth(0.08f, -0.08f, sdCircle(u.x, u.y, -0.16f, -0.1f, 0.66f)));
            p = coinPaint(p, u.x, u.y, -0.2f, -0.18f, 0.66f, s, line);
            float d = sign(u.x, u.y);
            // The sign measured at a point shifted back by (0.03, 0.05) appears moved right and
            // down by as much: its shadow on the coin, grown by 0.05.
            p = over(
                p, ink(Color::black(), 0.3f * cover((sign(u.x - 0.03f, u.y - 0.05f) - 0.05f) * s)));
            p = over(p, ink(kOutline, cover((d - 0.07f) * s)));
            Color fill = mixc(Color::white(), {1.0f, 0.9f, 0.55f, 1}, smooth(0.35f, 0.85f, u.y));
            p = over(p, ink(fill, cover(d * s)));
            p = sparkle(p, u.x, u.y, 0.62f, -0.64f, 0.22f);
            return tinted(p, color);
        });
        return true;
    }
    if (name == "offer_infiniteLoop") {
        // A glowing figure-of-eight track with balls running round it.
        const float a = 0.74f;
        // A lemniscate, stretched upwards by 1.5: its loops reach y = 0.39 instead of 0.26. t from
        // 0 to 1 goes round once, starting at the right end (0.74, 0) and passing through the
        // centre at t = 0.25 and 0.75.
        auto loop = [a](float t) {
            float th = t * 2 * kPi, sn = std::sin(th), cs = std::cos(th);
            float k = 1 + sn * sn;
            return Vec2{a * cs / k, a * 1.5f * sn * cs / k};
        };
        struct B {
            float t, r;
            Color c;
        };
        const Polyline loopLine(64, loop);
        // The balls are placed by t, so they stay on the track if its shape changes. t = 0.4, for
        // one, is near (-0.45, -0.39), on the upper left.
        const B balls[] = {{0.06f, 0.17f, kRed}, {0.4f, 0.17f, kYellow}, {0.62f, 0.17f, kGreen}};
        out = paintEach(width, height, [&](float x, float y) {
            Vec2 u = unit(x, y);
            float d = loopLine.distance(u.x, u.y, 0.4f);
            Color track = mixc(kCyan, kPurple, smooth(-0.7f, 0.7f, u.x));
            // A glow that falls to about a third of its strength at 0.11, then three ever narrower
            // and lighter strokes over it, down to a white core.
            P p = ink(track, 0.6f * std::exp(-std::pow(d / 0.11f, 2.0f)));
            p = over(p, ink(mulc(track, 0.7f), cover((d - 0.08f) * s)));
            p = over(p, ink(lighten(track, 0.4f), cover((d - 0.055f) * s)));
            p = over(p, ink(Color::white(), 0.9f * cover((d - 0.02f) * s)));
            for (const B& b : balls) {
                Vec2 c = loop(b.t);
                p = over(p, ink(kOutline,
                                0.7f * cover(sdCircle(u.x, u.y, c.x, c.y, b.r) * s - line * 0.8f)));
                p = over(p, ballPaint(u.x, u.y, c.x, c.y, b.r, b.c, s));
            }
            return tinted(p, color);
        });
        return true;
    }
    if (name == "offer_rainbowBalls") {
        out = paintEach(width, height, [&](float x, float y) {
            Vec2 u = unit(x, y);
            // The small ball comes first because the two overlap slightly: their centres are about
            // 0.95 apart and their radii add up to 1. The big one's shadow then falls on it.
            P p = ballShadow(u.x, u.y, -0.56f, -0.5f, 0.3f, s);
            p = over(p, ink(kOutline, 0.7f * cover(sdCircle(u.x, u.y, -0.56f, -0.5f, 0.3f) * s -
                                                   line * 0.8f)));
            p = rainbowBallPaint(p, u.x, u.y, -0.56f, -0.5f, 0.3f, s);
            p = over(p, ballShadow(u.x, u.y, 0.14f, 0.14f, 0.7f, s));
            p = over(
                p, ink(kOutline, 0.7f * cover(sdCircle(u.x, u.y, 0.14f, 0.14f, 0.7f) * s - line)));
            p = rainbowBallPaint(p, u.x, u.y, 0.14f, 0.14f, 0.7f, s);
            p = sparkle(p, u.x, u.y, 0.66f, -0.66f, 0.22f);
            p = sparkle(p, u.x, u.y, -0.7f, 0.62f, 0.16f);
            return tinted(p, color);
        });
        return true;
    }
    if (name == "offer_highLevelBall") {
        // A big shiny ball with a gold star on it and a green arrow up.
        const float cx = -0.08f, cy = 0.1f, r = 0.74f;
        out = paintEach(width, height, [&](float x, float y) {
            Vec2 u = unit(x, y);
            P p = ballShadow(u.x, u.y, cx, cy, r, s);
            p = over(p, ink(kOutline, 0.7f * cover(sdCircle(u.x, u.y, cx, cy, r) * s - line)));
            p = over(p, ballPaint(u.x, u.y, cx, cy, r, kPurple, s, BallLook::Gem));
            float star = sdStar(u.x - cx - 0.02f, u.y - cy + 0.02f, 0.42f, 0.45f);
            // The ball's own coverage, multiplied into the star and its outline so that neither
            // can spill over the ball's edge.
            float inBall = cover(sdCircle(u.x, u.y, cx, cy, r) * s);
            p = over(p, ink(kOutline, 0.8f * inBall * cover((star - 0.045f) * s)));
            Color gold = mixc(lighten(kGold, 0.45f), kGold, smooth(-0.3f, 0.4f, u.y - cy));
            p = over(p, ink(gold, inBall * cover(star * s)));
            p = badge(p, u.x, u.y, 0.6f, -0.6f, 0.3f, kGreen, s, [](float qx, float qy) {
                // The head is a triangle with its tip at qy = -0.2 and its base at 0.02, about 0.2
                // wide to each side. The factor 0.74 is 1 / sqrt(1 + 0.9 * 0.9), which turns the
                // slanted sides' value into a true distance, so that their edges are as soft as
                // the stem's.
                float head = std::max((std::fabs(qx) - (qy + 0.2f) * 0.9f) * 0.74f, qy - 0.02f);
                float stem = sdBox(qx, qy - 0.1f, 0.06f, 0.11f, 0.02f);
                return std::min(head, stem);
            });
            return tinted(p, color);
        });
        return true;
    }
    return false;
}

}  // namespace looks
