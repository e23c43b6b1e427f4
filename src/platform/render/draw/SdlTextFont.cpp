// The desktop's text font: the file the executable names or fontconfig's CJK font, opened
// through SDL_ttf at each size used, which measures and paints the lines.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "pb/core/Log.h"
#include "platform/render/draw/TextFont.h"

namespace pb {

namespace {

// Font sizes kept open at once.
constexpr size_t kMaxOpenFonts = 12;

// A font file and the face inside it, since a collection file holds several. An empty file name
// means no font.
struct FontChoice {
    std::string file;
    int index = 0;
};

// Proves by a trial opening that SDL_ttf can read the face, which a path from fontconfig alone
// does not show.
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
    // Fontconfig is started once; if that fails, every later call returns an empty choice.
    static bool fcReady = FcInit() == FcTrue;
    if (!fcReady) return out;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return out;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (lang) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    // Both substitutions must come before FcFontMatch, which expects a pattern completed by the
    // configuration's rules and the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    if (found) {
        // The string belongs to the found pattern, so it is copied into the result before that
        // pattern is destroyed.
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

// The font of the choice numbered `version`: found once, however many caches open it.
const FontChoice& chosenFont(const std::string& path, int version) {
    // Versions start at 0 and count up, so -1 matches none and the first call resolves. An empty
    // result is kept too, and the search is not repeated until the version changes.
    static int resolvedVersion = -1;
    static FontChoice resolved;
    if (resolvedVersion == version) return resolved;
    resolvedVersion = version;
    resolved = {};
    std::string problem;
    if (!path.empty()) {
        FontChoice given{path, 0};
        if (opens(given)) {
            resolved = given;
            return resolved;
        }
        // The error_code overload keeps a failing file check from throwing.
        std::error_code ec;
        problem =
            "the font file " + log::quote(path) +
            (std::filesystem::is_regular_file(path, ec) ? " cannot be opened" : " is not there");
    }
    bool cjk = false;
    // Fontconfig answers with its nearest font even when the family is not installed, so the
    // language and the cjk flag matter here. A second match overwrites the flag, which then
    // describes the font finally taken.
    FontChoice best = match("WenQuanYi Micro Hei", "zh-cn", cjk);
    if (!opens(best)) {
        best = match("sans-serif", nullptr, cjk);
        if (!opens(best)) best = {};
    }
    if (best.file.empty()) {
        warnTextOnce("text: " + (problem.empty() ? std::string("no font was found") : problem) +
                     " and fontconfig offers no font; texts are not drawn");
        return resolved;
    }
    // A problem with the named file is reported in preference to missing Chinese characters.
    if (!cjk && problem.empty())
        problem = "no font with Chinese characters was found (WenQuanYi Micro Hei)";
    if (!problem.empty()) warnTextOnce("text: " + problem + "; using " + best.file);
    resolved = best;
    return resolved;
}

// Owns one TTF handle for each size and weight in use, all reached through at(). Call metrics
// first for a size and weight and go on only if it succeeds, as TextCache::get does: measure and
// paint take the handle as given.
class SdlTextFont : public TextFont {
public:
    explicit SdlTextFont(FontChoice choice) : choice_(std::move(choice)) {}
    ~SdlTextFont() override {
        for (auto& [key, font] : open_) TTF_CloseFont(font);
    }
    // A copy would close the same handles a second time.
    SdlTextFont(const SdlTextFont&) = delete;
    SdlTextFont& operator=(const SdlTextFont&) = delete;

    const std::string& file() const override { return choice_.file; }

    bool metrics(int size, bool bold, TextCache::Line& line) override {
        TTF_Font* font = at(size, bold);
        if (!font) {
            warnTextOnce("text: " + choice_.file + " cannot be opened at size " +
                         std::to_string(size));
            return false;
        }
        line.height = TTF_FontHeight(font);
        line.ascent = TTF_FontAscent(font);
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        // The top of the letter x above the baseline is the x-height; without that glyph, half the
        // ascent stands in, so 20 gives 10.
        line.xHeight = TTF_GlyphMetrics32(font, 'x', &minx, &maxx, &miny, &maxy, &advance) == 0
                           ? maxy
                           : line.ascent / 2;
        return true;
    }

