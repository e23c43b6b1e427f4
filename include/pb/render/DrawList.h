// One frame's drawing as a list of simple commands, recorded from the scene on the main thread
// and then rasterised band by band on several threads (Rasterizer).
//
// Coordinates are output pixels from the top-left corner; a pixel is covered when its centre
// is inside a shape. Colours are given with straight alpha and kept premultiplied. Every
// command carries the pixel rectangle it may touch (its shape's bounds within the clip in force
// when it was recorded), so a band skips what lies outside it at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "pb/math/Vector.h"
#include "pb/render/PixelImage.h"

namespace pb {

// Half-open pixel rectangle: x0 <= x < x1, y0 <= y < y1.
struct IRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    IRect intersect(const IRect& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    bool operator==(const IRect&) const = default;
};

// The pixels whose centres lie inside a float rectangle.
IRect pixelsCovered(float x0, float y0, float x1, float y1);

enum class Blend : uint8_t { Normal, Additive };

// How a strip's colour goes across it: Soft fades from the middle to clear edges (a trail),
// Solid is even with a smooth one-pixel edge (a rope).
enum class StripStyle : uint8_t { Soft, Solid };

// A corner of a triangle: position, texel position, premultiplied colour (0..255 each).
struct DrawVertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
    float r = 255, g = 255, b = 255, a = 255;
    bool operator==(const DrawVertex&) const = default;
};

// A point of a soft strip: where it passes, half its width there, its opacity there.
struct StripPoint {
    float x = 0, y = 0;
    float halfWidth = 0;
    float alpha = 0;
    bool operator==(const StripPoint&) const = default;
};

// The unit normal of a strip at its point `i` of `count`, across the line through its
// neighbours (the bisector direction both backends put the corners on); (0, 1) where the
// neighbours coincide.
std::pair<float, float> stripNormalAt(const StripPoint* points, uint32_t count, uint32_t i);

struct DrawCommand {
    enum class Kind : uint8_t { Gradient, Fill, Blit, Triangles, Capsule, Strip };
    Kind kind = Kind::Fill;
    Blend blend = Blend::Normal;
    bool smooth = false;  // Blit, Triangles: bilinear sampling
    StripStyle style = StripStyle::Soft;
    IRect bounds;
    uint32_t color = 0;   // Fill, Capsule: the colour; Blit: the tint; Gradient: the top
    uint32_t color2 = 0;  // Gradient: the bottom
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // Blit: destination; Capsule: the two ends
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // Blit: source rectangle in texels
    float radius = 0;                      // Capsule
    uint32_t first = 0, count = 0;  // Triangles: vertices, Strip: points [first, first + count)
    std::shared_ptr<const PixelImage> image;
    bool operator==(const DrawCommand&) const = default;  // images by identity
};

class DrawList {
public:
    // Starts a frame of the given output size; the clip is the whole output.
    void reset(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    // Later commands draw only inside `clip` (and the output).
    void setClip(IRect clip) { clip_ = clip.intersect(full()); }
    IRect clip() const { return clip_; }
    IRect full() const { return {0, 0, width_, height_}; }

    // A vertical gradient over the clip, opaque.
    void gradient(Color top, Color bottom);
    void fill(float x0, float y0, float x1, float y1, Color color, Blend blend = Blend::Normal);
    // The whole image stretched over the destination rectangle, tinted (multiplied) by `tint`.
    void blit(std::shared_ptr<const PixelImage> image, float x0, float y0, float x1, float y1,
              Color tint = Color::white(), Blend blend = Blend::Normal);
    // A part of the image, in texels, over the destination rectangle.
    void blitPart(std::shared_ptr<const PixelImage> image, float u0, float v0, float u1, float v1,
                  float x0, float y0, float x1, float y1, Color tint = Color::white(),
                  Blend blend = Blend::Normal);
    // A round-ended thick segment with a soft edge (a circle when a == b).
    void capsule(Vec2 a, Vec2 b, float radius, Color color, Blend blend = Blend::Normal);
    void circle(Vec2 centre, float radius, Color color, Blend blend = Blend::Normal) {
        capsule(centre, centre, radius, color, blend);
    }

    // Triangles: beginTriangles(), then three vertex() calls per triangle, then
    // endTriangles(). Vertex colours are straight-alpha colours given per corner.
    void beginTriangles();
    void vertex(float x, float y, Color c, float u = 0, float v = 0);
    void endTriangles(std::shared_ptr<const PixelImage> image = {}, Blend blend = Blend::Normal,
                      bool smooth = false);

    // A strip through points (a trail, a rope): beginStrip(), stripPoint() along it,
    // endStrip(). Its colour times each point's alpha, across it as `style` says; the pieces
    // between points meet on the bisectors of their corners, so nothing is covered twice.
    void beginStrip();
    void stripPoint(Vec2 at, float halfWidth, float alpha = 1);
    void endStrip(Color color, StripStyle style = StripStyle::Soft, Blend blend = Blend::Normal);
    // A whole strip at once: the same as beginStrip(), stripPoint() for each of the points,
    // endStrip().
    void strip(const StripPoint* points, size_t count, Color color,
               StripStyle style = StripStyle::Soft, Blend blend = Blend::Normal);

    const std::vector<DrawCommand>& commands() const { return commands_; }
    const std::vector<DrawVertex>& vertices() const { return vertices_; }
    const std::vector<StripPoint>& stripPoints() const { return stripPoints_; }

    // The same picture: the same output size and the same commands (images by identity).
    bool operator==(const DrawList& other) const {
        return width_ == other.width_ && height_ == other.height_ && commands_ == other.commands_ &&
               vertices_ == other.vertices_ && stripPoints_ == other.stripPoints_;
    }

private:
    DrawCommand& push(DrawCommand::Kind kind, IRect bounds, Blend blend);
    // Ends the strip begun last, whose points' reach is x0..x1, y0..y1.
    void finishStrip(float x0, float y0, float x1, float y1, Color color, StripStyle style,
                     Blend blend);

    int width_ = 0, height_ = 0;
    IRect clip_;
    std::vector<DrawCommand> commands_;
    std::vector<DrawVertex> vertices_;
    std::vector<StripPoint> stripPoints_;
    size_t triangleStart_ = 0;
    size_t stripStart_ = 0;
};

}  // namespace pb
