// The text cache of both builds: the size buckets, the least-recently-used texts within their
// count and byte budget, and the lines made through the platform's TextFont.
#include "pb/render/TextCache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <list>
#include <set>

#include "pb/core/Log.h"
#include "platform/render/draw/TextFont.h"

namespace pb {

namespace {

// Texts longer than this are cut: a runaway string must not make a picture of megabytes.
constexpr size_t kMaxTextBytes = 4096;
constexpr int kMaxBucket = 512;
constexpr int64_t kMaxTextPixels = int64_t{16} << 20;
// The golden ratio's bits, as wide as a hash.
constexpr size_t kGolden = sizeof(size_t) >= 8 ? static_cast<size_t>(0x9e3779b97f4a7c15ull)
                                               : static_cast<size_t>(0x9e3779b1u);

// The process-wide font choice: the file the executable names, or the platform's own.
struct FontSettings {
    std::string path;
    int version = 0;
    std::set<std::string> warned;  // one line per problem, however many caches meet it
};

FontSettings& settings() {
    static FontSettings s;
    return s;
}

// The white coverage of a painted line, premultiplied.
std::shared_ptr<PixelImage> whiteCoverage(const TextFont::Coverage& coverage) {
    auto img = std::make_shared<PixelImage>(coverage.width, coverage.height);
    for (int y = 0; y < coverage.height; ++y) {
        const uint8_t* src = coverage.alpha.data() + static_cast<size_t>(y) * coverage.width;
        uint32_t* dst = img->row(y);
        for (int x = 0; x < coverage.width; ++x) dst[x] = uint32_t{src[x]} * 0x01010101u;
    }
    return img;
}

}  // namespace

void warnTextOnce(const std::string& line) {
    if (settings().warned.insert(line).second) log::warn(line);
}

size_t TextCache::KeyHash::operator()(const Key& k) const {
    return std::hash<std::string>()(k.text) ^ (static_cast<size_t>(k.size) * kGolden) ^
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
    if (!textFontsReady()) return false;
    FontSettings& s = settings();
    if (font_ && fontVersion_ == s.version) return !fontFile_.empty();
    // The font choice changed (or this is the first text): start over with it.
    clear();
    font_ = openTextFont(s.path, s.version);
    fontFile_ = font_->file();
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
    return font_ ? font_->openSizes() : 0;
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
    Line line;
    line.pixelSize = size;
    if (!font_->metrics(size, bold, line)) return nullptr;
    TextFont::Extent extent;
    if (!probe_.text.empty()) extent = font_->measure(probe_.text, size, bold, line);
    line.width = extent.width;
    // A picture of a text this large would take hundreds of megabytes: not drawn.
    bool tooLarge =
        static_cast<int64_t>(extent.width) * std::max(extent.height, 1) > kMaxTextPixels;
    if (tooLarge)
        warnTextOnce("text: a text of " + std::to_string(extent.width) + "x" +
                     std::to_string(extent.height) + " pixels is too large to draw");
    TextFont::Coverage coverage;
    if (!probe_.text.empty() && !tooLarge &&
        font_->paint(probe_.text, size, bold, line, coverage)) {
        line.image = whiteCoverage(coverage);
        if (line.width == 0) line.width = line.image->width;
    }
    if (line.image) bytes_ += line.image->bytes();
    entries_.push_front({probe_, std::move(line)});
    index_.emplace(probe_, entries_.begin());
    const Line* result = &entries_.front().line;
    trim();
    return result;
}

}  // namespace pb
