// The picture caches keep to their byte budgets: the art (painted balls, sprites) and the texts
// drop their least recently used pictures beyond the budget, the art keeps what a frame still
// draws with, and the world pass's shortcut to the art never keeps a picture alive past it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pb/core/Engine.h"
#include "pb/render/Art.h"
#include "pb/render/Camera.h"
#include "pb/render/DrawList.h"
#include "pb/render/MeshRenderer.h"
#include "pb/render/OffscreenRenderer.h"
#include "pb/render/Renderer.h"
#include "pb/render/TextCache.h"

namespace pb {
namespace {

constexpr size_t kBallBytes = 64 * 64 * 4;

std::shared_ptr<const PixelImage> ball(Art& art, int size) {
    // The runtime's own plain ball: the game's pictures are not registered here.
    return art.get(ArtKind::Ball, "", size, size, Color{0.9f, 0.2f, 0.2f});
}

TEST(ArtCache, FilledBeyondItsBudgetItDropsTheLeastRecentlyUsed) {
    Art art(3 * kBallBytes);
    const std::weak_ptr<const PixelImage> first = ball(art, 64);
    EXPECT_EQ(ball(art, 64), first.lock());  // asked for again: no new picture
    EXPECT_EQ(art.count(), 1u);
    for (int size = 40; size < 64; ++size) {
        ball(art, size);
        EXPECT_LE(art.bytes(), art.byteBudget()) << size;
    }
    EXPECT_LT(art.count(), 25u);
    // The first ball went long ago.
    EXPECT_TRUE(first.expired());

    // A smaller budget drops pictures at once.
    art.setByteBudget(kBallBytes);
    EXPECT_LE(art.bytes(), kBallBytes);
    EXPECT_GE(art.count(), 1u);
}

TEST(ArtCache, APictureStillDrawnWithOutlastsOlderOnesNoLongerHeld) {
    Art art(3 * kBallBytes);
    const std::shared_ptr<const PixelImage> held = ball(art, 64);  // the oldest, but in use
    for (int size = 40; size < 60; ++size) ball(art, size);
    EXPECT_LE(art.bytes(), art.byteBudget());
    EXPECT_EQ(ball(art, 64), held);
}

// A frame that draws with more than the budget (a pop-up over the tap overlay on a phone's
// screen): its pictures stay, since dropping them would free nothing and the next frame would
// paint them again; once no frame holds them they go.
TEST(ArtCache, PicturesAFrameHoldsStayWhenTogetherTheyAreOverTheBudget) {
    Art art(2 * kBallBytes);
    std::vector<std::shared_ptr<const PixelImage>> frame;
    for (int size = 64; size > 60; --size) frame.push_back(ball(art, size));
    for (int again = 0; again < 3; ++again) {
        for (size_t i = 0; i < frame.size(); ++i)
            EXPECT_EQ(ball(art, 64 - static_cast<int>(i)), frame[i]) << "painted again: " << i;
    }
    EXPECT_EQ(art.count(), frame.size());
    // The next frame draws with other pictures: the ones nothing holds go, down to the budget.
    frame.clear();
    for (int size = 40; size < 44; ++size) frame.push_back(ball(art, size));
    frame.clear();
    ball(art, 30);
    EXPECT_LE(art.bytes(), art.byteBudget());
}

TEST(ArtCache, TheNewestPictureStaysEvenWhenItAloneIsOverTheBudget) {
    Art art(kBallBytes / 2);
    EXPECT_EQ(ball(art, 64), ball(art, 64));
    EXPECT_EQ(art.count(), 1u);
    const std::weak_ptr<const PixelImage> older = ball(art, 64);
    ball(art, 63);
    EXPECT_EQ(art.count(), 1u);
    EXPECT_TRUE(older.expired());
}

TEST(TextCache, FilledBeyondItsByteBudgetItDropsTheOldestTexts) {
    constexpr size_t kBudget = 256 << 10;
    TextCache cache(512, kBudget);
    for (int i = 0; i < 60; ++i) {
        const std::string text = "金币 " + std::to_string(i * 1000);
        ASSERT_NE(cache.get(text, 60), nullptr);
        EXPECT_LE(cache.bytes(), kBudget) << text;
        EXPECT_TRUE(cache.contains(text, 60));
    }
    EXPECT_LT(cache.size(), 60u);
    EXPECT_FALSE(cache.contains("金币 0", 60));
    // A budget smaller than one text keeps the newest alone.
    cache.setByteBudget(1);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.contains("金币 59000", 60));
    cache.clear();
    EXPECT_EQ(cache.bytes(), 0u);
}

TEST(TextCache, OnlyTheFontSizesUsedLastStayOpen) {
    TextCache cache(512, size_t{1} << 30);
    for (int pixels = 10; pixels < 300; pixels += 3) {
        ASSERT_NE(cache.get("金币", static_cast<float>(pixels)), nullptr) << pixels;
        ASSERT_NE(cache.get("金币", static_cast<float>(pixels), true), nullptr) << pixels;
    }
    EXPECT_GT(cache.size(), 80u);
    EXPECT_LE(cache.openFonts(), 16u);
    // A size closed long ago opens again.
    cache.clear();
    EXPECT_NE(cache.get("金币", 10), nullptr);
}

// A ball that grows through many sizes, drawn at each.
TEST(ArtCache, PicturesOfSizesNoLongerDrawnAreFreedWithinTheBudget) {
    Engine engine;
    GameObject* cam = engine.createObject("Main Camera");
    cam->setTag("MainCamera");
    cam->transform()->setLocalPosition({0, 0, -20});
    cam->addComponent<Camera>()->setFieldOfView(53.13f);
    GameObject* go = engine.createObject("Ball");
    auto* mesh = go->addComponent<MeshRenderer>();
    mesh->setShape(MeshShape::Sphere);
    mesh->setSharedMaterial(Material::make("Ball", Color{0.9f, 0.2f, 0.2f}));

    OffscreenRenderer out(540, 960);
    ASSERT_TRUE(out.valid());
    Art& art = out.renderer().art();
    art.setByteBudget(size_t{256} << 10);
    auto drawnPicture = [&]() -> std::shared_ptr<const PixelImage> {
        for (const DrawCommand& c : out.renderer().record().commands())
            if (c.kind == DrawCommand::Kind::Blit && c.image) return c.image;
        return nullptr;
    };
    go->transform()->setLocalScale(Vec3::one() * 0.5f);
    std::weak_ptr<const PixelImage> first = drawnPicture();
    ASSERT_FALSE(first.expired());
    for (int step = 1; step <= 60; ++step) {
        go->transform()->setLocalScale(Vec3::one() * (0.5f + 0.05f * static_cast<float>(step)));
        engine.frame(1.0 / 60.0);
        ASSERT_TRUE(out.render());
        EXPECT_LE(art.bytes(), art.byteBudget()) << step;
    }
    EXPECT_TRUE(first.expired()) << "a picture of a size no longer drawn is still held";
}

}  // namespace
}  // namespace pb
