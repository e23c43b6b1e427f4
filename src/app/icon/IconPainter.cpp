#include "app/icon/IconPainter.h"

#include <algorithm>
#include <cmath>

#include "content/Palette.h"
#include "looks/LookPaint.h"

namespace icon {

using namespace looks;

namespace {

// The first board's sky, top colour first (the play scene's camera starts with it).
const Color kSkyTop{0.42f, 0.36f, 0.95f, 1};
const Color kSkyBottom{0.98f, 0.55f, 0.75f, 1};
const Color kRope{0.98f, 0.95f, 0.88f, 1};
const Color kPin{0.85f, 0.88f, 1.0f, 1};

// How much of the square the ball and the rope take: all of it, or the middle circle of
// 80 % that a mask keeps.
float shapeScale(IconShape shape) {
    return shape == IconShape::Maskable ? 0.8f : 1.0f;
}

}  // namespace

pb::PixelImage paintIcon(int size, IconShape shape) {
    const float s = static_cast<float>(std::max(size, 1));
    const float k = shapeScale(shape);
    const Color ball = content::palette::ballColor(3);
    const float ballX = 0.5f, ballY = 0.4f, ballR = 0.24f;
    const float ax = 0.2f, ay = 0.75f, bx = 0.8f, by = 0.7f;  // the rope's pins
    const float ropeHalf = 0.02f, pinR = 0.045f;
    // The design's pixels to the unit, once it is scaled into the square.
    const float ds = s * k;
    return paintEach(size, size, [&](float px, float py) {
        const float vy = py / s;
        P p = ink(mixc(kSkyTop, kSkyBottom, vy), 1);
        // The design's coordinates, scaled about the middle.
        const float ux = 0.5f + (px / s - 0.5f) / k, uy = 0.5f + (vy - 0.5f) / k;
        // The rope between its pins, with a thin dark rim.
        const float rope = sdSegment(ux, uy, ax, ay, bx, by);
        p = over(p, ink(kOutline, cover((rope - ropeHalf - 0.008f) * ds)));
        p = over(p, ink(kRope, cover((rope - ropeHalf) * ds)));
        for (Vec2 pin : {Vec2{ax, ay}, Vec2{bx, by}}) {
            const float d = sdCircle(ux, uy, pin.x, pin.y, pinR);
            p = over(p, ink(kOutline, cover((d - 0.01f) * ds)));
            p = over(p, ink(lighten(kPin, 0.3f * (pin.y - uy) / pinR), cover(d * ds)));
        }
        p = over(p, ballShadow(ux, uy, ballX, ballY, ballR, ds));
        p = over(p, ballPaint(ux, uy, ballX, ballY, ballR, ball, ds));
        return p;
    });
}

}  // namespace icon
