/*
 * Finds the painter for a kind of picture and a name, and paints the plain shapes used when the
 * name is empty. Painters and fills go into one registry shared by the program, and findPainter
 * returns a pointer into it. An unknown name gives null and one warning per kind and name.
 */
#include "pb/render/Pictures.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

#include "pb/core/Log.h"
#include "pb/render/Paint.h"

namespace pb::art {

namespace {

using namespace paint;

const char* kindName(ArtKind kind) {
    switch (kind) {
        case ArtKind::Ball:
            return "ball";
        case ArtKind::Disc:
            return "disc";
        case ArtKind::Block:
            return "block";
        case ArtKind::Sprite:
            return "sprite";
        case ArtKind::Halo:
            return "halo";
    }
    return "picture";
}

// The kind is part of the key, so a ball and a sprite may share a name without clashing.
struct Key {
    ArtKind kind = ArtKind::Sprite;
    std::string name;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    size_t operator()(const Key& k) const {
        return std::hash<std::string>()(k.name) ^
               (static_cast<size_t>(k.kind) * 0x9e3779b97f4a7c15ull);
    }
};

// Painters are registered at start and read while drawing; the names already reported are the
// only state that changes later.
class Registry {
public:
    Registry() {
        auto disc = [](const PaintRequest& r) { return plainDisc(r.width, r.color, r.emission); };
        painters_[{ArtKind::Ball, ""}] = {disc, {}};
        painters_[{ArtKind::Disc, ""}] = {disc, {}};
        painters_[{ArtKind::Block, ""}] = {
            [](const PaintRequest& r) { return plainBlock(r.width, r.height, r.color); }, {}};
        // A null paint function marks a plain fill. Lookups still find the entry, so a fill
        // differs from an unknown name, which gives a null pointer.
        painters_[{ArtKind::Sprite, ""}] = {nullptr, {}};
        painters_[{ArtKind::Halo, ""}] = {[](const PaintRequest& r) { return halo(r.width); }, {}};
    }

    void add(ArtKind kind, std::string name, Painter painter) {
        std::lock_guard lock(mutex_);
        painters_[{kind, std::move(name)}] = std::move(painter);
    }

    const Painter* find(ArtKind kind, std::string_view name) {
        std::lock_guard lock(mutex_);
        // The probe is shared by all lookups, so it may be touched only while the lock is held.
        probe_.kind = kind;
        probe_.name.assign(name);
        if (auto it = painters_.find(probe_); it != painters_.end()) return &it->second;
        if (reported_.insert(probe_).second)
            log::warn(std::string("pictures: no ") + kindName(kind) + " picture is called " +
                      log::quote(name) + "; it is not drawn");
        return nullptr;
    }

private:
    std::mutex mutex_;
    // Node-based: a painter stays where it is while others are added.
    std::unordered_map<Key, Painter, KeyHash> painters_;
    struct Less {
        bool operator()(const Key& a, const Key& b) const {
            return a.kind != b.kind ? a.kind < b.kind : a.name < b.name;
        }
    };
    std::set<Key, Less> reported_;
    Key probe_;  // reused for lookups, so a hit allocates nothing
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void registerPainter(ArtKind kind, std::string name, PaintFn paint, DrawHints hints) {
    assert(paint && "a painter paints; a plain fill is registered with registerFill");
    registry().add(kind, std::move(name), {std::move(paint), hints});
}

// Only sprites can be fills; the other kinds need a paint function.
void registerFill(std::string name, DrawHints hints) {
    registry().add(ArtKind::Sprite, std::move(name), {nullptr, hints});
}

const Painter* findPainter(ArtKind kind, std::string_view name) {
    return registry().find(kind, name);
}

// Works in units where the disc's radius is 1 and turns distances back into pixels for the edge,
// so its softness is the same at every size. An empty size returns early, before the division by
// the radius.
PixelImage plainDisc(int size, Color color, float emission) {
    float half = static_cast<float>(size) * 0.5f;
    float r = half;  // the disc's radius in pixels
    if (r <= 0) return PixelImage(size, size);
    float px = 1.0f / r;  // one pixel in unit space
    return paintEach(size, size, [&](float x, float y) {
        float dx = (x - half) / r, dy = (y - half) / r;
        float dist = std::sqrt(dx * dx + dy * dy);
        float body = cover((dist - 1) * r);
        if (body <= 0) return P{};
        Color c = lighten(color, 0.12f * smooth(0.8f, -0.8f, dy) + emission * 0.15f);
        // The rim darkens over the last 2.5 pixels: at size 100 the radius is 50 and the darkening
        // starts at 0.95, which is 47.5 pixels out.
        c = mixc(c, mulc(color, 0.78f), smooth(1 - 2.5f * px, 1.0f, dist));
        return ink(c, body);
    });
}

PixelImage plainBlock(int width, int height, Color color) {
    float w = static_cast<float>(width), h = static_cast<float>(height);
    float hx = w * 0.5f, hy = h * 0.5f;
    return paintEach(width, height, [&](float x, float y) {
        float sd = sdBox(x - hx, y - hy, hx, hy, 0);
        Color body = lighten(color, 0.1f * smooth(0.6f, 0.0f, y / h));
        // Adding 1 to the distance moves the edge one pixel inwards, so what lies outside that
        // smaller box is a darker rim about a pixel wide.
        body = mixc(body, mulc(color, 0.75f), 1 - cover(sd + 1));
        return ink(body, cover(sd));
    });
}

PixelImage halo(int size) {
    float half = static_cast<float>(size) * 0.5f;
    return paintEach(size, size, [&](float x, float y) {
        float dx = (x - half) / half, dy = (y - half) / half;
        float f = clamp01(1 - std::sqrt(dx * dx + dy * dy));
        // The strength falls faster than the distance grows: 1 at the centre, 0.25 * 0.8 = 0.2
        // halfway and 0 at the edge. The corners lie beyond the circle, where the clamp keeps f at
        // 0.
        return ink(Color::white(), f * f * (0.6f + 0.4f * f));
    });
}

}  // namespace pb::art
