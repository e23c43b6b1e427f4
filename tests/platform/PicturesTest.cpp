// The pictures the renderer draws come from painters registered by name: a name nobody
// registered logs once and draws nothing; a registered painter is asked once per size and
// colour; its hints say how the drawing uses the picture (a disc's padding, a scrolling step,
// a mark that turns with its object, a darkening over the bars); lines are stroked in the
// layers of their registered look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "pb/core/Engine.h"
#include "pb/render/Camera.h"
#include "pb/render/LineLooks.h"
#include "pb/render/LineRenderer.h"
#include "pb/render/MeshRenderer.h"
#include "pb/render/OffscreenRenderer.h"
#include "pb/render/Pictures.h"
#include "pb/ui/Canvas.h"
#include "pb/ui/Image.h"
#include "pb/ui/RectTransform.h"

namespace pb {
namespace {

using pbtest::CaptureLog;
using pbtest::kFrame;

// Set as both background colours of the test camera, so a pixel that nothing covers can be
// recognised by its value, in the bars as well as beside a line.
const Color kBackground{0.2f, 0.2f, 0.25f};

bool near(Color a, Color b, float tolerance = 0.03f) {
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
           std::fabs(a.b - b.b) <= tolerance;
}

// A solid picture of the colour, the whole rectangle.
PixelImage solid(const art::PaintRequest& r) {
    PixelImage img(r.width, r.height);
    // Fills edge to edge with no transparent rim, even when asked for a disc, so a sample anywhere
    // inside the picture gives the request's colour. The pixels are stored premultiplied.
    std::fill(img.pixels.begin(), img.pixels.end(), premultipliedPixel(r.color));
    return img;
}

// A camera looking at the board (a unit is 48 pixels on a 540 x 960 output), a canvas, and
// helpers to place a mesh, a line and an image.
class Pictures : public ::testing::Test {
public:
    // A test that needs another screen calls build() again with its own config, which replaces the
    // engine made here.
    void SetUp() override { build(); }

    void build(EngineConfig config = {}) {
        // The canvas belongs to the engine about to be destroyed. Clearing the pointer makes
        // image() create a new one instead of using a dangling one.
        canvas_ = nullptr;
        // Without this reset, make_unique would construct the new engine while the old one was
        // still alive, since the assignment destroys the old one last.
        engine.reset();  // one engine at a time
        engine = std::make_unique<Engine>(config);
        GameObject* cam = engine->createObject("Main Camera");
        cam->setTag("MainCamera");
        cam->transform()->setLocalPosition({0, 0, -20});
        auto* camera = cam->addComponent<Camera>();
        // Half of 53.13 degrees has a tangent of 0.5, so from 20 units away the camera sees 10
        // units up and 10 down. 960 pixels over 20 units gives the 48 pixels per unit that the
        // expected sizes rest on.
        camera->setFieldOfView(53.13f);
        camera->setBackground({kBackground, kBackground});
    }

    // The texture name is what selects the registered picture. The default size of 3 units is 144
    // pixels on a 540 x 960 output. The engine owns the returned component, so the pointer must
    // not be used after build().
    MeshRenderer* mesh(MeshShape shape, const std::string& texture, float size = 3.0f) {
        GameObject* go = engine->createObject("Piece");
        go->transform()->setLocalScale(Vec3::one() * size);
        auto* m = go->addComponent<MeshRenderer>();
        m->setShape(shape);
        m->setSharedMaterial(Material::make("Piece", {0.3f, 0.6f, 1.0f}, texture));
        return m;
    }
    LineRenderer* line(const std::string& texture, Color color = {0.9f, 0.4f, 0.2f}) {
        auto* l = engine->createObject("Line")->addComponent<LineRenderer>();
        // Eight units centred on the origin: 384 pixels across the middle of a 540 x 960 output,
        // and 48 pixels thick with the width of 1.
        l->setPositions({{-4, 0, 0}, {4, 0, 0}});
        l->setWidth(1.0f);
        l->setMaterial(Material::make("Line", color, texture));
        return l;
    }
    Image* image(const std::string& sprite, Vec2 size = {400, 300}, Color color = {1, 0.5f, 0}) {
        // Made on first use and shared by later images, so a test that places no image has no
        // canvas in its scene.
        if (!canvas_) {
            canvas_ = engine->createObject("Canvas");
            canvas_->addComponent<Canvas>();
            canvas_->addComponent<RectTransform>()->setSizeDelta(Canvas::referenceSize());
            canvas_->transform()->setPosition({540, 960, 0});
        }
        GameObject* go = engine->createObject("Image", canvas_->transform());
        go->addComponent<RectTransform>()->setSizeDelta(size);
        go->transform()->setPosition({540, 960, 0});
        auto* img = go->addComponent<Image>();
        img->setSprite(sprite);
        img->setColor(color);
        return img;
    }
    // Draws the current scene with a new renderer and returns its pixels row by row, so two frames
    // of the same size can be compared with ==. The check is an EXPECT because gtest's ASSERT
    // macros need a function returning void.
    std::vector<uint32_t> frame(int width = 540, int height = 960) {
        OffscreenRenderer out(width, height);
        EXPECT_TRUE(out.render());
        std::vector<uint32_t> pixels;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) pixels.push_back(out.argb(x, y));
        return pixels;
    }

