// The game's painted pictures of the offers, the tutorial, the gift boxes and the pop-ups, as
// registered with the renderer: each name is a real picture at any size, shapes stay inside
// their bounds with clear corners, tinted ones follow their colour, and world quads, cubes and
// discs show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "../support/RunPinbounce.h"
#include "../support/TempDir.h"
#include "looks/Looks.h"
#include "pb/core/Engine.h"
#include "pb/render/Camera.h"
#include "pb/render/MeshRenderer.h"
#include "pb/render/OffscreenRenderer.h"
#include "pb/render/Pictures.h"

namespace pb {
namespace {

const std::vector<std::string> kSprites = {"hand",
                                           "offer_money",
                                           "offer_extraBalls",
                                           "offer_ballClonerRope",
                                           "offer_doubleIncome",
                                           "offer_infiniteLoop",
                                           "offer_rainbowBalls",
                                           "offer_highLevelBall",
                                           "ball_picture",
                                           "gift",
                                           "balloon",
                                           "icon_reset",
                                           "icon_close",
                                           "rays",
                                           "ribbon",
                                           "tap_overlay"};
const std::vector<std::string> kBlocks = {"gift", "hand", "balloon"};
const std::vector<std::string> kDiscs = {"target", "balloon"};

const Color kTeal{0.2f, 0.7f, 0.65f, 1};

float alphaOf(uint32_t p) {
    return static_cast<float>(p >> 24) / 255.0f;
}

// A look painted as one kind of picture, so the checks below run over all of them.
struct Look {
    char kind;  // 's'prite, 'b'lock, 'd'isc
    std::string name;
};
std::vector<Look> allLooks() {
    std::vector<Look> looks;
    for (const auto& n : kSprites) looks.push_back({'s', n});
    for (const auto& n : kBlocks) looks.push_back({'b', n});
    for (const auto& n : kDiscs) looks.push_back({'d', n});
    return looks;
}
ArtKind kindOf(const Look& look) {
    return look.kind == 'b' ? ArtKind::Block : (look.kind == 'd' ? ArtKind::Disc : ArtKind::Sprite);
}
// The picture as the renderer paints it: through the painter registered for its name (a disc
// is square).
PixelImage paint(const Look& look, int w, int h, Color color) {
    looks::registerAll();
    const art::Painter* painter = art::findPainter(kindOf(look), look.name);
    if (!painter || !painter->paint) {
        ADD_FAILURE() << look.name << " has no painter";
        return PixelImage(w, h);
    }
    return painter->paint({w, look.kind == 'd' ? w : h, color, 0, 0});
}
// The runtime's plain picture of the same kind: a disc, a rectangle, a fill of the colour.
PixelImage plain(const Look& look, int w, int h, Color color) {
    switch (look.kind) {
        case 'b':
            return art::plainBlock(w, h, color);
        case 'd':
            return art::plainDisc(w, color, 0);
        default: {
            PixelImage img(w, h);
            std::fill(img.pixels.begin(), img.pixels.end(), premultipliedPixel(color));
            return img;
        }
    }
}
std::string describe(const Look& look, int w, int h) {
    return std::string(1, look.kind) + ":" + look.name + " " + std::to_string(w) + "x" +
           std::to_string(h);
}

TEST(ArtPictures, EveryNewLookIsAPictureRatherThanAPlainFill) {
    looks::registerAll();
    // The darkening is the one sprite that is a plain fill.
    const art::Painter* dim = art::findPainter(ArtKind::Sprite, "dim");
    ASSERT_TRUE(dim);
    EXPECT_FALSE(dim->paint);
    for (const Look& look : allLooks()) {
        PixelImage img = paint(look, 96, 96, kTeal);
        PixelImage flat = plain(look, 96, 96, kTeal);
        std::set<uint32_t> values(img.pixels.begin(), img.pixels.end());
        EXPECT_GE(values.size(), 24u) << describe(look, 96, 96);
        size_t differ = 0;
        for (size_t i = 0; i < img.pixels.size(); ++i) differ += img.pixels[i] != flat.pixels[i];
        EXPECT_GT(differ, img.pixels.size() / 5) << describe(look, 96, 96);
    }
}

TEST(ArtPictures, AnySizeFromOnePixelUpIsPaintedAsAValidPicture) {
    const std::pair<int, int> sizes[] = {{1, 1},  {3, 7},  {7, 3},    {2, 2},   {1, 40},
                                         {40, 1}, {17, 9}, {255, 64}, {64, 255}};
    for (const Look& look : allLooks()) {
        for (auto [w, h] : sizes) {
            PixelImage img = paint(look, w, h, kTeal);
            int wantH = look.kind == 'd' ? w : h;
            ASSERT_EQ(img.width, w) << describe(look, w, h);
            ASSERT_EQ(img.height, wantH) << describe(look, w, h);
            ASSERT_EQ(img.pixels.size(), static_cast<size_t>(w) * static_cast<size_t>(wantH));
            // Premultiplied: no channel above its alpha.
            for (uint32_t p : img.pixels) {
                uint32_t a = p >> 24;
                ASSERT_LE((p >> 16) & 0xFF, a) << describe(look, w, h);
                ASSERT_LE((p >> 8) & 0xFF, a) << describe(look, w, h);
                ASSERT_LE(p & 0xFF, a) << describe(look, w, h);
            }
        }
    }
}

TEST(ArtPictures, ShapesStayInsideTheirBoundsWithClearCorners) {
    // Everything but the bands, fills and the plain ball, which are meant to reach the edges.
    std::vector<Look> shapes;
    for (const Look& look : allLooks())
        if (look.name != "ribbon" && look.name != "tap_overlay" && look.name != "ball_picture" &&
            !(look.kind == 'b' && look.name == "gift"))
            shapes.push_back(look);
    for (const Look& look : shapes) {
        for (auto [w, h] : {std::pair{96, 96}, std::pair{150, 90}, std::pair{90, 150}}) {
            if (look.kind == 'd' && w != h) continue;
            PixelImage img = paint(look, w, h, kTeal);
            float edge = 0;
            for (int x = 0; x < w; ++x)
                edge = std::max({edge, alphaOf(img.at(x, 0)), alphaOf(img.at(x, h - 1))});
            for (int y = 0; y < h; ++y)
                edge = std::max({edge, alphaOf(img.at(0, y)), alphaOf(img.at(w - 1, y))});
            EXPECT_LE(edge, 0.05f) << describe(look, w, h);
            for (int cx : {0, w - 4})
                for (int cy : {0, h - 4})
                    for (int dy = 0; dy < 4; ++dy)
                        for (int dx = 0; dx < 4; ++dx)
                            EXPECT_EQ(alphaOf(img.at(cx + dx, cy + dy)), 0.0f)
                                << describe(look, w, h) << " corner " << cx << "," << cy;
        }
    }
    // Round pictures leave the whole corner clear, out to where the circle begins.
    for (const Look& look : std::vector<Look>{
             {'s', "ball_picture"}, {'s', "icon_close"}, {'s', "rays"}, {'d', "target"}}) {
        PixelImage img = paint(look, 100, 100, kTeal);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                float dx = static_cast<float>(x) + 0.5f - 50,
                      dy = static_cast<float>(y) + 0.5f - 50;
                if (dx * dx + dy * dy > 51.0f * 51.0f) {
                    ASSERT_EQ(alphaOf(img.at(x, y)), 0.0f)
                        << describe(look, 100, 100) << " at " << x << "," << y;
                }
            }
    }
}

TEST(ArtPictures, TintedPicturesFollowTheirColourAndWhiteKeepsTheirOwn) {
    auto meanOver = [](const PixelImage& img, int channelShift) {
        double sum = 0, weight = 0;
        for (uint32_t p : img.pixels) {
            sum += static_cast<double>((p >> channelShift) & 0xFF);
            weight += static_cast<double>(p >> 24);
        }
        return weight > 0 ? sum / weight : 0.0;
    };
    const Color red{0.95f, 0.2f, 0.2f, 1}, blue{0.2f, 0.35f, 0.95f, 1};
    const std::vector<Look> tinted = {{'s', "gift"},         {'s', "balloon"},    {'s', "ribbon"},
                                      {'s', "ball_picture"}, {'b', "gift"},       {'b', "balloon"},
                                      {'d', "balloon"},      {'d', "target"},     {'s', "hand"},
                                      {'s', "icon_close"},   {'s', "offer_money"}};
    for (const Look& look : tinted) {
        PixelImage r = paint(look, 80, 80, red), b = paint(look, 80, 80, blue);
        EXPECT_GT(meanOver(r, 16), meanOver(b, 16) + 0.05) << describe(look, 80, 80);
        EXPECT_GT(meanOver(b, 0), meanOver(r, 0) + 0.05) << describe(look, 80, 80);
    }
    // The alpha of the colour is the drawing's business, not the picture's.
    EXPECT_EQ(paint({'s', "gift"}, 64, 64, red.withAlpha(0.3f)).pixels,
              paint({'s', "gift"}, 64, 64, red).pixels);
    // An untinted (white) gift, balloon or ribbon is still a coloured one, not grey.
    for (const char* name : {"gift", "balloon", "ribbon"}) {
        PixelImage img = paint({'s', name}, 80, 80, Color::white());
        EXPECT_GT(meanOver(img, 16), meanOver(img, 0) + 0.2) << name;
    }
}

TEST(ArtPictures, TheTapOverlayVeilsEverythingDeeperTowardTheBottomAndTheRaysAreLightOnly) {
    // A veil from the top down, so that nothing on screen stands clear of it.
    PixelImage fade = paint({'s', "tap_overlay"}, 40, 200, Color::black());
    EXPECT_GE(alphaOf(fade.at(20, 0)), 0.45f);
    EXPECT_LE(alphaOf(fade.at(20, 0)), 0.55f);
    EXPECT_GE(alphaOf(fade.at(20, 199)), 0.75f);
    for (int y = 1; y < 200; ++y) EXPECT_GE(fade.at(20, y) >> 24, fade.at(20, y - 1) >> 24);
    for (uint32_t p : fade.pixels) EXPECT_LE(pixelColor(p).r, 0.15f);

    PixelImage rays = paint({'s', "rays"}, 120, 120, {1.0f, 0.85f, 0.4f, 1});
    float most = 0;
    for (uint32_t p : rays.pixels) {
        Color c = pixelColor(p);
        most = std::max(most, c.a);
        if (c.a > 0.02f) {
            ASSERT_GE(std::min({c.r, c.g, c.b}), 0.45f);
        }
    }
    EXPECT_GT(most, 0.5f);
    EXPECT_LT(most, 0.95f);  // a light, never a solid disc
}

// World looks: a quad, cube or disc with one of the new textures shows the picture, not the
// plain shape of its colour.
class WorldLooks : public ::testing::Test {
protected:
    void SetUp() override {
        looks::registerAll();
        GameObject* cam = engine.createObject("Main Camera");
        cam->setTag("MainCamera");
        cam->transform()->setLocalPosition({0, 0, -20});
        auto* camera = cam->addComponent<Camera>();
        camera->setFieldOfView(53.13f);
        camera->setBackground({{0.2f, 0.2f, 0.25f}, {0.2f, 0.2f, 0.25f}});
    }
    // The rendered frame with one mesh of `shape` and `texture` at the middle, 3 units wide.
    std::vector<uint32_t> frame(MeshShape shape, const std::string& texture) {
        GameObject* go = engine.createObject("Look");
        go->transform()->setLocalScale(Vec3::one() * 3.0f);
        auto* mesh = go->addComponent<MeshRenderer>();
        mesh->setShape(shape);
        mesh->setSharedMaterial(Material::make("Look", {0.3f, 0.6f, 1.0f}, texture));
        OffscreenRenderer out(540, 960);
        EXPECT_TRUE(out.render());
        std::vector<uint32_t> pixels;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) pixels.push_back(out.argb(x, y));
        Destroy(go);
        engine.frame(1.0 / 60);
        return pixels;
    }
    Engine engine;
};

