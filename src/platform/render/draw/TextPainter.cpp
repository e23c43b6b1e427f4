#include "platform/render/draw/TextPainter.h"

#include <cmath>
#include <memory>
#include <vector>

#include "pb/render/DrawList.h"
#include "pb/render/TextCache.h"
#include "pb/ui/TextAnimator.h"

namespace pb {

namespace {

// The scale from a text's bucket to the size asked for. Buckets are a few percent apart:
// within that a text is drawn at its bucket's size, pixel for pixel (sharp and cheap).
float scaleOf(const TextStyle& s, const TextCache::Line& line) {
    float k = s.pixels / static_cast<float>(line.pixelSize);
    return std::fabs(k - 1) < 0.05f ? 1.0f : k;
}

// Where the top of a block of `lines` lines goes, given the metrics of one line.
float blockTop(const TextStyle& s, const TextBox& box, const TextCache::Line& m, int lines,
               float k) {
    float lineHeight = static_cast<float>(m.height) * k;
    float blockHeight = lineHeight * static_cast<float>(lines);
    float middle = (box.top + box.bottom) * 0.5f;
    switch (s.vAlign) {
        case VAlign::Top:
            return box.top;
        case VAlign::Bottom:
            return box.bottom - blockHeight;
        case VAlign::Midline:
            // The middle of the lowercase letters of the middle line on the box's middle.
            return middle - (lineHeight * static_cast<float>(lines - 1) * 0.5f) -
                   (static_cast<float>(m.ascent) - static_cast<float>(m.xHeight) * 0.5f) * k;
        case VAlign::Baseline:
            return middle - static_cast<float>(m.ascent) * k;
        case VAlign::Middle:
            break;
    }
    return middle - blockHeight * 0.5f;
}

float lineLeft(const TextStyle& s, const TextBox& box, float width) {
    switch (s.hAlign) {
        case HAlign::Left:
            return box.left;
        case HAlign::Right:
            return box.right - width;
        case HAlign::Center:
            break;
    }
    return (box.left + box.right) * 0.5f - width * 0.5f;
}

// One rendered piece of a text where it goes: a line, or a character of an animated text.
struct Piece {
    std::shared_ptr<const PixelImage> image;
    float x = 0, y = 0;
};

void stamp(DrawList& list, const Piece& piece, float k, float dx, float dy, Color color) {
    float w = static_cast<float>(piece.image->width) * k,
          h = static_cast<float>(piece.image->height) * k;
    float x = piece.x + dx, y = piece.y + dy;
    if (std::fabs(k - 1) < 1e-3f) {
        // Whole pixels keep the glyphs sharp.
        x = std::round(x);
        y = std::round(y);
    }
    list.blit(piece.image, x, y, x + w, y + h, color);
}

// The outline first, for every piece (so no rim covers a neighbour's glyph), then the glyphs.
// The pieces of the text being drawn: kept from text to text, so a text allocates nothing
// once they have grown.
std::vector<Piece>& scratchPieces() {
    thread_local std::vector<Piece> pieces;
    pieces.clear();
    return pieces;
}

void paint(DrawList& list, const std::vector<Piece>& pieces, float k, const TextStyle& style) {
    const float r = style.outlinePixels;
    if (r >= 0.5f && style.outline.a > 0) {
        // Stamps round a circle of the rim's width, and round one of half of it for wide rims,
        // close enough together that the rim has no gaps.
        const int around = r > 2.5f ? 16 : 8;
        for (const Piece& piece : pieces) {
            for (float radius : {r, r * 0.5f}) {
                if (radius < 0.5f || (radius < r && r <= 2.5f)) continue;
                for (int i = 0; i < around; ++i) {
                    const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(around);
                    stamp(list, piece, k, std::cos(a) * radius, std::sin(a) * radius,
                          style.outline);
                }
            }
        }
    }
    for (const Piece& piece : pieces) stamp(list, piece, k, 0, 0, style.color);
}

}  // namespace

void TextPainter::draw(DrawList& list, TextCache& cache, std::string_view text,
                       const TextStyle& style, const TextBox& box) {
    if (text.empty() || style.color.a <= 0 || !(style.pixels >= 1)) return;
    int lines = 1;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    // Later lookups may drop earlier texts from the cache: keep the first line's measures.
    float lineHeight = 0, top = 0, k = 1;
    bool measured = false;
    std::vector<Piece>& pieces = scratchPieces();
    size_t start = 0;
    for (int i = 0; i < lines; ++i) {
        size_t end = text.find('\n', start);
        std::string_view part =
            text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        const TextCache::Line* line = cache.get(part, style.pixels, style.bold);
        if (!line) {  // no font
            pieces.clear();
            return;
        }
        if (!measured) {
            measured = true;
            k = scaleOf(style, *line);
            top = blockTop(style, box, *line, lines, k);
            lineHeight = static_cast<float>(line->height) * k;
        }
        float y = top + static_cast<float>(i) * lineHeight;
        if (line->image)
            pieces.push_back(
                {line->image, lineLeft(style, box, static_cast<float>(line->width) * k), y});
    }
    paint(list, pieces, k, style);
    pieces.clear();  // the pictures are the list's to hold now
}

void TextPainter::drawAnimated(DrawList& list, TextCache& cache, const TextAnimator& animator,
                               const TextStyle& style, const TextBox& box, float offsetScale) {
    const std::string& plain = animator.plainText();
    if (plain.empty() || style.color.a <= 0 || !(style.pixels >= 1)) return;
    const TextCache::Line* whole = cache.get(plain, style.pixels, style.bold);
    if (!whole) return;
    float k = scaleOf(style, *whole);
    float top = blockTop(style, box, *whole, 1, k);  // before later lookups may drop it
    // Measured one character at a time, as drawn.
    const auto& chars = animator.characters();
    float width = 0;
    for (const auto& ch : chars)
        if (const auto* g = cache.get(std::string_view(plain).substr(ch.byteOffset, ch.byteLength),
                                      style.pixels, style.bold))
            width += static_cast<float>(g->width) * k;
    float x = lineLeft(style, box, width);
    std::vector<Piece>& pieces = scratchPieces();
    for (size_t i = 0; i < chars.size(); ++i) {
        std::string_view part =
            std::string_view(plain).substr(chars[i].byteOffset, chars[i].byteLength);
        const auto* g = cache.get(part, style.pixels, style.bold);
        if (!g) continue;
        float rise = animator.verticalOffset(i) * offsetScale;
        if (g->image) pieces.push_back({g->image, x, top - rise});
        x += static_cast<float>(g->width) * k;
    }
    paint(list, pieces, k, style);
    pieces.clear();  // the pictures are the list's to hold now
}

}  // namespace pb