    std::unique_ptr<Engine> engine;
    // Not owned: it points into the engine and is valid until build() replaces that engine.
    GameObject* canvas_ = nullptr;
};

// --- names nobody registered ---------------------------------------------------------------

struct UnknownCase {
    const char* name;  // also the picture's name, with "unknown_" before it
    // Puts an object that uses the given picture name into the scene, through one of the fixture's
    // helpers.
    std::function<void(Pictures&, const std::string&)> place;
};

// gtest finds this by argument lookup and prints the case's name in messages; otherwise it would
// dump the struct's raw bytes.
void PrintTo(const UnknownCase& c, std::ostream* os) {
    *os << c.name;
}

class UnknownPicture : public Pictures, public ::testing::WithParamInterface<UnknownCase> {};

// The reference frame is taken before the object is placed, so equality afterwards means the
// object left no pixel changed. Two renders with separate renderers and an engine frame between
// them must together log the name once, so a message repeated per frame or per renderer fails.
TEST_P(UnknownPicture, LogsOnceAndDrawsNothing) {
    const std::vector<uint32_t> empty = frame();
    const std::string name = std::string("unknown_") + GetParam().name;
    GetParam().place(*this, name);
    CaptureLog log;
    EXPECT_EQ(frame(), empty);
    engine->frame(kFrame);
    EXPECT_EQ(frame(), empty);
    // Counts just the lines that contain the picture's name; unrelated messages don't matter.
    size_t naming = std::count_if(log.lines.begin(), log.lines.end(), [&](const std::string& l) {
        return l.find(name) != std::string::npos;
    });
    EXPECT_EQ(naming, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnknownPicture,
    ::testing::Values(
        UnknownCase{"sprite", [](Pictures& p, const std::string& n) { p.image(n); }},
        UnknownCase{"ball",
                    [](Pictures& p, const std::string& n) { p.mesh(MeshShape::Sphere, n); }},
        UnknownCase{"disc", [](Pictures& p, const std::string& n) { p.mesh(MeshShape::Disc, n); }},
        UnknownCase{"block", [](Pictures& p, const std::string& n) { p.mesh(MeshShape::Cube, n); }},
        UnknownCase{"line", [](Pictures& p, const std::string& n) { p.line(n); }}),
    [](const ::testing::TestParamInfo<UnknownCase>& info) { return std::string(info.param.name); });

TEST_F(Pictures, TheEmptyNameIsTheRuntimesPlainPicture) {
    const std::vector<uint32_t> empty = frame();
    image("", {400, 300});
    mesh(MeshShape::Sphere, "");
    line("");
    CaptureLog log;
    EXPECT_NE(frame(), empty);
    EXPECT_TRUE(log.lines.empty());
}

// --- registered painters ---------------------------------------------------------------------

TEST_F(Pictures, APainterIsAskedOnceForEachSizeAndColourAtTheSizeDrawn) {
    std::vector<art::PaintRequest> asked;
    art::registerPainter(ArtKind::Sprite, "counted_card", [&](const art::PaintRequest& r) {
        asked.push_back(r);
        return solid(r);
    });
    Image* card = image("counted_card", {400, 300}, {0.2f, 0.8f, 0.4f});
    // An output as large as the canvas's reference size maps one canvas unit to one pixel, so the
    // painter is asked for exactly 400 x 300.
    OffscreenRenderer out(1080, 1920);
    ASSERT_TRUE(out.render());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].width, 400);
    EXPECT_EQ(asked[0].height, 300);
    EXPECT_TRUE(near(asked[0].color, {0.2f, 0.8f, 0.4f}, 0.01f));
    EXPECT_TRUE(near(out.pixel(540, 960), {0.2f, 0.8f, 0.4f}));
    ASSERT_TRUE(out.render());
    EXPECT_EQ(asked.size(), 1u);  // kept
    // A new colour needs a new picture though the size is unchanged, so the count goes from 1 to
    // 2.
    card->setColor({0.9f, 0.1f, 0.1f});
    ASSERT_TRUE(out.render());
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(near(out.pixel(540, 960), {0.9f, 0.1f, 0.1f}));
}