TEST_F(WorldLooks, QuadsCubesAndDiscsShowTheirPictures) {
    struct Case {
        MeshShape shape;
        const char* texture;
    };
    const Case cases[] = {{MeshShape::Quad, "gift"},    {MeshShape::Cube, "gift"},
                          {MeshShape::Quad, "hand"},    {MeshShape::Quad, "balloon"},
                          {MeshShape::Disc, "balloon"}, {MeshShape::Disc, "target"}};
    for (const Case& c : cases) {
        std::vector<uint32_t> plain = frame(c.shape, ""), look = frame(c.shape, c.texture);
        std::vector<uint32_t> empty = frame(c.shape, "");
        ASSERT_EQ(plain, empty);  // nothing is left over between frames
        size_t differ = 0, drawn = 0;
        uint32_t background = plain[0];
        for (size_t i = 0; i < plain.size(); ++i) {
            differ += plain[i] != look[i];
            drawn += look[i] != background;
        }
        // A unit is 48 pixels here, so the piece covers thousands of them.
        EXPECT_GT(differ, 3000u) << c.texture;
        EXPECT_GT(drawn, 3000u) << c.texture;
    }
}

// The game as a new player plays it, and from a later level on a screen of another shape:
// every picture it shows on the way (the tutorial, the board, the shop, the pop-ups, the panels)
// has a painter, so none is left out of a frame.
TEST(GamePictures, EveryPictureTheGameShowsHasAPainter) {
    pbtest::TempDir dir;
    const std::string script = std::string(PINBOUNCE_RESOURCE_DIR) + "/../scripts/demo-play.jsonl";
    for (const char* level : {"", "7"}) {
        const std::string data = dir / (std::string("data") + level);
        if (*level) {
            pbtest::Outcome set = pbtest::runPinbounce(
                {"prefs", "set", "SceneSaved", "int", level, "--data-dir", data}, dir / "unused");
            ASSERT_EQ(set.exitCode, 0) << set.err;
        }
        std::vector<std::string> args = {
            "--headless", "--seconds", "120",
            "--data-dir", data,        "--script",
            script,       "--screen",  *level ? "800x1000" : "540x960"};
        for (int t = 2; t < 120; t += 6) {
            args.push_back("--screenshot");
            args.push_back(dir / ("shot" + std::string(level) + "_" + std::to_string(t) + ".png"));
            args.push_back("--screenshot-at");
            args.push_back(std::to_string(t));
        }
        pbtest::Outcome run = pbtest::runPinbounce(args, dir / "unused");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (const std::string& line : pbtest::linesOf(run.err))
            EXPECT_EQ(line.find("pictures:"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace pb
