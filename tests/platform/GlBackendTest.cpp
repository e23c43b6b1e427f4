// The graphics card's backend on lists made by hand, against the rasteriser: more pictures in
// one frame than the atlas pages hold (a page is cleared halfway through the frame and what
// was drawn from it stays drawn), more shapes than one batch can index, and triangles and
// strips cut by a clip rectangle; and pictures too large for the atlas made anew every frame
// (in the textures their dead predecessors leave).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../support/Processes.h"
#include "pb/backends/gl/GlBackend.h"
#include "pb/backends/sdl/GlOffscreen.h"
#include "pb/core/Log.h"
#include "pb/render/DrawList.h"
#include "platform/backends/gl/GlTextures.h"
#include "platform/backends/raster/Rasterizer.h"

namespace pb {
namespace {

constexpr int kW = 540, kH = 960;

class GlBackendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!pbtest::onPath("Xvfb")) return;
        display_ = pbtest::startVirtualDisplay("1280x1024x24");
        if (display_.name.empty()) return;
        for (const char* name : {"DISPLAY", "SDL_VIDEODRIVER"}) {
            const char* old = std::getenv(name);
            saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        }
        setenv("DISPLAY", display_.name.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    static void TearDownTestSuite() {
        for (auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        saved_.clear();
        pbtest::stop(display_.pid);
        display_ = {};
    }
    void SetUp() override {
        if (display_.name.empty())
            GTEST_SKIP() << "no virtual display (Xvfb is installed by scripts/setup)";
        gl_ = std::make_unique<GlOffscreen>(kW, kH);
        if (!gl_->valid()) GTEST_SKIP() << "no OpenGL on the virtual display: " << gl_->why();
    }

    PixelImage rasterised(const DrawList& list) {
        PixelImage out(kW, kH);
        Rasterizer::run(list, {out.pixels.data(), kW, kW, kH}, 0, kH);
        return out;
    }
    PixelImage drawn(const DrawList& list) {
        EXPECT_TRUE(gl_->draw(list));
        return gl_->read();
    }
    // The largest difference of a channel of two pixels.
    static int largest(uint32_t a, uint32_t b) {
        int most = 0;
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                           static_cast<int>((b >> shift) & 0xFF)));
        return most;
    }
    // Pixels that differ by more than 8/255 in a channel.
    static int differing(const PixelImage& a, const PixelImage& b) {
        int n = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i) n += largest(a.pixels[i], b.pixels[i]) > 8;
        return n;
    }

    std::unique_ptr<GlOffscreen> gl_;
    static inline pbtest::VirtualDisplay display_;
    static inline std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// 500 x 500 pictures (502 with the texel of space round each) fill a page this many at a time.
constexpr int kPerPage = (GlTextures::kPageSize / 502) * (GlTextures::kPageSize / 502);

std::shared_ptr<const PixelImage> plainPicture(int i, int size = 500) {
    auto img = std::make_shared<PixelImage>(size, size);
    const Color c{static_cast<float>(i % 5) / 4.0f, static_cast<float>((i / 5) % 4) / 3.0f,
                  static_cast<float>((i / 20) % 4) / 3.0f, 1};
    std::fill(img->pixels.begin(), img->pixels.end(), premultipliedPixel(c));
    return img;
}

TEST_F(GlBackendTest, MorePicturesThanTheAtlasHoldsAllDrawInOneFrame) {
    constexpr int kPictures = kPerPage * GlTextures::kMaxPages + 16, kCell = 54;
    std::vector<std::shared_ptr<const PixelImage>> pictures;
    DrawList list;
    list.reset(kW, kH);
    list.gradient(Color::black(), Color::black());
    for (int i = 0; i < kPictures; ++i) pictures.push_back(plainPicture(i));
    int cell = 0;
    auto blit = [&](int picture) {
        const float x = static_cast<float>((cell % 10) * kCell),
                    y = static_cast<float>((cell / 10) * kCell);
        list.blit(pictures[static_cast<size_t>(picture)], x, y, x + kCell, y + kCell);
        ++cell;
    };
    // The pages fill; the first picture again (its page is the one drawn from now, and the
    // one cleared next); then the pictures that need room.
    for (int i = 0; i < kPerPage * GlTextures::kMaxPages; ++i) blit(i);
    blit(0);
    for (int i = kPerPage * GlTextures::kMaxPages; i < kPictures; ++i) blit(i);
    const PixelImage gl = drawn(list);
    EXPECT_EQ(differing(rasterised(list), gl), 0);
    EXPECT_GE(gl_->backend().counts().drawCalls, 2u)
        << "a page was cleared: the batch before it was drawn";
}

TEST_F(GlBackendTest, PicturesThatDiedGiveTheirPageToNewOnes) {
    // Frame after frame, a page's worth of new pictures replaces the last frame's, as scaling
    // panels and changing texts do: the atlas keeps one page instead of growing to its bound.
    for (int frame = 0; frame < GlTextures::kMaxPages + 2; ++frame) {
        DrawList list;
        list.reset(kW, kH);
        list.gradient(Color::black(), Color::black());
        for (int i = 0; i < kPerPage; ++i) {
            const float x = static_cast<float>(i * 60);
            list.blit(plainPicture(frame * kPerPage + i), x, 0, x + 54, 54);
        }
        const PixelImage gl = drawn(list);
        EXPECT_EQ(differing(rasterised(list), gl), 0) << "frame " << frame;
    }
    EXPECT_EQ(gl_->backend().counts().pages, 1u) << "each frame's pictures take the page back";
}

