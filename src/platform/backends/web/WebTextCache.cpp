// The web's text cache until the browser paints text: the same sizes and bounds as the
// desktop's, but no font, so every text is a blank (null) line and nothing is drawn. The first
// text asked for logs one line.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "pb/core/Log.h"
#include "pb/render/TextCache.h"

namespace pb {

namespace {

constexpr size_t kMaxTextBytes = 4096;
constexpr int kMaxBucket = 512;

struct FontSettings {
    std::string path;
    int version = 0;
    bool warned = false;
};

FontSettings& settings() {
    static FontSettings s;
    return s;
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
    if (!s.warned) {
        s.warned = true;
        log::warn("text: the web build paints no text yet; texts are not drawn");
    }
    fontVersion_ = s.version;
    return false;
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
    return 0;
}

void TextCache::setByteBudget(size_t bytes) {
    byteBudget_ = bytes;
    trim();
}

void TextCache::trim() {
    while (entries_.size() > capacity_ || (bytes_ > byteBudget_ && entries_.size() > 1)) {
        index_.erase(entries_.back().key);
        entries_.pop_back();
    }
}

bool TextCache::contains(std::string_view text, float pixels, bool bold) const {
    Key k{std::string(text.substr(0, kMaxTextBytes)), bucket(pixels), bold};
    return index_.count(k) > 0;
}

const TextCache::Line* TextCache::get(std::string_view, float, bool) {
    ensureFont();
    return nullptr;
}

}  // namespace pb
