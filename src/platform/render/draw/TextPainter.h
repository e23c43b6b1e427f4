// Lays a text out in a rectangle of the output (a point for world texts) and records it:
// lines split at '\n', each aligned across, the block aligned up and down; with a text
// animator, its plain text one character at a time with the animator's hops. An outline is the
// glyphs' coverage stamped round each glyph in the outline colour, all of it before the glyphs.
#pragma once

#include <string_view>

#include "pb/math/Vector.h"
#include "pb/ui/TextAlignment.h"

namespace pb {

class DrawList;
class TextCache;
class TextAnimator;

struct TextBox {
    float left = 0, top = 0, right = 0, bottom = 0;  // output pixels; equal for a point
};

struct TextStyle {
    float pixels = 0;  // line size in output pixels
    bool bold = false;
    Color color = Color::white();
    HAlign hAlign = HAlign::Center;
    VAlign vAlign = VAlign::Middle;
    // A rim round the glyphs, in output pixels (0: none), drawn under every glyph of the text.
    Color outline = Color::black();
    float outlinePixels = 0;
};

class TextPainter {
public:
    static void draw(DrawList& list, TextCache& cache, std::string_view text,
                     const TextStyle& style, const TextBox& box);
    // The animator's plain text with each character raised by its offset (reference pixels
    // times `offsetScale`).
    static void drawAnimated(DrawList& list, TextCache& cache, const TextAnimator& animator,
                             const TextStyle& style, const TextBox& box, float offsetScale);
};

}  // namespace pb