    Extent measure(const std::string& text, int size, bool bold, const TextCache::Line&) override {
        int w = 0, h = 0;
        // A failed measurement gives a zero width, which TextCache::get replaces with the
        // picture's width if painting succeeds.
        if (TTF_SizeUTF8(at(size, bold), text.c_str(), &w, &h) != 0) return {};
        return {w, h};
    }

    bool paint(const std::string& text, int size, bool bold, const TextCache::Line&,
               Coverage& out) override {
        // Painted in opaque white because only the alpha is kept; the text's color is applied when
        // it is drawn.
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended(at(size, bold), text.c_str(), {255, 255, 255, 255});
        // The loop below reads alpha from the top byte, so another format is converted first. The
        // old surface is freed either way, and a failed conversion falls into the null check.
        if (surface && surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
            SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(surface);
            surface = converted;
        }
        if (!surface) return false;
        out.width = surface->w;
        out.height = surface->h;
        out.alpha.resize(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h));
        SDL_LockSurface(surface);
        for (int y = 0; y < surface->h; ++y) {
            const auto* src = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
            uint8_t* dst = out.alpha.data() + static_cast<size_t>(y) * surface->w;
            for (int x = 0; x < surface->w; ++x) dst[x] = static_cast<uint8_t>(src[x] >> 24);
        }
        SDL_UnlockSurface(surface);
        SDL_FreeSurface(surface);
        return true;
    }

    size_t openSizes() const override { return open_.size(); }

private:
    // The font at a size, opened on first use; null when it cannot be (remembered: no retry
    // every frame).
    TTF_Font* at(int size, bool bold) {
        // Size and weight share one number: size 20 is 40 plain and 41 bold.
        int key = size * 2 + (bold ? 1 : 0);
        for (auto it = open_.begin(); it != open_.end(); ++it)
            if (it->first == key) {
                // Splicing moves the node to the front without invalidating the iterator, so it
                // can still be read afterwards.
                open_.splice(open_.begin(), open_, it);
                return it->second;
            }
        if (failed_.count(key)) return nullptr;
        TTF_Font* font = TTF_OpenFontIndex(choice_.file.c_str(), size, choice_.index);
        if (!font) {
            failed_.insert(key);
            return nullptr;
        }
        if (bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        open_.emplace_front(key, font);
        // The new font is at the front and eviction works from the back, so the handle returned is
        // never the one closed. Later calls may close it, so callers must not store it.
        while (open_.size() > kMaxOpenFonts) {
            TTF_CloseFont(open_.back().second);
            open_.pop_back();
        }
        return font;
    }

    FontChoice choice_;
    // Open sizes, the most recently used first: each holds the font library's own tables and
    // glyphs, so only the last few stay open.
    std::list<std::pair<int, TTF_Font*>> open_;  // bucket * 2 + bold
    // Keys, in the same form as those of open_, that could not be opened; they stay for this
    // object's lifetime.
    std::set<int> failed_;
};

}  // namespace

bool textFontsReady() {
    // Runs once for the process, so a failed start is logged once and never retried. A library
    // already started elsewhere is used as it is.
    static bool ready = [] {
        if (TTF_WasInit() || TTF_Init() == 0) return true;
        log::warn(std::string("text: SDL_ttf could not start (") + TTF_GetError() +
                  "); texts are not drawn");
        return false;
    }();
    return ready;
}

// Returns an object even when no font was found; its empty file() tells TextCache::ensureFont that
// texts cannot be drawn.
std::unique_ptr<TextFont> openTextFont(const std::string& path, int version) {
    return std::make_unique<SdlTextFont>(chosenFont(path, version));
}

}  // namespace pb
