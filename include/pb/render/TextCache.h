// Texts painted once and kept for later frames. Painting a line is the platform's (on the
// desktop SDL_ttf, in the browser the page's canvas with the shipped font subset); the cache
// itself is the same everywhere.
//
// On the desktop the font is a CJK one found through fontconfig ("WenQuanYi Micro Hei",
// Chinese), unless setFontPath names a file (the executable's --font). A font that cannot be
// opened logs one line and the cache falls back to any font fontconfig offers; with none at
// all, texts are not drawn and nothing fails.
//
// A text is rendered once per size bucket in white (its coverage), whatever its colour: the
// drawing tints it, so a colour change or a fade renders nothing new. The cache holds at most
// capacity() texts and byteBudget() bytes of pictures, and drops the least recently used beyond
// that (the newest text stays, even when it alone is over the budget). Of the font, only the
// sizes used last stay open.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pb/render/PixelImage.h"

namespace pb {

class TextFont;

class TextCache {
public:
    // One rendered text, measured at its bucket size.
    struct Line {
        std::shared_ptr<const PixelImage> image;  // white coverage; null for a blank text
        int width = 0;                            // advance width, pixels
        int height = 0;                           // line height, pixels
        int ascent = 0;                           // baseline below the top, pixels
        int xHeight = 0;                          // height of a lowercase x, pixels
        int pixelSize = 0;                        // the bucket it was rendered at
    };

    static constexpr size_t kDefaultByteBudget = size_t{4} << 20;

    explicit TextCache(size_t capacity = 512, size_t byteBudget = kDefaultByteBudget);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The font file every cache uses from now on; empty: fontconfig's CJK font.
    static void setFontPath(std::string path);
    static std::string fontPath();

    // The pixel size a text of `pixels` is rendered at: a few percent apart, so that a text
    // is drawn at its bucket's size (beyond 512 pixels, scaled up).
    static int bucket(float pixels);

    // The text at the bucket of `pixels`; null when there is no font or no size.
    const Line* get(std::string_view text, float pixels, bool bold = false);
    bool contains(std::string_view text, float pixels, bool bold = false) const;

    size_t size() const { return entries_.size(); }
    size_t capacity() const { return capacity_; }
    // Drops the oldest texts down to the new bound (at least one).
    void setCapacity(size_t capacity);
    // The pictures' bytes held, and the most they may come to.
    size_t bytes() const { return bytes_; }
    size_t byteBudget() const { return byteBudget_; }
    // Drops the oldest texts down to the new budget (keeping the newest).
    void setByteBudget(size_t bytes);
    void clear();

    // Font sizes open now: the most recently used few.
    size_t openFonts() const;

    // The font file in use; empty before the first text or when there is none.
    const std::string& fontFile() const { return fontFile_; }

private:
    struct Key {
        std::string text;
        int size = 0;
        bool bold = false;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Entry {
        Key key;
        Line line;
    };

    void trim();
    bool ensureFont();

    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
    size_t capacity_;
    size_t byteBudget_;
    size_t bytes_ = 0;
    Key probe_;
    std::unique_ptr<TextFont> font_;  // the platform's (platform/render/draw/TextFont.h)
    std::string fontFile_;
    int fontVersion_ = -1;  // of the process-wide font choice this cache opened
};

}  // namespace pb
