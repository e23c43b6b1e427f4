// The web's text cache under node: the shipped font's metrics against the desktop's (SDL_ttf
// at the same sizes), which characters it covers, blank lines where the page has no canvas, and
// with a stand-in canvas the lines drawn, their coverage, the cache's hits, its budget and the
// missing-glyph line.
#include <emscripten/emscripten.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../platform/TestSupport.h"
#include "pb/render/TextCache.h"
#include "platform/backends/web/WebFont.h"

namespace pb {
namespace {

using web::WebFont;

struct DesktopMetrics {
    int pixels, height, ascent;
};

// SDL_ttf's TTF_FontHeight and TTF_FontAscent for WenQuanYi Micro Hei, measured on the desktop.
class WebFontMetrics : public ::testing::TestWithParam<DesktopMetrics> {};

TEST_P(WebFontMetrics, MatchTheDesktopsLineHeightAndAscent) {
    web::FontMetrics m = WebFont::metrics(GetParam().pixels);
    EXPECT_EQ(m.height, GetParam().height);
    EXPECT_EQ(m.ascent, GetParam().ascent);
    EXPECT_GT(m.xHeight, m.ascent / 3);
    EXPECT_LT(m.xHeight, m.ascent);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WebFontMetrics,
                         ::testing::Values(DesktopMetrics{12, 15, 12}, DesktopMetrics{16, 19, 15},
                                           DesktopMetrics{24, 29, 23}, DesktopMetrics{32, 38, 30},
                                           DesktopMetrics{48, 57, 45}, DesktopMetrics{64, 76, 60},
                                           DesktopMetrics{96, 113, 90}),
                         [](const auto& info) { return "px" + std::to_string(info.param.pixels); });

TEST(WebFontGlyphs, CoverTheGamesTextsAndNothingElse) {
    // The level bar, the tap-to-play overlay, the money format's digits and suffixes.
    for (const char* text : {"关卡 1", "点击开始", "$1,234.5K", "12.5M 3B 7T ∞", "Level 10"})
        EXPECT_TRUE(WebFont::missing(text).empty()) << text;
    EXPECT_EQ(WebFont::missing("a😀b😀龘"), (std::vector<char32_t>{0x1f600, 0x9f98}));
    EXPECT_EQ(WebFont::missing("ok\xff"), (std::vector<char32_t>{0xfffd}));
    EXPECT_EQ(WebFont::missing("\xe5\x85"), (std::vector<char32_t>{0xfffd}));  // cut short
    EXPECT_EQ(WebFont::name(0x5173), "U+5173");
}

// A page with a stand-in canvas: measureText gives half the size a character, and fillText
// covers the advance from half the size above the baseline down, and counts its calls.
class WebText : public ::testing::Test {
protected:
    void SetUp() override { removeCanvas(); }
    void TearDown() override { removeCanvas(); }
    static void removeCanvas() {
        emscripten_run_script(
            "delete globalThis.OffscreenCanvas; delete globalThis.pinbounceText;"
            "globalThis.textDraws = 0;");
    }
    static void installCanvas() {
        emscripten_run_script(R"(
            globalThis.OffscreenCanvas = class {
              constructor(w, h) { this.width = w; this.height = h; }
              getContext() {
                const c = this;
                return {
                  font: '', marks: null,
                  size() { return parseInt(/(\d+)px/.exec(this.font)[1]); },
                  measureText(t) { return { width: Array.from(t).length * this.size() / 2 }; },
                  clearRect() { this.marks = null; },
                  fillText(t, x, y) {
                    globalThis.textDraws++;
                    this.marks = { w: Math.round(this.measureText(t).width), top: y - this.size() / 2 };
                  },
                  getImageData(x, y, w, h) {
                    const data = new Uint8ClampedArray(w * h * 4);
                    for (let j = 0; j < h; ++j)
                      for (let i = 0; i < w; ++i)
                        if (this.marks && i < this.marks.w && j >= this.marks.top)
                          data[(j * w + i) * 4 + 3] = 255;
                    return { data };
                  },
                };
              }
            };)");
    }
    static int draws() { return emscripten_run_script_int("globalThis.textDraws"); }
};

TEST_F(WebText, WithoutACanvasTextsAreBlankAndOneLineSaysSo) {
    pbtest::CaptureLog log;
    TextCache cache;
    EXPECT_EQ(cache.get("关卡 1", 16), nullptr);
    EXPECT_EQ(cache.get("500", 24), nullptr);
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) { return l.find("no canvas") != l.npos; }),
              1);
}

TEST_F(WebText, ALineIsDrawnOnceWithTheDesktopsMetricsAndWhiteCoverage) {
    installCanvas();
    TextCache cache;
    const TextCache::Line* line = cache.get("关卡 1", 16);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->pixelSize, 16);
    EXPECT_EQ(line->height, 19);
    EXPECT_EQ(line->ascent, 15);
    EXPECT_EQ(line->width, 4 * 8);
    ASSERT_NE(line->image, nullptr);
    EXPECT_EQ(line->image->width, 32);
    EXPECT_EQ(line->image->height, 19);
    EXPECT_EQ(line->image->at(0, 0), 0u);             // above the stand-in's glyph box
    EXPECT_EQ(line->image->at(31, 18), 0xffffffffu);  // white, premultiplied
    EXPECT_EQ(cache.fontFile(), WebFont::kFile);
    EXPECT_EQ(draws(), 1);
    EXPECT_EQ(cache.get("关卡 1", 16.2f), line);  // the same bucket: no new drawing
    EXPECT_EQ(draws(), 1);
    EXPECT_NE(cache.get("关卡 1", 16, true), line);  // bold is its own line
    EXPECT_EQ(draws(), 2);
    EXPECT_EQ(cache.bytes(), size_t{2} * 32 * 19 * 4);
}

TEST_F(WebText, TheByteBudgetDropsTheOldestLines) {
    installCanvas();
    TextCache cache(512, 3 * 24 * 29 * 4);  // three lines of "ab" at 24 pixels
    for (const char* text : {"ab", "cd", "ef", "gh"}) ASSERT_NE(cache.get(text, 24), nullptr);
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_FALSE(cache.contains("ab", 24));
    EXPECT_TRUE(cache.contains("gh", 24));
    EXPECT_LE(cache.bytes(), cache.byteBudget());
    EXPECT_EQ(cache.get("", 24)->image, nullptr);  // an empty text: a line, no picture
}

TEST_F(WebText, ACharacterTheFontLacksIsLoggedOnce) {
    installCanvas();
    pbtest::CaptureLog log;
    TextCache cache;
    ASSERT_NE(cache.get("关卡 1", 16), nullptr);
    ASSERT_NE(cache.get("龘 a", 16), nullptr);
    ASSERT_NE(cache.get("龘 b", 20), nullptr);
    std::vector<std::string> missing;
    for (const auto& l : log.lines)
        if (l.find("missing glyph") != l.npos) missing.push_back(l);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("U+9F98"), std::string::npos);
}

}  // namespace
}  // namespace pb
