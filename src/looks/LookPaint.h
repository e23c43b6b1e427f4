// The shared tools of the game's painted pictures (the files of this folder): the light of
// every picture, the shaded ball surface, its shadow and the colours the pictures share. The
// generic painting tools come from the runtime's toolkit.
#pragma once

#include <string_view>

#include "pb/math/Vector.h"
#include "pb/render/Paint.h"
#include "pb/render/PixelImage.h"

namespace looks {

using namespace pb::art::paint;
using pb::Color;
using pb::kPi;
using pb::PixelImage;
using pb::Vec2;

// The one light of every picture: from the upper left, in front.
inline const V3 kLight = norm3({-0.45f, 0.6f, 0.66f});
inline const V3 kHalf = norm3({kLight.x, kLight.y, kLight.z + 1});

inline const Color kOutline{0.14f, 0.12f, 0.3f, 1};
inline const Color kCream{1.0f, 0.97f, 0.9f, 1};

enum class BallLook { Plain, Stripe, Gem, Rainbow, Stone };

inline BallLook ballLook(std::string_view look) {
    if (look == "ball_stripe") return BallLook::Stripe;
    if (look == "ball_gem") return BallLook::Gem;
    if (look == "rainbow") return BallLook::Rainbow;
    if (look == "obstacle") return BallLook::Stone;
    return BallLook::Plain;
}

// The colour of a ball's surface at unit position (dx, dy) (y down), before the edge.
Color ballSurface(float dx, float dy, BallLook look, Color base, float scroll, float emission);

// A shaded ball of radius `rad` (unit) at (cx, cy), at unit position (ux, uy) of a picture with
// `s` pixels to the unit.
inline P ballPaint(float ux, float uy, float cx, float cy, float rad, Color color, float s,
                   BallLook look = BallLook::Plain, float scroll = 0) {
    float bx = (ux - cx) / rad, by = (uy - cy) / rad;
    float d = std::sqrt(bx * bx + by * by);
    float c = cover((d - 1) * rad * s);
    if (c <= 0) return P{};
    return ink(ballSurface(bx, by, look, color, scroll, 0), c);
}
// The soft shadow a round shape of radius `rad` at (cx, cy) throws a little down and right.
inline P ballShadow(float ux, float uy, float cx, float cy, float rad, float s,
                    float strength = 0.22f) {
    float d = sdCircle(ux, uy, cx + rad * 0.06f, cy + rad * 0.14f, rad);
    float soft = std::max(rad * 0.12f, 1.0f / s);
    return ink(Color::black(), strength * smooth(soft, -soft, d));
}

// The colour a tinted picture is painted in: white, the colour of an untinted image, leaves
// the picture its own colour.
inline Color orNatural(Color given, Color natural) {
    return given.r > 0.98f && given.g > 0.98f && given.b > 0.98f ? natural : given;
}

inline const Color kGold{1.0f, 0.78f, 0.22f, 1};
inline const Color kGreen{0.3f, 0.85f, 0.4f, 1};

// The painters of the files of this folder, by the kind of picture. `look` or `name` is the
// picture's name, as registered.
//
// A ball of `diameter` pixels: "ball" (shaded, with a highlight and a rim), "ball_stripe" (a
// band round it), "ball_gem" (facets and a sparkle), "rainbow" (bands of colour that slide with
// `scroll`, 0 to 1), "obstacle" (a matt stone). `emission` (0 to 1) lifts the darks, for balls
// that glow.
PixelImage ball(int diameter, std::string_view look, Color color, float scroll, float emission);
// A flat round piece seen from the front: "pin" (a stud with a soft shadow), "handle" (a white
// ring), "portal" (a swirl that turns with `scroll`), "ring" (a thin glowing ring), "glow" (a
// soft halo), "target" (a marker ring) and "balloon". The picture is `size` pixels square and
// the disc inside it is size / discPadding(look) across.
PixelImage disc(int size, std::string_view look, Color color, float scroll, float emission);
float discPadding(std::string_view look);
// A block seen from the front: "obstacle" (a rounded stone block), "basket" (a woven basket),
// "gift" (a wrapped box's front filling the block, the bow on its lid), "hand" and "balloon"
// (the sprites of those names, for quads).
PixelImage block(int width, int height, std::string_view look, Color color);
// The interface sprites: "button", "pill", "panel", "bar_back", "bar_fill", "timer_ring",
// "timer_fill", "coin", "icon_ball", "icon_merge", "icon_rope", "icon_video".
PixelImage interfaceSprite(int width, int height, std::string_view name, Color color);

// More pictures painted in the files of this folder. The sprite painters answer false and leave
// `out` alone for a name that is not theirs.
bool offerSprite(int width, int height, std::string_view name, Color color, PixelImage& out);
bool decorSprite(int width, int height, std::string_view name, Color color, PixelImage& out);
// A pointing hand, a wrapped gift box and a balloon, fitted into the picture; a gift that
// `fillsFace` fills the whole picture as a box's front, with the bow on its lid.
PixelImage handPicture(int width, int height, Color color);
PixelImage giftPicture(int width, int height, Color color, bool fillsFace);
PixelImage balloonPicture(int width, int height, Color color);
// A marker ring of radius `radius` pixels in a picture `size` pixels square.
PixelImage targetPicture(int size, float radius, Color color, float emission);

}  // namespace looks
