// The half of the text cache that differs by platform: finding and opening the font, measuring
// a line and painting it. TextCache.cpp, which both builds compile, keeps the rest (the buckets,
// the key, the least-recently-used eviction and the budgets). The build links exactly one
// openTextFont and textFontsReady: the desktop's SDL_ttf and fontconfig
// (render/draw/SdlTextFont.cpp), or the browser's canvas (backends/web/WebTextFont.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pb/render/TextCache.h"

namespace pb {

// One font, as a cache opened it: every size of it, plain and bold.
class TextFont {
public:
    // How far a measured text reaches, pixels.
    struct Extent {
        int width = 0;   // its advance; 0 when it could not be measured
        int height = 0;  // the height of its picture
    };
    // A painted line: its coverage, one byte a pixel, row after row.
    struct Coverage {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> alpha;
    };

    virtual ~TextFont() = default;

    // The font file in use; empty when there is none (texts are not drawn).
    virtual const std::string& file() const = 0;
    // Fills the line height, ascent and x-height at `size`; false when the font cannot be had
    // at that size (said once in the log).
    virtual bool metrics(int size, bool bold, TextCache::Line& line) = 0;
    // Measures `text` (not empty) at `size`; `line` holds that size's metrics.
    virtual Extent measure(const std::string& text, int size, bool bold,
                           const TextCache::Line& line) = 0;
    // Paints `text` (not empty), measured into `line`; false when nothing could be painted.
    virtual bool paint(const std::string& text, int size, bool bold, const TextCache::Line& line,
                       Coverage& out) = 0;
    // Font sizes held open now.
    virtual size_t openSizes() const = 0;
};

// Whether this platform can draw texts at all; asked before every text (what is missing is said
// once in the log).
bool textFontsReady();
// The font the process-wide choice names (`path`, as TextCache::setFontPath gave it; empty: the
// platform's own), for one cache. `version` counts the choices: the same number, the same choice.
std::unique_ptr<TextFont> openTextFont(const std::string& path, int version);
// Logs `line` once in the process, however many caches and fonts meet it.
void warnTextOnce(const std::string& line);

}  // namespace pb
