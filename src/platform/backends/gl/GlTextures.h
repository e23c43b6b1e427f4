// The pictures of a frame as textures: each image (by identity) is uploaded once, the first
// time it is drawn, into an atlas page (a shelf packer over 1024 x 1024 pages, or the driver's
// largest texture if smaller); an image too big for a shelf gets a texture of its own. An
// entry lives while its image does: a weak reference tells when the image died, and dead
// entries give their place back when their page is next cleared.
//
// The pages are bounded (kMaxPages, 32 MiB: about what the pictures themselves may take, the
// art's and the texts' budgets). When none has room, a page whose images have all died starts
// again before a new page is made, so that the atlas grows only with pictures still in use;
// with every page in use, the page used least recently is cleared and its live images are
// uploaded again when next drawn.
//
// A texture of its own whose image died is kept aside (up to kSpareTextures of them) for the
// next image of its size: a picture made anew every frame (a scrolling look) then reuses one
// texture instead of having the driver allocate and free one each frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "pb/core/CallTime.h"
#include "pb/render/PixelImage.h"

namespace pb {

struct GlFunctions;

class GlTextures {
public:
    static constexpr int kPageSize = 1024;
    static constexpr int kMaxPages = 8;
    // Images up to this size in both directions share the atlas pages.
    static constexpr int kShelfLimit = 512;
    // Pictures go to the driver through a staging buffer of at most this many bytes (or one
    // row, if a row is longer).
    static constexpr int kStagingBytes = 1 << 20;
    // Textures of their own kept for reuse.
    static constexpr size_t kSpareTextures = 4;

    // Where an image's texel (0, 0) lies, in texels of `texture`, which is `size` texels big.
    struct Place {
        unsigned texture = 0;
        float x = 0, y = 0;
        float width = 0, height = 0;  // the texture's size
    };

    explicit GlTextures(const GlFunctions& gl);
    ~GlTextures();
    GlTextures(const GlTextures&) = delete;
    GlTextures& operator=(const GlTextures&) = delete;

    // The texture holding the image, uploaded now if it is not there yet. `beforeClear` runs
    // before a page in use is cleared to make room (the caller draws what it has batched).
    // A texture of 0 when the image cannot be held (larger than the driver allows).
    Place place(const std::shared_ptr<const PixelImage>& image,
                const std::function<void()>& beforeClear);
    // Ends a frame: textures of their own whose images died are freed.
    void endFrame();
    // Adds the time of the driver's calls (uploads, new and freed textures) to `into` from now
    // on; null stops it. The caller keeps `into` alive meanwhile.
    void countDriverTime(CallTime* into) { driver_ = into; }

    size_t uploads() const { return uploads_; }
    size_t pages() const { return pages_.size(); }
    size_t images() const { return entries_.size(); }

private:
    struct Shelf {
        int y = 0, height = 0, next = 0;
    };
    struct Page {
        unsigned texture = 0;
        std::vector<Shelf> shelves;
        int top = 0;  // the first free row under the shelves
        int64_t lastUsed = 0;
    };
    struct Entry {
        std::weak_ptr<const PixelImage> image;
        int page = -1;         // -1: a texture of its own
        unsigned texture = 0;  // its own texture
        int x = 0, y = 0;
        int width = 0, height = 0;  // the image's size
    };
    struct Spare {
        unsigned texture = 0;
        int width = 0, height = 0;
    };

    bool pack(Page& page, int w, int h, int& x, int& y);
    int newPage();
    void clearPage(int index);
    // A page none of whose images lives any more, or -1.
    int deadPage() const;
    void upload(unsigned texture, int x, int y, const PixelImage& image);
    // A texture of its own for an image of this size: a spare one, else a new one.
    unsigned ownTexture(int width, int height);
    // The texture of a dead entry of its own: kept as a spare, the oldest spare freed.
    void release(const Entry& e);

    const GlFunctions& gl_;
    int pageSize_ = kPageSize;
    int maxTexture_ = kPageSize;
    std::vector<Page> pages_;
    std::unordered_map<const PixelImage*, Entry> entries_;
    std::vector<Spare> spares_;  // the oldest first
    std::vector<uint8_t> staging_;
    int64_t frame_ = 0;
    size_t uploads_ = 0;
    bool warned_ = false;
    CallTime* driver_ = nullptr;
};

}  // namespace pb