TEST_F(GlBackendTest, APictureLargerThanTheStagingArrivesWhole) {
    // 520 x 900: its rows go to the driver in two bands; every row keeps its own colour.
    constexpr int kWidth = 520, kHeight = 900;
    static_assert(kWidth * kHeight * 4 > GlTextures::kStagingBytes);
    auto img = std::make_shared<PixelImage>(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            img->pixels[static_cast<size_t>(y * kWidth + x)] = premultipliedPixel(
                Color{static_cast<float>(y % 256) / 255.0f, static_cast<float>(y / 256) / 3.0f,
                      static_cast<float>(x % 256) / 255.0f, 1});
    DrawList list;
    list.reset(kW, kH);
    list.gradient(Color::black(), Color::black());
    list.blit(img, 10, 30, 10 + kWidth, 30 + kHeight);
    EXPECT_EQ(differing(rasterised(list), drawn(list)), 0);
}

TEST_F(GlBackendTest, MoreShapesThanOneBatchIndexesAllDraw) {
    // Four corners a fill: 20,000 of them pass the 65,536 vertices one batch can index.
    DrawList list;
    list.reset(kW, kH);
    list.gradient(Color::black(), Color::black());
    for (int i = 0; i < 20000; ++i) {
        const float x = static_cast<float>((i % 180) * 3), y = static_cast<float>((i / 180) * 3);
        list.fill(x, y, x + 2, y + 2,
                  {static_cast<float>(i % 7) / 6.0f, static_cast<float>(i % 11) / 10.0f, 1, 1});
    }
    EXPECT_EQ(differing(rasterised(list), drawn(list)), 0);
    EXPECT_GE(gl_->backend().counts().drawCalls, 2u);
}

TEST_F(GlBackendTest, TrianglesAndStripsStayInsideTheClip) {
    DrawList list;
    list.reset(kW, kH);
    list.gradient({0.1f, 0.1f, 0.3f}, {0.3f, 0.1f, 0.1f});
    list.setClip({100, 200, 400, 600});
    list.beginTriangles();
    list.vertex(20, 150, {1, 0, 0, 1});
    list.vertex(520, 300, {0, 1, 0, 0.8f});
    list.vertex(200, 800, {0, 0, 1, 1});
    list.endTriangles();
    list.beginStrip();
    for (int i = 0; i <= 10; ++i)
        list.stripPoint({static_cast<float>(20 + i * 50), static_cast<float>(250 + (i % 3) * 120)},
                        12, 1.0f - static_cast<float>(i) * 0.05f);
    list.endStrip({1, 1, 0.6f, 0.9f}, StripStyle::Solid);
    list.beginStrip();
    for (int i = 0; i <= 10; ++i)
        list.stripPoint({static_cast<float>(500 - i * 45), static_cast<float>(180 + i * 45)}, 20,
                        1);
    list.endStrip({0.6f, 1, 1, 1}, StripStyle::Soft, Blend::Additive);
    const PixelImage gl = drawn(list);
    EXPECT_LE(differing(rasterised(list), gl), 20);

    // Outside the clip the background alone.
    DrawList plain;
    plain.reset(kW, kH);
    plain.gradient({0.1f, 0.1f, 0.3f}, {0.3f, 0.1f, 0.1f});
    const PixelImage background = drawn(plain);
    int outside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if ((x < 100 || x >= 400 || y < 200 || y >= 600) &&
                largest(gl.at(x, y), background.at(x, y)) > 8)
                ++outside;
    EXPECT_EQ(outside, 0);
}

TEST_F(GlBackendTest, APictureMadeAnewEveryFrameShowsItsOwnTexels) {
    // Larger than an atlas shelf: each picture has a texture of its own, and the one before it
    // has died by the next frame.
    const int sizes[][2] = {{600, 700}, {600, 700}, {520, 900}, {600, 700}, {600, 700}};
    int frame = 0;
    for (const auto& size : sizes) {
        auto img = std::make_shared<PixelImage>(size[0], size[1]);
        const Color c{static_cast<float>(frame % 2), static_cast<float>(frame % 3) / 2.0f,
                      static_cast<float>(frame) / 4.0f, 1};
        std::fill(img->pixels.begin(), img->pixels.end(), premultipliedPixel(c));
        // A mark in one corner tells a picture's own texels from a stale texture's.
        img->pixels[0] = premultipliedPixel(Color::white());
        DrawList list;
        list.reset(kW, kH);
        list.gradient(Color::black(), Color::black());
        list.blit(img, 10, 10, 10 + static_cast<float>(size[0]) / 2,
                  10 + static_cast<float>(size[1]) / 2);
        EXPECT_EQ(differing(rasterised(list), drawn(list)), 0) << "frame " << frame;
        ++frame;
    }
}

}  // namespace
}  // namespace pb