TEST_F(Pictures, AFillIsTheColourItselfAndADarkeningReachesOverTheBars) {
    // A screen wider than the interface: bars beside it, 180 pixels each.
    EngineConfig wide;
    wide.screenWidth = 1440;
    wide.screenHeight = 1920;
    build(wide);
    art::DrawHints over;
    over.reachesOverBars = true;
    art::registerFill("plain_veil");
    art::registerFill("wide_veil", over);
    const Color red{0.9f, 0.1f, 0.1f};
    // Samples x = 40, well inside the left bar, which covers x from 0 to 179.
    auto bar = [&] {
        OffscreenRenderer out(1440, 1920);
        EXPECT_TRUE(out.render());
        return out.pixel(40, 960);
    };
    Image* veil = image("plain_veil", Canvas::referenceSize(), red);
    EXPECT_TRUE(near(bar(), kBackground));
    veil->setSprite("wide_veil");
    EXPECT_TRUE(near(bar(), red));
    // Only over the whole reference screen.
    veil->gameObject()->getComponent<RectTransform>()->setSizeDelta({1000, 1900});
    // The hint is still set, but 1000 x 1900 falls short of the reference size, so the bar shows
    // the background again.
    EXPECT_TRUE(near(bar(), kBackground));
}

TEST_F(Pictures, ADiscsPaddingMakesRoomRoundIt) {
    std::vector<int> sides;
    auto record = [&](const art::PaintRequest& r) {
        sides.push_back(r.width);
        return solid(r);
    };
    art::registerPainter(ArtKind::Disc, "tight_disc", record);
    art::DrawHints padded;
    padded.padding = 1.5f;
    art::registerPainter(ArtKind::Disc, "padded_disc", record, padded);
    MeshRenderer* piece = mesh(MeshShape::Disc, "tight_disc", 2.0f);  // 96 pixels across
    // Must run before the material is swapped, or the tight disc would never be painted and sides
    // would hold one entry.
    frame();
    piece->setSharedMaterial(Material::make("Piece", {0.3f, 0.6f, 1.0f}, "padded_disc"));
    frame();
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_EQ(sides[0], 96);
    // The disc's 96 pixels times the padding of 1.5.
    EXPECT_EQ(sides[1], 144);
}

