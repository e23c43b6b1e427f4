// The pictures the renderer draws with, painted once per look, size and colour by the painters
// registered by name (Pictures.h) and kept for later frames. Once the cache holds more than its
// byte budget, the least recently painted or asked for go first; a picture still held outside
// the cache (in the frame being drawn or the last one) stays, since dropping it would free
// nothing and the next frame would paint it again: a frame that draws with more than the budget
// keeps the cache over it by what the frame holds.
//
// Colours are baked in (only their red, green and blue: the drawing applies alpha, so fades
// cost nothing). Sizes are whole pixels, exactly as drawn, so a picture is copied one to one.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pb/math/Vector.h"
#include "pb/render/Pictures.h"
#include "pb/render/PixelImage.h"

namespace pb {

class Art {
public:
    // Steps of a looping scroll or turn (bands that slide, a swirl that turns).
    static constexpr int kPhases = 32;

    static constexpr size_t kDefaultByteBudget = size_t{16} << 20;

    explicit Art(size_t byteBudget = kDefaultByteBudget);

    // The picture of `name` as `kind` at `width` x `height` pixels. `phase` (0 to kPhases - 1)
    // picks the step of a scrolling look; `emission` 0 to 1. None for a name no painter is
    // registered for, a plain fill, or a size beyond any screen.
    std::shared_ptr<const PixelImage> get(ArtKind kind, std::string_view name, int width,
                                          int height, Color color, int phase = 0,
                                          float emission = 0);

    size_t count() const { return entries_.size(); }
    size_t bytes() const { return bytes_; }
    size_t byteBudget() const { return budget_; }
    // Drops pictures down to the new budget (keeping the newest).
    void setByteBudget(size_t bytes);
    void clear();

private:
    struct Key {
        ArtKind kind = ArtKind::Sprite;
        std::string name;
        int width = 0, height = 0;
        uint32_t rgb = 0;
        int phase = 0;
        int emission = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Entry {
        Key key;
        std::shared_ptr<const PixelImage> image;
    };
    void trim();
    void drop(std::list<Entry>::iterator entry);

    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
    size_t bytes_ = 0;
    size_t budget_;
    Key probe_;  // reused for lookups, so a hit allocates nothing
};

}  // namespace pb
