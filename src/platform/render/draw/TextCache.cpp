#include "pb/render/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <set>

#include "pb/core/Log.h"

namespace pb {

namespace {

// Texts longer than this are cut: a runaway string must not make a picture of megabytes.
constexpr size_t kMaxTextBytes = 4096;
constexpr int kMaxBucket = 512;
// Font sizes kept open at once.
constexpr size_t kMaxOpenFonts = 12;
constexpr int64_t kMaxTextPixels = int64_t{16} << 20;

struct FontChoice {
    std::string file;
    int index = 0;
};

// The process-wide font: the file the executable names, or fontconfig's choice.
struct FontSettings {
    std::string path;
    int version = 0;
    int resolvedVersion = -1;
    FontChoice resolved;
    std::set<std::string> warned;  // one line per problem, however many caches meet it
};

FontSettings& settings() {
    static FontSettings s;
    return s;
}

bool ttfReady() {
    static bool ready = [] {
        if (TTF_WasInit() || TTF_Init() == 0) return true;
        log::warn(std::string("text: SDL_ttf could not start (") + TTF_GetError() +
                  "); texts are not drawn");
        return false;
    }();
    return ready;
}

bool opens(const FontChoice& f) {
    if (f.file.empty()) return false;
    TTF_Font* font = TTF_OpenFontIndex(f.file.c_str(), 16, f.index);
    if (!font) return false;
    TTF_CloseFont(font);
    return true;
}

// Fontconfig's best match for a family and language; `cjk` tells whether it has Chinese.
FontChoice match(const char* family, const char* lang, bool& cjk) {
    FontChoice out;
    cjk = false;
    static bool fcReady = FcInit() == FcTrue;
    if (!fcReady) return out;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return out;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (lang) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    if (found) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file)
            out.file = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
        FcCharSet* chars = nullptr;
        if (FcPatternGetCharSet(found, FC_CHARSET, 0, &chars) == FcResultMatch && chars)
            cjk = FcCharSetHasChar(chars, 0x5173) && FcCharSetHasChar(chars, 0x5361);  // 关卡
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pattern);
    return out;
}

void warnOnce(const std::string& line) {
    if (settings().warned.insert(line).second) log::warn(line);
}

const FontChoice& chosenFont() {
    FontSettings& s = settings();
    if (s.resolvedVersion == s.version) return s.resolved;
    s.resolvedVersion = s.version;
    s.resolved = {};
    std::string problem;
    if (!s.path.empty()) {
        FontChoice given{s.path, 0};
        if (opens(given)) {
            s.resolved = given;
            return s.resolved;
        }
        std::error_code ec;
        problem =
            "the font file " + log::quote(s.path) +
            (std::filesystem::is_regular_file(s.path, ec) ? " cannot be opened" : " is not there");
    }
    bool cjk = false;
    FontChoice best = match("WenQuanYi Micro Hei", "zh-cn", cjk);
    if (!opens(best)) {
        best = match("sans-serif", nullptr, cjk);
        if (!opens(best)) best = {};
    }
    if (best.file.empty()) {
        warnOnce("text: " + (problem.empty() ? std::string("no font was found") : problem) +
                 " and fontconfig offers no font; texts are not drawn");
        return s.resolved;
    }
    if (!cjk && problem.empty())
        problem = "no font with Chinese characters was found (WenQuanYi Micro Hei)";
    if (!problem.empty()) warnOnce("text: " + problem + "; using " + best.file);
    s.resolved = best;
    return s.resolved;
}

}  // namespace

struct TextCache::Fonts {
    FontChoice choice;
    // Open sizes, the most recently used first: each holds the font library's own tables and
    // glyphs, so only the last few stay open.
    std::list<std::pair<int, TTF_Font*>> open;  // bucket * 2 + bold
    std::set<int> failed;                       // remembered: no retry every frame

    ~Fonts() {
        for (auto& [key, font] : open) TTF_CloseFont(font);
    }
    TTF_Font* at(int size, bool bold) {
        int key = size * 2 + (bold ? 1 : 0);
        for (auto it = open.begin(); it != open.end(); ++it)
            if (it->first == key) {
                open.splice(open.begin(), open, it);
                return it->second;
            }
        if (failed.count(key)) return nullptr;
        TTF_Font* font = TTF_OpenFontIndex(choice.file.c_str(), size, choice.index);
        if (!font) {
            failed.insert(key);
            return nullptr;
        }
        if (bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        open.emplace_front(key, font);
        while (open.size() > kMaxOpenFonts) {
            TTF_CloseFont(open.back().second);
            open.pop_back();
        }
        return font;
    }
};

size_t TextCache::KeyHash::operator()(const Key& k) const {
    return std::hash<std::string>()(k.text) ^
           (static_cast<size_t>(k.size) * 0x9e3779b97f4a7c15ull) ^ (k.bold ? 0x51ed27u : 0u);
}

TextCache::TextCache(size_t capacity, size_t byteBudget)
    : capacity_(std::max<size_t>(1, capacity)), byteBudget_(byteBudget) {}

TextCache::~TextCache() = default;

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
    if (!ttfReady()) return false;
    FontSettings& s = settings();
    if (fonts_ && fontVersion_ == s.version) return !fontFile_.empty();
    // The font choice changed (or this is the first text): start over with it.
    clear();
    fonts_ = std::make_unique<Fonts>();
    fonts_->choice = chosenFont();
    fontFile_ = fonts_->choice.file;
    fontVersion_ = s.version;
    return !fontFile_.empty();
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

size_t TextCache::openFonts() const {
    return fonts_ ? fonts_->open.size() : 0;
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
    TTF_Font* font = fonts_->at(size, bold);
    if (!font) {
        warnOnce("text: " + fontFile_ + " cannot be opened at size " + std::to_string(size));
        return nullptr;
    }
    Line line;
    line.pixelSize = size;
    line.height = TTF_FontHeight(font);
    line.ascent = TTF_FontAscent(font);
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    line.xHeight = TTF_GlyphMetrics32(font, 'x', &minx, &maxx, &miny, &maxy, &advance) == 0
                       ? maxy
                       : line.ascent / 2;
    int w = 0, h = 0;
    if (!probe_.text.empty() && TTF_SizeUTF8(font, probe_.text.c_str(), &w, &h) == 0)
        line.width = w;
    // A picture of a text this large would take hundreds of megabytes: not drawn.
    bool tooLarge = static_cast<int64_t>(w) * std::max(h, 1) > kMaxTextPixels;
    if (tooLarge)
        warnOnce("text: a text of " + std::to_string(w) + "x" + std::to_string(h) +
                 " pixels is too large to draw");
    if (!probe_.text.empty() && !tooLarge) {
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended(font, probe_.text.c_str(), {255, 255, 255, 255});
        if (surface && surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
            SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(surface);
            surface = converted;
        }
        if (surface) {
            auto img = std::make_shared<PixelImage>(surface->w, surface->h);
            SDL_LockSurface(surface);
            for (int y = 0; y < surface->h; ++y) {
                const auto* src = reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
                uint32_t* dst = img->row(y);
                for (int x = 0; x < surface->w; ++x) {
                    uint32_t a = src[x] >> 24;
                    dst[x] = (a << 24) | (a << 16) | (a << 8) | a;
                }
            }
            SDL_UnlockSurface(surface);
            SDL_FreeSurface(surface);
            if (line.width == 0) line.width = img->width;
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
