// The pictures the renderer can draw, by kind and name: a game registers its painters at start,
// each with the hints of how the drawing uses its picture. The renderer paints a picture once
// per look, size and colour through its cache (Art) and asks the hints every frame.
//
// The runtime brings only plain pictures under the empty name: a plain disc for balls and
// discs, a plain rectangle for blocks, a plain fill for sprites, and the soft light of a glow.
// A name nobody registered logs once and draws nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pb/math/Vector.h"
#include "pb/render/PixelImage.h"

namespace pb {

// What a picture is drawn as: a ball (a sphere seen from the front), a flat disc, the front of
// a block (cubes, quads, cylinders), a user-interface sprite, or the light of a glow.
enum class ArtKind : uint8_t { Ball, Disc, Block, Sprite, Halo };

namespace art {

// One picture to paint: its exact size in pixels, the colour to build on (its alpha is
// ignored: the drawing fades a picture as a whole), the step of a scrolling look (0 to 1) and
// how much it glows (0 to 1). A painter returns premultiplied pixels of that size.
struct PaintRequest {
    int width = 0, height = 0;
    Color color;
    float scroll = 0;
    float emission = 0;
};
using PaintFn = std::function<PixelImage(const PaintRequest&)>;

// Where the step of a scrolling look comes from: none, the material's texture offset (x), or
// the game time.
enum class Scroll : uint8_t { None, WithTextureOffset, WithTime };

// A round mark on a disc that turns with its object about the view axis: its centre `at` and
// its `radius` as shares of the disc's radius (at least one pixel), ringed by `outline` (a
// share of the disc's diameter, at least one pixel) of `outlineColor`. Both colours fade with
// the material.
struct RimMark {
    float at = 0;
    float radius = 0;
    float outline = 0;
    Color outlineColor;
    Color color;
};

struct DrawHints {
    // Discs: the picture is this many times the disc's diameter across (room for a shadow or
    // a glow round it).
    float padding = 1;
    Scroll scroll = Scroll::None;
    float phasesPerSecond = 0;  // with Scroll::WithTime, in steps of Art::kPhases a turn
    // Discs: the picture turns about its centre this many times a second of game time
    // (clockwise on the screen). One picture is painted and drawn turned, where a look that
    // steps with time would paint a picture for each step.
    float turnsPerSecond = 0;
    std::optional<RimMark> rimMark;
    // Sprites: drawn over the whole reference screen, it covers the bars beside or above it
    // too (a darkening).
    bool reachesOverBars = false;
};

struct Painter {
    PaintFn paint;  // empty for a sprite that is a plain fill of its colour
    DrawHints hints;
};

// Registers (or replaces) the painter of `name` as `kind`. Register at start, before drawing.
void registerPainter(ArtKind kind, std::string name, PaintFn paint, DrawHints hints = {});
// Registers a sprite that is a plain fill of its colour.
void registerFill(std::string name, DrawHints hints = {});
// The painter of `name` as `kind`, or none for a name nobody registered (logged once per name).
const Painter* findPainter(ArtKind kind, std::string_view name);

// The runtime's plain pictures, for painters of a game too.
// A plain disc filling the square, a touch lighter at the top, with a slightly darker edge;
// `emission` (0 to 1) lightens it.
PixelImage plainDisc(int size, Color color, float emission);
// A plain rectangle, a touch lighter at the top, with a slightly darker edge.
PixelImage plainBlock(int width, int height, Color color);
// A soft round light, white, fading from the centre to the edge.
PixelImage halo(int size);

}  // namespace art
}  // namespace pb
