#include "pb/render/Art.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <functional>
#include <iterator>

namespace pb {

namespace {
// Pictures larger than this (a sprite stretched over a whole screen by mistake) are refused
// rather than painted.
constexpr int kMaxSide = 4096;
}  // namespace

size_t Art::KeyHash::operator()(const Key& k) const {
    size_t h = std::hash<std::string>()(k.name);
    auto mixIn = [&h](uint64_t v) {
        h ^= std::hash<uint64_t>()(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    };
    mixIn(static_cast<uint64_t>(k.kind));
    mixIn((static_cast<uint64_t>(static_cast<uint32_t>(k.width)) << 32) |
          static_cast<uint32_t>(k.height));
    mixIn((static_cast<uint64_t>(k.rgb) << 16) ^ (static_cast<uint64_t>(k.phase) << 8) ^
          static_cast<uint64_t>(k.emission));
    return h;
}

Art::Art(size_t byteBudget) : budget_(byteBudget) {}

void Art::clear() {
    index_.clear();
    entries_.clear();
    bytes_ = 0;
}

std::shared_ptr<const PixelImage> Art::get(ArtKind kind, std::string_view name, int width,
                                           int height, Color color, int phase, float emission) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    auto channel = [](float v) {
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    probe_.kind = kind;
    probe_.name.assign(name);
    probe_.width = width;
    probe_.height = height;
    probe_.rgb = (channel(color.r) << 16) | (channel(color.g) << 8) | channel(color.b);
    probe_.phase = ((phase % kPhases) + kPhases) % kPhases;
    probe_.emission = static_cast<int>(std::lround(std::clamp(emission, 0.0f, 1.0f) * 20.0f));

    if (auto it = index_.find(probe_); it != index_.end()) {
        entries_.splice(entries_.begin(), entries_, it->second);
        return it->second->image;
    }

    const art::Painter* painter = art::findPainter(kind, name);
    if (!painter || !painter->paint) return nullptr;
    // Paint from the quantised key, so equal keys give equal pictures.
    art::PaintRequest request;
    request.width = width;
    request.height = height;
    request.color = {static_cast<float>((probe_.rgb >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((probe_.rgb >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(probe_.rgb & 0xFF) / 255.0f, 1};
    request.scroll = static_cast<float>(probe_.phase) / kPhases;
    request.emission = static_cast<float>(probe_.emission) / 20.0f;
    PixelImage picture = painter->paint(request);
    assert(picture.width == width && picture.height == height && "a painter paints the size asked");
    auto image = std::make_shared<const PixelImage>(std::move(picture));
    entries_.push_front({probe_, image});
    index_.emplace(probe_, entries_.begin());
    bytes_ += image->bytes();
    trim();
    return image;
}

void Art::setByteBudget(size_t bytes) {
    budget_ = bytes;
    trim();
}

void Art::drop(std::list<Entry>::iterator entry) {
    bytes_ -= entry->image->bytes();
    index_.erase(entry->key);
    entries_.erase(entry);
}

void Art::trim() {
    if (bytes_ <= budget_ || entries_.size() <= 1) return;
    // The newest picture stays, even when it alone is over the budget. The pictures nothing
    // else holds go, oldest first. One that a frame still holds stays: dropping it would free
    // nothing, and the next frame would paint it again (a frame that draws with more than the
    // budget would paint its pictures in every frame).
    const auto newest = entries_.begin();
    for (auto it = std::prev(entries_.end()); bytes_ > budget_ && it != newest;) {
        auto older = std::prev(it);
        if (it->image.use_count() == 1) drop(it);
        it = older;
    }
}

}  // namespace pb
