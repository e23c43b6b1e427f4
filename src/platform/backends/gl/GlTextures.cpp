/*
 * Finds or creates the texture behind an image and reports where its texels lie. place() looks the
 * image up by address; on a miss it takes an atlas slot from pack() or a whole texture from
 * ownTexture(), and fills it through upload(). Entries name their page by index, so pages are
 * cleared and refilled but not removed from pages_. endFrame() advances the frame number that
 * place() stamps on pages, and that stamp decides which page is given up when all are full. The GL
 * context must be current for the constructor, the destructor and the calls that reach the driver.
 */
#include "platform/backends/gl/GlTextures.h"

#include <algorithm>
#include <optional>
#include <string>

#include "pb/core/Log.h"
#include "platform/backends/gl/GlFunctions.h"

namespace pb {

namespace {

// Leaves the new texture bound. Its texels are undefined until upload() writes them, because
// TexImage2D gets no data here.
unsigned makeTexture(const GlFunctions& gl, int w, int h) {
    GLuint t = 0;
    gl.GenTextures(1, &t);
    gl.BindTexture(GL_TEXTURE_2D, t);
    // Linear: a bilinear sample is one fetch, and a nearest one samples a texel's centre.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // ES 2 and WebGL 1 sample a texture whose sides are not powers of two only with clamped edges
    // and a filter without mipmaps; images with a texture of their own can have any size.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    return t;
}

// Counts the driver's time of the calls in its scope, when asked to.
class InDriver {
public:
    explicit InDriver(CallTime* into) {
        if (into) scope_.emplace(*into);
    }

private:
    // Stays empty when no counter is set, so nothing is measured; otherwise the scope ends with
    // this object.
    std::optional<CallTime::Scope> scope_;
};

}  // namespace

GlTextures::GlTextures(const GlFunctions& gl) : gl_(gl) {
    GLint most = 0;
    gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    // The fallback covers a query that leaves the value at 0. Pages shrink with the driver's
    // limit: a limit of 512 gives 512 x 512 pages.
    maxTexture_ = most > 0 ? most : 2048;
    pageSize_ = std::min(kPageSize, maxTexture_);
}

GlTextures::~GlTextures() {
    for (Page& p : pages_) gl_.DeleteTextures(1, &p.texture);
    for (auto& [key, e] : entries_)
        if (e.texture) gl_.DeleteTextures(1, &e.texture);
    for (Spare& spare : spares_) gl_.DeleteTextures(1, &spare.texture);
}

// Only a spare of exactly the same size will do, since place() reports the image's size as the
// texture's. Its old texels remain until upload() overwrites them all. Erasing it from spares_
// hands the texture to the caller, so that it has one owner.
unsigned GlTextures::ownTexture(int width, int height) {
    for (auto it = spares_.begin(); it != spares_.end(); ++it) {
        if (it->width == width && it->height == height) {
            const unsigned texture = it->texture;
            spares_.erase(it);
            return texture;
        }
    }
    InDriver inDriver(driver_);
    return makeTexture(gl_, width, height);
}

// Does nothing for an atlas entry, whose own texture is 0. The caller must erase the entry right
// afterwards, or the texture would be held both there and in spares_.
void GlTextures::release(const Entry& e) {
    if (!e.texture) return;
    spares_.push_back({e.texture, e.width, e.height});
    if (spares_.size() > kSpareTextures) {
        InDriver inDriver(driver_);
        gl_.DeleteTextures(1, &spares_.front().texture);
        spares_.erase(spares_.begin());
    }
}

void GlTextures::upload(unsigned texture, int x, int y, const PixelImage& image) {
    // 0xAARRGGBB words to R, G, B, A bytes, a band of rows at a time, so that the staging
    // stays small whatever the picture's size.
    const int width = std::max(image.width, 1);
    // A picture 2000 wide takes 8000 bytes a row, so a band has 131 rows and a height of 1000
    // needs 8 bands, the last of 83 rows. The lower bound of 1 keeps the loop moving when a single
    // row exceeds the staging size.
    const int bandRows = std::max(1, kStagingBytes / (width * 4));
    {
        InDriver inDriver(driver_);
        gl_.BindTexture(GL_TEXTURE_2D, texture);
        // Rows in the staging buffer follow each other without gaps, and width * 4 is a multiple
        // of 4, so this alignment makes GL expect no padding.
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    for (int row = 0; row < image.height; row += bandRows) {
        const int rows = std::min(bandRows, image.height - row);
        const size_t first = static_cast<size_t>(row) * static_cast<size_t>(image.width);
        const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(image.width);
        staging_.resize(count * 4);
        uint8_t* out = staging_.data();
        for (size_t i = first; i < first + count; ++i) {
            const uint32_t p = image.pixels[i];
            *out++ = static_cast<uint8_t>(p >> 16);
            *out++ = static_cast<uint8_t>(p >> 8);
            *out++ = static_cast<uint8_t>(p);
            *out++ = static_cast<uint8_t>(p >> 24);
        }
        InDriver inDriver(driver_);
        gl_.TexSubImage2D(GL_TEXTURE_2D, 0, x, y + row, image.width, rows, GL_RGBA,
                          GL_UNSIGNED_BYTE, staging_.data());
    }
    ++uploads_;
}

// Reserves w x h texels and gives their corner in x and y, which stay untouched when the result is
// false. Space is only ever taken from the right end of a shelf or from below the last one; it
// comes back when clearPage() resets the whole page.
bool GlTextures::pack(Page& page, int w, int h, int& x, int& y) {
    // The lowest shelf that fits without wasting more than a third of its height.
    Shelf* best = nullptr;
    for (Shelf& s : page.shelves) {
        // For h = 30, shelves from 30 to 42 texels high qualify (30 + 10 + 2). The extra 2 gives
        // very low images some choice as well.
        if (s.height < h || s.next + w > pageSize_ || s.height > h + h / 3 + 2) continue;
        if (!best || s.height < best->height) best = &s;
    }
    if (!best) {
        // Only the height is checked for a new shelf; place() keeps w within pageSize_.
        if (page.top + h > pageSize_) return false;
        page.shelves.push_back({page.top, h, 0});
        page.top += h;
        // Taken after push_back, which may move the shelves in memory.
        best = &page.shelves.back();
    }
    x = best->next;
    y = best->y;
    best->next += w;
    return true;
}

int GlTextures::newPage() {
    Page p;
    {
        InDriver inDriver(driver_);
        p.texture = makeTexture(gl_, pageSize_, pageSize_);
    }
    pages_.push_back(std::move(p));
    return static_cast<int>(pages_.size()) - 1;
}

// Also drops entries whose images are still alive; place() then misses them and uploads them
// again. Entries with a texture of their own have page -1 and are never matched.
void GlTextures::clearPage(int index) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.page == index) {
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    Page& p = pages_[static_cast<size_t>(index)];
    p.shelves.clear();
    p.top = 0;
}

int GlTextures::deadPage() const {
    std::vector<bool> live(pages_.size(), false);
    for (const auto& [key, e] : entries_)
        if (e.page >= 0 && !e.image.expired()) live[static_cast<size_t>(e.page)] = true;
    // A page without shelves is passed over: it has nothing to reclaim, and pack() has already
    // been tried on it.
    for (size_t i = 0; i < live.size(); ++i)
        if (!live[i] && !pages_[i].shelves.empty()) return static_cast<int>(i);
    return -1;
}

GlTextures::Place GlTextures::place(const std::shared_ptr<const PixelImage>& image,
                                    const std::function<void()>& beforeClear) {
    const PixelImage* key = image.get();
    auto it = entries_.find(key);
    // A live entry for this address is this image: an address is reused only after the image
    // it held died.
    if (it != entries_.end() && it->second.image.expired()) {
        // release() reads the entry, so it has to run before the erase.
        release(it->second);
        entries_.erase(it);
        it = entries_.end();
    }
    if (it == entries_.end()) {
        Entry e;
        e.image = image;
        if (image->width > maxTexture_ || image->height > maxTexture_) {
            if (!warned_) {
                warned_ = true;
                log::warn("gl: a picture of " + std::to_string(image->width) + "x" +
                          std::to_string(image->height) +
                          " is larger than the largest texture; it is not drawn");
            }
            // No entry is stored, so the size is tested again at each call, but the warning
            // appears once.
            return {};
        }
        // A driver's pages may be smaller than the shelf limit (ES 2 promises only 64 texels).
        const int shelfLimit = std::min(kShelfLimit, pageSize_ - 2);
        // With 1024-texel pages a side of 512 still goes into the atlas and 513 does not. With
        // 256-texel pages the limit is 254, which fills the page exactly once the border is added.
        if (image->width > shelfLimit || image->height > shelfLimit) {
            e.texture = ownTexture(image->width, image->height);
            e.width = image->width;
            e.height = image->height;
            upload(e.texture, 0, 0, *image);
        } else {
            // One texel of space round each image keeps bilinear samples of its edges clean.
            const int w = image->width + 2, h = image->height + 2;
            // The order runs from cheap to costly: room on an existing page, a dead page, a new
            // page, and last a page with live images. After a clear or on a new page pack() cannot
            // fail, as w and h are at most pageSize_.
            int x = 0, y = 0, page = -1;
            for (size_t i = 0; i < pages_.size() && page < 0; ++i)
                if (pack(pages_[i], w, h, x, y)) page = static_cast<int>(i);
            if (page < 0 && (page = deadPage()) >= 0) {
                // Nothing on it is drawn any more: clearing it costs no upload and no batch.
                clearPage(page);
                pack(pages_[static_cast<size_t>(page)], w, h, x, y);
            }
            if (page < 0 && pages_.size() < static_cast<size_t>(kMaxPages)) {
                page = newPage();
                pack(pages_[static_cast<size_t>(page)], w, h, x, y);
            }
            if (page < 0) {
                // Full: the page drawn from least recently starts again.
                auto oldest = std::min_element(
                    pages_.begin(), pages_.end(),
                    [](const Page& a, const Page& b) { return a.lastUsed < b.lastUsed; });
                page = static_cast<int>(oldest - pages_.begin());
                // Draws batched earlier may still refer to texels on this page, so they must go
                // out before upload() overwrites them.
                if (beforeClear) beforeClear();
                clearPage(page);
                pack(pages_[static_cast<size_t>(page)], w, h, x, y);
            }
            e.page = page;
            // Steps over the border: an image of 30 x 20 packed at (100, 40) takes 32 x 22 texels
            // and has its first texel at (101, 41).
            e.x = x + 1;
            e.y = y + 1;
            upload(pages_[static_cast<size_t>(page)].texture, e.x, e.y, *image);
        }
        it = entries_.emplace(key, std::move(e)).first;
    }
    const Entry& e = it->second;
    if (e.page < 0) {
        return {e.texture, 0, 0, static_cast<float>(image->width),
                static_cast<float>(image->height)};
    }
    Page& p = pages_[static_cast<size_t>(e.page)];
    // Stamped on hits as well as uploads, so a page used in this frame is given up only if every
    // page was.
    p.lastUsed = frame_;
    return {p.texture, static_cast<float>(e.x), static_cast<float>(e.y),
            static_cast<float>(pageSize_), static_cast<float>(pageSize_)};
}

void GlTextures::endFrame() {
    ++frame_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Dead atlas entries stay, since a single slot cannot be returned to a shelf.
        if (it->second.page < 0 && it->second.image.expired()) {
            release(it->second);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace pb