TEST_F(Pictures, AScrollingLookStepsWithItsTextureOffsetOrWithGameTime) {
    std::vector<float> steps;
    auto record = [&](const art::PaintRequest& r) {
        steps.push_back(r.scroll);
        return solid(r);
    };
    art::DrawHints byOffset, byTime;
    byOffset.scroll = art::Scroll::WithTextureOffset;
    byTime.scroll = art::Scroll::WithTime;
    byTime.phasesPerSecond = 16;
    art::registerPainter(ArtKind::Ball, "sliding_ball", record, byOffset);
    art::registerPainter(ArtKind::Disc, "turning_disc", record, byTime);
    art::registerPainter(ArtKind::Disc, "still_disc", record);

    MeshRenderer* ball = mesh(MeshShape::Sphere, "sliding_ball");
    ball->sharedMaterial()->mainTextureOffset.x = 0.25f;
    frame();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_FLOAT_EQ(steps.back(), 0.25f);
    // Hidden so that the next frame asks just the disc's painter and steps grows by one.
    ball->gameObject()->setActive(false);

    MeshRenderer* disc = mesh(MeshShape::Disc, "turning_disc");
    engine->runFor(0.5);  // eight steps of sixteen a second
    frame();
    ASSERT_EQ(steps.size(), 2u);
    // Sixteen phases a second, wrapping after 32, given as a fraction of the cycle: at 0.5 s that
    // is 8 / 32 = 0.25. It is worked out from the engine's own clock, since runFor may not stop at
    // exactly half a second.
    float expected = std::floor(std::fmod(engine->time().time() * 16.0, 32.0)) / 32.0;
    EXPECT_FLOAT_EQ(steps.back(), expected);
    // Guards against both sides being zero. Seven phases (0.21875) still pass, six (0.1875) don't.
    EXPECT_GT(steps.back(), 0.2f);
    disc->gameObject()->setActive(false);

    mesh(MeshShape::Disc, "still_disc");
    frame();
    ASSERT_EQ(steps.size(), 3u);
    // Without a scroll hint the step stays 0, even though game time has moved on.
    EXPECT_EQ(steps.back(), 0.0f);
}

TEST_F(Pictures, AMarkOnADiscTurnsWithItsObject) {
    art::DrawHints marked;
    const Color mark{0.1f, 0.9f, 0.2f};
    marked.rimMark = art::RimMark{0.7f, 0.15f, 0.02f, Color::black(), mark};
    // The painter fills its picture with the piece's blue, so the green sampled below can come
    // from the hint's mark alone.
    art::registerPainter(ArtKind::Disc, "marked_disc", solid, marked);
    MeshRenderer* piece = mesh(MeshShape::Disc, "marked_disc", 4.0f);  // 192 pixels across
    // The radius is 96 pixels, and 0.7 of it is 67.2. Angle 0 samples to the right of the centre
    // at (337, 480), angle 90 above it at (270, 412).
    auto at = [&](float angleDegrees) {
        OffscreenRenderer out(540, 960);
        EXPECT_TRUE(out.render());
        float a = angleDegrees * kDeg2Rad;
        // 0.7 of the radius out from the centre (270, 480), y down.
        return out.pixel(static_cast<int>(270 + std::cos(a) * 67.2f),
                         static_cast<int>(480 - std::sin(a) * 67.2f));
    };
    EXPECT_TRUE(near(at(0), mark));
    EXPECT_FALSE(near(at(90), mark));
    // A quarter turn about z carries the mark from the right of the disc to the top, so the two
    // samples swap results.
    piece->transform()->setLocalRotation(Quat::euler(0, 0, 90));
    EXPECT_TRUE(near(at(90), mark));
    EXPECT_FALSE(near(at(0), mark));
}

TEST_F(Pictures, ALineIsStrokedInTheLayersOfItsLook) {
    // A dark rim under a light core a third as wide.
    art::registerLineLook("banded_line", {{{1.0f, 0.5f, 0, 1}, {0.33f, 1, 0.8f, 1}}, {}});
    const Color color{0.8f, 0.2f, 0.2f};
    line("banded_line", color);
    OffscreenRenderer out(540, 960);
    ASSERT_TRUE(out.render());
    // The line is 48 pixels wide along the middle row: the core at the centre, the rim beside.
    const Color core{color.r + (1 - color.r) * 0.8f, color.g + (1 - color.g) * 0.8f,
                     color.b + (1 - color.b) * 0.8f};
    // The core is the line's colour moved 0.8 of the way to white: red 0.8 becomes 0.96, green and
    // blue 0.2 become 0.84.
    EXPECT_TRUE(near(out.pixel(270, 480), core));
    // The core reaches about 8 pixels from the middle row and the rim 24, so 18 pixels up lies in
    // the rim, at half the line's colour. The next sample, 40 up, is clear of the line.
    EXPECT_TRUE(near(out.pixel(270, 480 - 18), {color.r * 0.5f, color.g * 0.5f, color.b * 0.5f}));
    EXPECT_TRUE(near(out.pixel(270, 480 - 40), kBackground));
}

}  // namespace
}  // namespace pb
