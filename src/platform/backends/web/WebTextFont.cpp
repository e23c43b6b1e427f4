// The web's text font: each line drawn by the browser. A canvas 2D context (an OffscreenCanvas,
// or a canvas of the page) fills the text in white with the shipped font (WebFont, loaded by the
// page before the game starts), and its alpha becomes the line's coverage. The line height,
// ascent and x-height come from the font's own metrics, rounded as the desktop rounds them; the
// width is the browser's advance. Where there is no canvas (node), texts are blank lines, as with
// no font on the desktop, and one line is logged. A character the font lacks logs one line, once.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "pb/core/Log.h"
#include "platform/backends/web/WebFont.h"
#include "platform/render/draw/TextFont.h"

// The canvas side. pb_text_canvas: 1 when a 2D context is there (made on first use), 2 when
// the shipped font is loaded too. pb_text_width: the advance of a text, in pixels.
// pb_text_draw: fills the text at its baseline into a w x h canvas and copies the alpha, one
// byte a pixel, into `alpha`; 0 when it cannot.
// clang-format off
EM_JS(int, pb_text_canvas, (const char* family), {
  var t = globalThis.pinbounceText;
  if (!t) {
    var canvas = null;
    if (typeof OffscreenCanvas !== 'undefined') canvas = new OffscreenCanvas(1, 1);
    else if (typeof document !== 'undefined' && document.createElement)
      canvas = document.createElement('canvas');
    var ctx = canvas && canvas.getContext('2d', { willReadFrequently: true });
    if (!ctx) return 0;
    t = globalThis.pinbounceText = { canvas: canvas, ctx: ctx, family: UTF8ToString(family) };
  }
  var fonts = typeof document !== 'undefined' ? document.fonts : null;
  return fonts && fonts.check && fonts.check('16px "' + t.family + '"') ? 2 : 1;
});

EM_JS(double, pb_text_width, (const char* text, int size, int bold), {
  var t = globalThis.pinbounceText;
  t.ctx.font = (bold ? 'bold ' : 'normal ') + size + 'px "' + t.family + '", sans-serif';
  return t.ctx.measureText(UTF8ToString(text)).width;
});

EM_JS(int, pb_text_draw, (const char* text, int size, int bold, int ascent, int w, int h,
                          unsigned char* alpha), {
  var t = globalThis.pinbounceText;
  if (t.canvas.width < w) t.canvas.width = w;
  if (t.canvas.height < h) t.canvas.height = h;
  var ctx = t.ctx;
  ctx.clearRect(0, 0, w, h);
  ctx.font = (bold ? 'bold ' : 'normal ') + size + 'px "' + t.family + '", sans-serif';
  ctx.textBaseline = 'alphabetic';
  ctx.textAlign = 'left';
  ctx.fillStyle = '#ffffff';
  ctx.fillText(UTF8ToString(text), 0, ascent);
  var pixels = ctx.getImageData(0, 0, w, h).data;
  if (!pixels || pixels.length < w * h * 4) return 0;
  for (var i = 0, n = w * h; i < n; ++i) HEAPU8[alpha + i] = pixels[i * 4 + 3];
  return 1;
});
// clang-format on

namespace pb {

namespace {

struct CanvasState {
    std::set<char32_t> missing;  // characters already logged
    int canvas = 0;              // pb_text_canvas's last answer
};

CanvasState& state() {
    static CanvasState s;
    return s;
}

void checkGlyphs(std::string_view text) {
    for (char32_t cp : web::WebFont::missing(text))
        if (state().missing.insert(cp).second)
            log::warn("text: missing glyph " + web::WebFont::name(cp) + " in the web font " +
                      web::WebFont::kFile + " (in \"" + std::string(text.substr(0, 80)) +
                      "\"); the browser draws its own");
}

// The page names the font; a file given to TextCache::setFontPath is not read (the browser
// cannot open files of the module), but it counts as a change of font: caches start over.
class WebTextFont : public TextFont {
public:
    const std::string& file() const override { return file_; }

    bool metrics(int size, bool, TextCache::Line& line) override {
        web::FontMetrics m = web::WebFont::metrics(size);
        line.height = m.height;
        line.ascent = m.ascent;
        line.xHeight = m.xHeight;
        return true;
    }

    Extent measure(const std::string& text, int size, bool bold,
                   const TextCache::Line& line) override {
        checkGlyphs(text);
        double advance = pb_text_width(text.c_str(), size, bold ? 1 : 0);
        int width = std::isfinite(advance) && advance > 0
                        ? static_cast<int>(std::lround(std::min(advance, 1e7)))
                        : 0;
        return {width, line.height};
    }

    bool paint(const std::string& text, int size, bool bold, const TextCache::Line& line,
               Coverage& out) override {
        int w = line.width, h = line.height;
        if (w <= 0 || h <= 0) return false;
        out.width = w;
        out.height = h;
        out.alpha.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        return pb_text_draw(text.c_str(), size, bold ? 1 : 0, line.ascent, w, h,
                            out.alpha.data()) != 0;
    }

    // The browser keeps the font; no sizes are opened here.
    size_t openSizes() const override { return 0; }

private:
    std::string file_ = web::WebFont::kFile;
};

}  // namespace

bool textFontsReady() {
    CanvasState& s = state();
    // Once the canvas and the font are there they stay: no call into the page every text.
    if (s.canvas < 2) s.canvas = pb_text_canvas(web::WebFont::kFamily);
    if (s.canvas == 0) {
        warnTextOnce("text: this page has no canvas to draw texts on; texts are not drawn");
        return false;
    }
    if (s.canvas == 1)
        warnTextOnce(std::string("text: the font ") + web::WebFont::kFile +
                     " is not loaded; texts use the browser's sans-serif");
    return true;
}

std::unique_ptr<TextFont> openTextFont(const std::string&, int) {
    return std::make_unique<WebTextFont>();
}

}  // namespace pb
