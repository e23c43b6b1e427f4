// The font the web build ships: the desktop's CJK font cut down to the characters of the
// game's own texts at build time (scripts/web-font). The page loads it as a FontFace of the
// family kFamily before the game starts; the canvas draws with it. Its metrics give the same
// line height, ascent and x-height as the desktop's SDL_ttf at every size.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pb::web {

struct FontMetrics {
    int height = 0;   // line height, pixels
    int ascent = 0;   // baseline below the top, pixels
    int xHeight = 0;  // height of a lowercase x, pixels
};

class WebFont {
public:
    static constexpr const char* kFamily = "Pinbounce CJK";
    static constexpr const char* kFile = "pinbounce-cjk.ttf";

    // The metrics at a pixel size, rounded as FreeType rounds them for SDL_ttf.
    static FontMetrics metrics(int pixels);
    // Whether the font has a glyph for the code point.
    static bool covers(char32_t codePoint);
    // The code points of a UTF-8 text the font has no glyph for, in order, each once (a byte
    // that is no UTF-8 counts as U+FFFD).
    static std::vector<char32_t> missing(std::string_view utf8);
    // "U+5173" for a code point.
    static std::string name(char32_t codePoint);
};

}  // namespace pb::web
