// The web's text cache: the desktop's buckets, LRU and budgets, with each line drawn by the
// browser. A canvas 2D context (an OffscreenCanvas, or a canvas of the page) fills the text in
// white with the shipped font (WebFont, loaded by the page before the game starts), and its
// alpha becomes the line's coverage. The line height, ascent and x-height come from the font's
// own metrics, rounded as the desktop rounds them; the width is the browser's advance. Where
// there is no canvas (node), texts are blank lines, as with no font on the desktop, and one line
// is logged. A character the font lacks logs one line, once.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pb/core/Log.h"
#include "pb/render/TextCache.h"
#include "platform/backends/web/WebFont.h"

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

// As the desktop's: a runaway string must not make a picture of megabytes.
constexpr size_t kMaxTextBytes = 4096;
constexpr int kMaxBucket = 512;
constexpr int64_t kMaxTextPixels = int64_t{16} << 20;

struct FontSettings {
    std::string path;
    int version = 0;
    std::set<std::string> warned;  // one line per problem, however many caches meet it
    std::set<char32_t> missing;    // characters already logged
    int canvas = 0;                // pb_text_canvas's last answer
};

FontSettings& settings() {
    static FontSettings s;
    return s;
}

void warnOnce(const std::string& line) {
    if (settings().warned.insert(line).second) log::warn(line);
}

void checkGlyphs(std::string_view text) {
    for (char32_t cp : web::WebFont::missing(text))
        if (settings().missing.insert(cp).second)
            log::warn("text: missing glyph " + web::WebFont::name(cp) + " in the web font " +
                      web::WebFont::kFile + " (in \"" + std::string(text.substr(0, 80)) +
                      "\"); the browser draws its own");
}

}  // namespace

struct TextCache::Fonts {};

size_t TextCache::KeyHash::operator()(const Key& k) const {
    return std::hash<std::string>()(k.text) ^ (static_cast<size_t>(k.size) * 0x9e3779b1u) ^
           (k.bold ? 0x51ed27u : 0u);
}

TextCache::TextCache(size_t capacity, size_t byteBudget)
    : capacity_(std::max<size_t>(1, capacity)), byteBudget_(byteBudget) {}

TextCache::~TextCache() = default;

// The page names the font; a file given here is not read (the browser cannot open files of
// the module), but it counts as a change of font: caches start over.
void TextCache::setFontPath(std::string path) {
    FontSettings& s = settings();
    if (s.path == path) return;
    s.path = std::move(path);
    ++s.version;
}

std::string TextCache::fontPath() {
    return settings().path;
}

int TextCache::bucket(float pixels) {
    if (!(pixels >= 1.0f)) return 0;
    float p = std::min(pixels, static_cast<float>(kMaxBucket));
    int step = p <= 24 ? 1 : (p <= 64 ? 2 : (p <= 128 ? 4 : 8));
    int b = static_cast<int>(std::lround(p / static_cast<float>(step))) * step;
    return std::clamp(b, 4, kMaxBucket);
}

bool TextCache::ensureFont() {
    FontSettings& s = settings();
    // Once the canvas and the font are there they stay: no call into the page every text.
    if (s.canvas < 2) s.canvas = pb_text_canvas(web::WebFont::kFamily);
    int canvas = s.canvas;
    if (canvas == 0) {
        warnOnce("text: this page has no canvas to draw texts on; texts are not drawn");
        return false;
    }
    if (canvas == 1)
        warnOnce(std::string("text: the font ") + web::WebFont::kFile +
                 " is not loaded; texts use the browser's sans-serif");
    if (fonts_ && fontVersion_ == s.version) return true;
    clear();
    fonts_ = std::make_unique<Fonts>();
    fontFile_ = web::WebFont::kFile;
    fontVersion_ = s.version;
    return true;
}

void TextCache::clear() {
    index_.clear();
    entries_.clear();
    bytes_ = 0;
}

void TextCache::setCapacity(size_t capacity) {
    capacity_ = std::max<size_t>(1, capacity);
    trim();
}

// The browser keeps the font; no sizes are opened here.
size_t TextCache::openFonts() const {
    return 0;
}

void TextCache::setByteBudget(size_t bytes) {
    byteBudget_ = bytes;
    trim();
}

void TextCache::trim() {
    while (entries_.size() > capacity_ || (bytes_ > byteBudget_ && entries_.size() > 1)) {
        if (const auto& image = entries_.back().line.image) bytes_ -= image->bytes();
        index_.erase(entries_.back().key);
        entries_.pop_back();
    }
}

bool TextCache::contains(std::string_view text, float pixels, bool bold) const {
    Key k{std::string(text.substr(0, kMaxTextBytes)), bucket(pixels), bold};
    return index_.count(k) > 0;
}

const TextCache::Line* TextCache::get(std::string_view text, float pixels, bool bold) {
    int size = bucket(pixels);
    if (size <= 0 || !ensureFont()) return nullptr;
    probe_.text.assign(text.substr(0, kMaxTextBytes));
    probe_.size = size;
    probe_.bold = bold;
    if (auto it = index_.find(probe_); it != index_.end()) {
        entries_.splice(entries_.begin(), entries_, it->second);
        return &it->second->line;
    }
    checkGlyphs(probe_.text);
    web::FontMetrics m = web::WebFont::metrics(size);
    Line line;
    line.pixelSize = size;
    line.height = m.height;
    line.ascent = m.ascent;
    line.xHeight = m.xHeight;
    if (!probe_.text.empty()) {
        double advance = pb_text_width(probe_.text.c_str(), size, bold ? 1 : 0);
        line.width = std::isfinite(advance) && advance > 0
                         ? static_cast<int>(std::lround(std::min(advance, 1e7)))
                         : 0;
    }
    int w = line.width, h = line.height;
    bool tooLarge = static_cast<int64_t>(w) * std::max(h, 1) > kMaxTextPixels;
    if (tooLarge)
        warnOnce("text: a text of " + std::to_string(w) + "x" + std::to_string(h) +
                 " pixels is too large to draw");
    if (w > 0 && h > 0 && !tooLarge) {
        std::vector<unsigned char> alpha(static_cast<size_t>(w) * static_cast<size_t>(h));
        if (pb_text_draw(probe_.text.c_str(), size, bold ? 1 : 0, line.ascent, w, h,
                         alpha.data())) {
            auto img = std::make_shared<PixelImage>(w, h);
            for (int y = 0; y < h; ++y) {
                uint32_t* dst = img->row(y);
                const unsigned char* src = alpha.data() + static_cast<size_t>(y) * w;
                for (int x = 0; x < w; ++x) {
                    uint32_t a = src[x];
                    dst[x] = (a << 24) | (a << 16) | (a << 8) | a;
                }
            }
            line.image = std::move(img);
        }
    }
    if (line.image) bytes_ += line.image->bytes();
    entries_.push_front({probe_, std::move(line)});
    index_.emplace(probe_, entries_.begin());
    const Line* result = &entries_.front().line;
    trim();
    return result;
}

}  // namespace pb
