#include "platform/backends/web/WebFont.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace pb::web {

namespace {

// Written at build time by scripts/web-font from the subset it made: kUnitsPerEm, kAscender,
// kDescender, kXHeight and kCodePoints.
#include "WebFontGlyphs.inc"

// FreeType's ceiling of a scaled font unit, as SDL_ttf rounds its ascent, descent and height.
int ceilScaled(int units, int pixels) {
    return static_cast<int>(std::ceil(static_cast<double>(units) * pixels / kUnitsPerEm - 1e-9));
}

// The next code point of a UTF-8 text; U+FFFD for a byte that starts none.
char32_t next(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t b = byte(i);
    int length = b < 0x80           ? 1
                 : (b >> 5) == 0x6  ? 2
                 : (b >> 4) == 0xe  ? 3
                 : (b >> 3) == 0x1e ? 4
                                    : 0;
    if (length == 0 || i + static_cast<size_t>(length) > s.size()) {
        ++i;
        return 0xfffd;
    }
    char32_t cp = length == 1 ? b : (b & (0x7f >> length));
    for (int k = 1; k < length; ++k) {
        uint8_t c = byte(i + static_cast<size_t>(k));
        if ((c & 0xc0) != 0x80) {
            ++i;
            return 0xfffd;
        }
        cp = (cp << 6) | (c & 0x3f);
    }
    i += static_cast<size_t>(length);
    return cp;
}

}  // namespace

FontMetrics WebFont::metrics(int pixels) {
    FontMetrics m;
    m.ascent = ceilScaled(kAscender, pixels);
    m.height = ceilScaled(kAscender - kDescender, pixels);
    m.xHeight = ceilScaled(kXHeight, pixels);
    return m;
}

bool WebFont::covers(char32_t codePoint) {
    return std::binary_search(std::begin(kCodePoints), std::end(kCodePoints), codePoint);
}

std::vector<char32_t> WebFont::missing(std::string_view utf8) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = next(utf8, i);
        if (cp == '\n' || covers(cp)) continue;
        if (std::find(out.begin(), out.end(), cp) == out.end()) out.push_back(cp);
    }
    return out;
}

std::string WebFont::name(char32_t codePoint) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(codePoint));
    return buffer;
}

}  // namespace pb::web
