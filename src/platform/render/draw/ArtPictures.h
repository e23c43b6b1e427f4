// The game's pictures, painted in code at the exact pixel size they are shown at: one bright,
// casual style of shaded balls, studs, rings, blocks, rounded buttons and cards, and icons.
//
// Each painter gets the colour to build on (its alpha is ignored: the drawing fades a picture
// as a whole) and returns premultiplied pixels with soft, anti-aliased edges.
#pragma once

#include <string_view>

#include "platform/math/Vector.h"
#include "platform/render/draw/PixelImage.h"

namespace pb::art {

// A ball of `diameter` pixels. `look` is a texture name: "ball" (shaded, with a highlight and
// a rim), "ball_stripe" (a band round it), "ball_gem" (facets and a sparkle), "rainbow" (bands
// of colour that slide with `scroll`, 0 to 1), "obstacle" (a matt stone); anything else shades
// like "ball". `emission` (0 to 1) lifts the darks, for balls that glow.
PixelImage ball(int diameter, std::string_view look, Color color, float scroll, float emission);

// A flat round piece seen from the front: "pin" (a stud with a soft shadow), "handle" (a white
// ring), "portal" (a swirl that turns with `scroll`), "ring" (a thin glowing ring), "glow" (a
// soft halo); anything else is a plain disc. The picture is `size` pixels square and the disc
// inside it is size / discPadding(look) across.
PixelImage disc(int size, std::string_view look, Color color, float scroll, float emission);
float discPadding(std::string_view look);

// A block seen from the front: "obstacle" (a rounded stone block), "basket" (a woven basket),
// "gift" (a wrapped box's front filling the block, the bow on its lid), "hand" and "balloon"
// (the sprites of those names, for quads); anything else is a plain rectangle.
PixelImage block(int width, int height, std::string_view look, Color color);

// A user-interface sprite: "button", "pill", "panel", "bar_back", "bar_fill", "timer_ring",
// "timer_fill", "coin", "icon_ball", "icon_merge", "icon_rope", "icon_video"; the reward
// pictures "offer_money", "offer_extraBalls", "offer_ballClonerRope", "offer_doubleIncome",
// "offer_infiniteLoop", "offer_rainbowBalls", "offer_highLevelBall" (in their own colours,
// tinted by the colour); "ball_picture" (a shaded ball of the colour); "hand" (a white
// pointing hand, index finger up, its fingertip at the middle of the top edge); "gift" and
// "balloon" (of the colour, or red for white); "icon_reset", "icon_close"; "rays" (soft light
// rays, no dark, for additive drawing too); "ribbon" (a headline banner of the colour, or red
// for white); "tap_overlay" (a veil, deeper at the bottom). Pictures other than bands
// and fills keep their shape square, centred in a wider rectangle. "dim" and any other name
// are a plain fill of the colour.
PixelImage sprite(int width, int height, std::string_view name, Color color);
// Whether `name` is one of the sprites above other than a plain fill.
bool isPaintedSprite(std::string_view name);

// A soft round light, white, fading from the centre to the edge.
PixelImage halo(int size);

}  // namespace pb::art
