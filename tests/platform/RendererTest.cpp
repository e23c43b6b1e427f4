// How a frame is drawn: the camera's background, the world through the camera (size by
// distance, painter's order), the user interface (fills, letterboxing, masks, buttons), texts
// in Chinese through the font cache, and screenshots on disk. Pictures are drawn headless and
// read back pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "pb/core/Engine.h"
#include "pb/input/Input.h"
#include "pb/render/Camera.h"
#include "pb/render/Glow.h"
#include "pb/render/LineRenderer.h"
#include "pb/render/MeshRenderer.h"
#include "pb/render/OffscreenRenderer.h"
#include "pb/render/ParticleSystem.h"
#include "pb/render/Pictures.h"
#include "pb/render/Renderer.h"
#include "pb/render/Screenshot.h"
#include "pb/render/TextCache.h"
#include "pb/render/TextMesh.h"
#include "pb/render/TrailRenderer.h"
#include "pb/ui/Button.h"
#include "pb/ui/Canvas.h"
#include "pb/ui/EventSystem.h"
#include "pb/ui/Image.h"
#include "pb/ui/Mask.h"
#include "pb/ui/RectTransform.h"
#include "pb/ui/Text.h"
#include "pb/ui/TextAnimator.h"
#include "platform/core/HeapCounter.h"
#include "platform/render/draw/WorldPass.h"

namespace pb {
namespace {

using pbtest::CaptureLog;
using pbtest::kFrame;

// Compares red, green and blue but not alpha. Each channel is checked separately, so a large
// difference in one cannot be hidden by the others. A NaN channel compares as not near.
bool near(Color a, Color b, float tolerance = 0.025f) {
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
           std::fabs(a.b - b.b) <= tolerance;
}

std::string describe(Color c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.3f, %.3f, %.3f)", c.r, c.g, c.b);
    return buf;
}

// An image whose cutout material compares the stencil NotEqual, as the tutorial's darkening.
class CutoutImage : public Behaviour<CutoutImage, Image> {
public:
    // Builds a new material at each call, so nothing may rely on its address staying the same from
    // one call to the next.
    std::shared_ptr<Material> materialForRendering() const override {
        auto m = Material::make("Cutout", Color::white());
        m->stencil = StencilCompare::NotEqual;
        return m;
    }
};

// The play scene's camera, a canvas and helpers to place things.
class Drawing : public ::testing::Test {
protected:
    const Color top{0.2f, 0.3f, 0.9f}, bottom{0.95f, 0.6f, 0.3f};

    void SetUp() override {
        GameObject* cam = engine.createObject("Main Camera");
        cam->setTag("MainCamera");
        cam->transform()->setLocalPosition({0, 0, -20});
        camera = cam->addComponent<Camera>();
        // Half of 53.13 degrees has a tangent of 0.5, so at 20 units the camera sees 10 units up
        // and 10 down. On 1920 rows that is 96 pixels a unit at z = 0, and 48 on an output 960
        // high. The pixel positions in the world tests rest on this.
        camera->setFieldOfView(53.13f);
        camera->setBackground({top, bottom});
        // A sprite that is a picture rather than a plain fill.
        art::registerPainter(ArtKind::Sprite, "card", [](const art::PaintRequest& r) {
            return art::plainBlock(r.width, r.height, r.color);
        });
    }

    // The background where row y of an output of `height` rows lies.
    Color background(int y, int height) const {
        // The half moves the sample to the middle of the row. Row 960 of 1920 gives 960.5 / 1920,
        // just over 0.5, so the expected colour is almost exactly midway between top and bottom.
        float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        return {top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                top.b + (bottom.b - top.b) * t};
    }

    // The size is the ball's diameter in world units, since it scales a unit sphere: 0.6 gives a
    // radius of 0.3.
    MeshRenderer* sphere(Vec3 at, Color color, float size = 1.0f) {
        GameObject* go = engine.createObject("Ball");
        go->transform()->setLocalPosition(at);
        go->transform()->setLocalScale(Vec3::one() * size);
        auto* mesh = go->addComponent<MeshRenderer>();
        mesh->setShape(MeshShape::Sphere);
        mesh->setSharedMaterial(Material::make("Ball", color));
        return mesh;
    }

    // Output pixel (x from the left, y from the top) of a world point on `out`.
    void outputOf(Vec3 world, const OffscreenRenderer& out, int& x, int& y) {
        Vec3 s = Camera::main()->worldToScreenPoint(world);
        x = static_cast<int>(s.x * static_cast<float>(out.width()) /
                             static_cast<float>(engine.screenWidth()));
        y = static_cast<int>(static_cast<float>(out.height()) -
                             s.y * static_cast<float>(out.height()) /
                                 static_cast<float>(engine.screenHeight()));
    }

    // How many pixels of row y, around x, differ from the background: the width drawn there.
    static int inkWidth(const OffscreenRenderer& out, int y, Color bg) {
        int n = 0;
        for (int x = 0; x < out.width(); ++x) n += near(out.pixel(x, y), bg, 0.05f) ? 0 : 1;
        return n;
    }

    // The object is placed at {540, 960}, the middle of the 1080 by 1920 reference area, so
    // reference coordinates run from 0 at the lower left corner.
    GameObject* canvas(int sortingOrder = 0) {
        GameObject* go = engine.createObject("Canvas");
        go->addComponent<Canvas>()->setSortingOrder(sortingOrder);
        go->addComponent<RectTransform>()->setSizeDelta(Canvas::referenceSize());
        go->transform()->setPosition({540, 960, 0});
        return go;
    }
    // A rectangle of `size` centred on a reference point, under any parent.
    GameObject* rect(GameObject* parent, Vec2 centre, Vec2 size) {
        GameObject* go = engine.createObject("Rect", parent->transform());
        go->addComponent<RectTransform>()->setSizeDelta(size);
        go->transform()->setPosition({centre.x, centre.y, 0});
        return go;
    }
    Image* image(GameObject* go, const char* sprite, Color color) {
        auto* img = go->addComponent<Image>();
        img->setSprite(sprite);
        img->setColor(color);
        return img;
    }
    // Output pixel of a reference point of the user interface.
    void outputOfCanvas(Vec2 ref, const OffscreenRenderer& out, int& x, int& y) {
        Vec2 s = canvasToScreen(ref);
        x = static_cast<int>(std::floor(s.x * static_cast<float>(out.width()) /
                                        static_cast<float>(engine.screenWidth())));
        y = static_cast<int>(std::floor(static_cast<float>(out.height()) -
                                        s.y * static_cast<float>(out.height()) /
                                            static_cast<float>(engine.screenHeight())));
    }

    Engine engine;
    Camera* camera = nullptr;
};

// --- background and world ----------------------------------------------------------------------

TEST_F(Drawing, BackgroundIsTheCameraGradientFromTopToBottom) {
    OffscreenRenderer out(1080, 1920);
    ASSERT_TRUE(out.render());
    for (int x : {0, 540, 1079}) {
        EXPECT_TRUE(near(out.pixel(x, 0), top, 0.01f)) << describe(out.pixel(x, 0));
        EXPECT_TRUE(near(out.pixel(x, 1919), bottom, 0.01f)) << describe(out.pixel(x, 1919));
        EXPECT_TRUE(near(out.pixel(x, 960), background(960, 1920), 0.01f));
    }
    // Every pixel of a finished frame is opaque.
    EXPECT_EQ(out.argb(7, 7) >> 24, 0xFFu);

    // Without a main camera there is no world: the frame is black.
    camera->gameObject()->setTag("Untagged");
    ASSERT_TRUE(out.render());
    EXPECT_TRUE(near(out.pixel(540, 100), Color::black()));
}

TEST_F(Drawing, SphereIsDrawnWhereTheCameraProjectsIt) {
    const Color red{0.95f, 0.1f, 0.1f};
    sphere({0, 0, 0}, red);
    sphere({3, -4, 0}, red, 0.6f);
    for (auto size : {std::pair{1080, 1920}, std::pair{540, 960}}) {
        OffscreenRenderer out(size.first, size.second);
        ASSERT_TRUE(out.render());
        for (Vec3 at : {Vec3{0, 0, 0}, Vec3{3, -4, 0}}) {
            int x, y;
            outputOf(at, out, x, y);
            Color c = out.pixel(x, y);
            // The limits are loose on purpose: they ask for a clearly red pixel, not the exact
            // material colour, which leaves room for shading on the ball.
            EXPECT_GT(c.r, 0.6f) << describe(c) << " at " << x << "," << y;
            EXPECT_LT(c.g, 0.35f) << describe(c);
            EXPECT_LT(c.b, 0.35f) << describe(c);
        }
        // A unit away from the small ball (radius 0.3) is background again.
        int x, y;
        // The ball's edge is at x = 3.3, so x = 4 is 0.7 units clear of it: about 67 pixels on the
        // large output and 33 on the small one.
        outputOf({4, -4, 0}, out, x, y);
        EXPECT_TRUE(near(out.pixel(x, y), background(y, out.height()), 0.03f));
    }
}

TEST_F(Drawing, NearerObjectsAreLargerAndOnTop) {
    OffscreenRenderer out(1080, 1920);
    sphere({0, 4, 0}, {0.9f, 0.1f, 0.1f});
    // The y of -2.4 at 12 units projects to the same row as -4 at 20 units. The two balls
    // therefore sit equally far above and below the middle, on rows of their own, where inkWidth
    // can measure them.
    sphere({0, -4 * 12.0f / 20.0f, -8}, {0.9f, 0.1f, 0.1f});  // 12 units from the camera
    ASSERT_TRUE(out.render());
    int x, yFar, yNear;
    outputOf({0, 4, 0}, out, x, yFar);
    outputOf({0, -4 * 12.0f / 20.0f, -8}, out, x, yNear);
    int far = inkWidth(out, yFar, background(yFar, 1920));
    int nearer = inkWidth(out, yNear, background(yNear, 1920));
    EXPECT_NEAR(far, 96, 3);  // a unit is 96 pixels at the board's depth
    // Size goes with the inverse of distance: 96 pixels at 20 units become 96 * 20 / 12 = 160 at
    // 12 units.
    EXPECT_NEAR(static_cast<float>(nearer) / static_cast<float>(far), 20.0f / 12.0f, 0.08f);

    // Overlapping: the nearer one covers the farther, whichever was made first.
    sphere({2, 0, -5}, {0.1f, 0.2f, 0.95f});
    // The x of 2.667 at 20 units and 2 at 15 units both land 256 pixels right of the centre, so
    // the balls overlap exactly. The farther, larger red one is made last; drawing in creation
    // order would put it on top and fail the check.
    sphere({2 * 20.0f / 15.0f, 0, 0}, {0.9f, 0.1f, 0.1f}, 2.0f);
    ASSERT_TRUE(out.render());
    outputOf({2, 0, -5}, out, x, yNear);
    Color c = out.pixel(x, yNear);
    EXPECT_GT(c.b, 0.6f) << describe(c);
    EXPECT_LT(c.r, 0.4f) << describe(c);
}

TEST_F(Drawing, AtOneDistanceTheHigherSortingOrderIsOnTop) {
    OffscreenRenderer out(540, 960);
    auto disc = [&](Color color, int order) {
        GameObject* go = engine.createObject("Disc");
        auto* mesh = go->addComponent<MeshRenderer>();
        mesh->setShape(MeshShape::Disc);
        mesh->setSharedMaterial(Material::make("Disc", color));
        mesh->setSortingOrder(order);
    };
    // The disc with the higher order is made first. If the order were ignored and later objects
    // covered earlier ones, the pixel would be red.
    disc({0.1f, 0.9f, 0.1f}, 3);
    disc({0.9f, 0.1f, 0.1f}, 1);
    ASSERT_TRUE(out.render());
    int x, y;
    outputOf({0, 0, 0}, out, x, y);
    EXPECT_GT(out.pixel(x, y).g, 0.6f) << describe(out.pixel(x, y));
}

TEST_F(Drawing, InactiveObjectsAndDisabledRenderersAreNotDrawn) {
    OffscreenRenderer out(540, 960);
    MeshRenderer* ball = sphere({0, 0, 0}, {0.9f, 0.1f, 0.1f});
    GameObject* parent = engine.createObject("Parent");
    MeshRenderer* child = sphere({0, 5, 0}, {0.9f, 0.1f, 0.1f});
    child->transform()->setParent(parent->transform());
    int x0, y0, x1, y1;
    outputOf({0, 0, 0}, out, x0, y0);
    outputOf({0, 5, 0}, out, x1, y1);

    struct Case {
        const char* what;
        std::function<void()> apply;
    };
    // The steps add up: each one changes the scene left by the one before. The third turns the
    // renderer on again so that only the inactive object can be hiding the ball. The child stays
    // visible until the fourth step, which turns off its parent and not the child itself.
    const std::vector<Case> cases = {
        {"drawn", [] {}},
        {"renderer disabled", [&] { ball->setEnabled(false); }},
        {"object inactive",
         [&] {
             ball->setEnabled(true);
             ball->gameObject()->setActive(false);
         }},
        {"parent inactive", [&] { parent->setActive(false); }},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        cases[i].apply();
        ASSERT_TRUE(out.render());
        bool ballDrawn = !near(out.pixel(x0, y0), background(y0, 960), 0.05f);
        bool childDrawn = !near(out.pixel(x1, y1), background(y1, 960), 0.05f);
        EXPECT_EQ(ballDrawn, i == 0) << cases[i].what;
        EXPECT_EQ(childDrawn, i < 3) << cases[i].what;
    }
}

TEST_F(Drawing, LinesTrailsBurstsAndGlowsShowUp) {
    OffscreenRenderer out(540, 960);
    // A rope in its object's space: it moves with its object.
    GameObject* ropeObject = engine.createObject("Rope");
    ropeObject->transform()->setLocalPosition({0, 3, 0});
    auto* line = ropeObject->addComponent<LineRenderer>();
    line->setPositions({{-2, 0, 0}, {0, -0.3f, 0}, {2, 0, 0}});
    line->setWidth(0.3f);
    line->setMaterial(Material::make("Rope", {1, 0.2f, 0.2f}));

    GameObject* burst = engine.createObject("Splash");
    burst->transform()->setLocalPosition({0, -4, 0});
    auto* ps = burst->addComponent<ParticleSystem>();
    ps->setBurstCount(40);
    ps->setStartSize(0.4f);
    ps->setStartSpeed(1.0f);
    ps->setColor({0.1f, 1, 0.2f, 1});

    GameObject* halo = engine.createObject("Glow");
    halo->transform()->setLocalPosition({-4, -7, 0});
    auto* glow = halo->addComponent<Glow>();
    glow->setColor({1, 1, 1, 1});
    glow->setRadius(1.0f);
    engine.frame(kFrame);
    ASSERT_TRUE(out.render());

    auto drawnAt = [&](Vec3 world) {
        int x, y;
        outputOf(world, out, x, y);
        return !near(out.pixel(x, y), background(y, 960), 0.05f);
    };
    EXPECT_TRUE(drawnAt({0, 3 - 0.3f, 0}));
    // At x = 1.1 the rope's middle line is at 3 - 0.3 + 0.3 * 1.1 / 2 = 2.865. The sample at 2.83
    // is within half the width, 0.15, of it, so this checks the span between two points and not
    // just a point.
    EXPECT_TRUE(drawnAt({1.1f, 2.83f, 0}));
    EXPECT_FALSE(drawnAt({0, 3 + 1.0f, 0}));
    // Only the object moves, down by 2, and the line's points stay the same. The old place must be
    // empty and the new one drawn, which proves the points are taken in the object's space.
    ropeObject->transform()->setLocalPosition({0, 1, 0});
    ASSERT_TRUE(out.render());
    EXPECT_FALSE(drawnAt({0, 3 - 0.3f, 0}));
    EXPECT_TRUE(drawnAt({0, 1 - 0.3f, 0}));

    // The burst's dots are around its centre while it plays, gone after its duration.
    int x, y;
    outputOf({0, -4, 0}, out, x, y);
    int green = 0;
    // The window reaches 40 pixels, about 0.83 units, each way from the burst's centre. The
    // background's green never rises above 0.6, so a value over 0.8 can only come from a dot.
    for (int dy = -40; dy <= 40; ++dy)
        for (int dx = -40; dx <= 40; ++dx) green += out.pixel(x + dx, y + dy).g > 0.8f ? 1 : 0;
    EXPECT_GT(green, 20);
    engine.runFor(1.1);
    ASSERT_TRUE(out.render());
    green = 0;
    for (int dy = -40; dy <= 40; ++dy)
        for (int dx = -40; dx <= 40; ++dx) green += out.pixel(x + dx, y + dy).g > 0.8f ? 1 : 0;
    EXPECT_EQ(green, 0);

    // A glow adds light: brighter than the background at its centre.
    outputOf({-4, -7, 0}, out, x, y);
    Color lit = out.pixel(x, y), bg = background(y, 960);
    EXPECT_GT(lit.r + lit.g + lit.b, bg.r + bg.g + bg.b + 0.3f);
}

TEST_F(Drawing, TrailsFollowTheirObjectAndFadeTowardTheOldestPoint) {
    OffscreenRenderer out(540, 960);
    GameObject* ball = engine.createObject("Ball");
    auto* trail = ball->addComponent<TrailRenderer>();
    trail->setTime(1.0f);
    trail->setWidth(0.6f);
    trail->setColor({0.1f, 1.0f, 0.2f, 1});
    // The ball goes from x = -3 to 3 in 31 frames, about half a second. The trail keeps points for
    // a full second, so the whole path is still there and only its fading differs from one end to
    // the other.
    for (int i = 0; i <= 30; ++i) {
        ball->transform()->setLocalPosition({-3.0f + 0.2f * static_cast<float>(i), -2, 0});
        engine.frame(kFrame);
    }
    ASSERT_TRUE(out.render());
    // Green along the path, strongest near the ball, fading out behind it.
    auto greenness = [&](float worldX) {
        int x, y;
        outputOf({worldX, -2, 0}, out, x, y);
        Color c = out.pixel(x, y), bg = background(y, 960);
        return c.g - bg.g;
    };
    float newest = greenness(2.8f), middle = greenness(0.0f), oldest = greenness(-2.6f);
    EXPECT_GT(newest, 0.2f);
    EXPECT_GT(newest, middle);
    EXPECT_GT(middle, oldest);
    // The path starts at -3 and the half width is 0.3, so -3.8 lies beyond the trail's end.
    // Nothing may be drawn there.
    EXPECT_LT(greenness(-3.8f), 0.01f);  // before the first point
    int x, y;
    outputOf({0, -2 + 1.0f, 0}, out, x, y);
    EXPECT_TRUE(near(out.pixel(x, y), background(y, 960), 0.01f));  // beside it

    // Cleared (a ball reused from a pool), nothing trails behind.
    trail->Clear();
    trail->setEmitting(false);
    ASSERT_TRUE(out.render());
    EXPECT_LT(greenness(0.0f), 0.01f);
}

TEST_F(Drawing, WorldTextIsCentredOnItsObject) {
    OffscreenRenderer out(540, 960);
    GameObject* go = engine.createObject("Earn");
    go->transform()->setLocalPosition({2, 2, 0});
    auto* text = go->addComponent<TextMesh>();
    text->setText("+5");
    text->setFontSize(1.0f);
    text->setColor({0, 0, 0, 1});
    ASSERT_TRUE(out.render());
    int cx, cy;
    outputOf({2, 2, 0}, out, cx, cy);
    // Dark ink on both sides of the centre, within a line's height (48 pixels here).
    int left = 0, right = 0, far = 0;
    for (int y = 0; y < 960; ++y) {
        for (int x = 0; x < 540; ++x) {
            Color c = out.pixel(x, y);
            // The three channels of the background add up to at least 1.4, so a sum of 0.6 or less
            // can only be the black text.
            if (c.r + c.g + c.b > 0.6f) continue;
            // On this output a unit is 48 pixels, so a text of size 1 should stay within 30 rows
            // and 60 columns of its centre. Ink outside that box counts as misplaced, and one such
            // pixel fails the test.
            if (std::abs(y - cy) > 30 || std::abs(x - cx) > 60) {
                ++far;
            } else {
                (x < cx ? left : right)++;
            }
        }
    }
    EXPECT_GT(left, 20);
    EXPECT_GT(right, 20);
    EXPECT_EQ(far, 0);
}

TEST_F(Drawing, BrokenPlacementsDrawNothingAndNeverFail) {
    OffscreenRenderer out(540, 960);
    const float nan = std::nanf("");
    sphere({nan, 0, 0}, {1, 0, 0});
    sphere({0, 0, 0}, {1, 0, 0}, 1e9f);  // larger than any picture
    sphere({0, 0, -19.9f}, {1, 0, 0});   // at the camera
    sphere({0, 0, -40}, {1, 0, 0});      // behind it
    auto* line = engine.createObject("Rope")->addComponent<LineRenderer>();
    line->setPositions({{0, 0, 0}, {nan, 1, 0}, {1e30f, 0, 0}});
    auto* text = engine.createObject("Earn")->addComponent<TextMesh>();
    text->setText("+5");
    text->setFontSize(1e7f);
    // Both the width and the red channel are NaN, and the radial fill sends them through the pie's
    // geometry as well.
    Image* img = image(rect(canvas(), {540, 960}, {nan, 100}), "card", {nan, 1, 1, 1});
    img->setFillMethod(FillMethod::Radial360);
    img->setFillAmount(0.5f);
    CaptureLog log;
    ASSERT_TRUE(out.render());
    // A corner pixel that still shows the background proves that the oversized ball and text were
    // dropped and did not flood the frame.
    EXPECT_TRUE(near(out.pixel(5, 5), background(5, 960), 0.01f));
}

// --- user interface -----------------------------------------------------------------------------

TEST_F(Drawing, HorizontalFillCoversTheLeftPartOnly) {
    OffscreenRenderer out(1080, 1920);
    GameObject* ui = canvas();
    const Color green{0.1f, 0.8f, 0.2f};
    // The loop runs the same checks for a plain fill and for a sprite that has a painted picture,
    // since a partial fill has to cut both in the same place.
    for (const char* sprite : {"", "card"}) {
        GameObject* bar = rect(ui, {540, 960}, {600, 100});
        Image* img = image(bar, sprite, green);
        img->setFillMethod(FillMethod::Horizontal);
        img->setFillAmount(0.5f);
        ASSERT_TRUE(out.render());
        // The bar spans 240 to 840, so half of it ends at 540. The samples at 390 and 530 must be
        // filled and those at 550 and 690 must not; the pair 10 pixels either side of 540 pins
        // down the edge.
        EXPECT_TRUE(near(out.pixel(240 + 150, 960), green, 0.2f)) << sprite;
        EXPECT_TRUE(near(out.pixel(540 - 10, 960), green, 0.2f)) << sprite;
        EXPECT_TRUE(near(out.pixel(540 + 10, 960), background(960, 1920), 0.01f)) << sprite;
        EXPECT_TRUE(near(out.pixel(540 + 150, 960), background(960, 1920), 0.01f)) << sprite;
        img->setFillAmount(1);
        ASSERT_TRUE(out.render());
        EXPECT_TRUE(near(out.pixel(540 + 150, 960), green, 0.2f)) << sprite;
        // The next bar takes the same place, so this one must be gone first; its full green would
        // otherwise hide whether the next half fill stops at the middle.
        engine.destroy(bar);
        engine.frame(kFrame);
    }
}

TEST_F(Drawing, RadialFillIsAPieFromTheTopClockwise) {
    OffscreenRenderer out(1080, 1920);
    GameObject* ui = canvas();
    const Color green{0.1f, 0.8f, 0.2f};
    Image* pie = image(rect(ui, {540, 960}, {400, 400}), "", green);
    pie->setFillMethod(FillMethod::Radial360);
    struct Case {
        float fill;
        bool upperRight, lowerRight, lowerLeft, upperLeft;
    };
    // The samples lie on the diagonals, at 0.125, 0.375, 0.625 and 0.875 of a clockwise turn from
    // the top. A fill of 0.7 passes the third and 0.6 falls just short of it, so the two differ
    // only at the lower left. At 0 nothing is drawn.
    for (const Case& c :
         {Case{0.25f, true, false, false, false}, Case{0.7f, true, true, true, false},
          Case{0.6f, true, true, false, false}, Case{0.0f, false, false, false, false}}) {
        pie->setFillAmount(c.fill);
        ASSERT_TRUE(out.render());
        auto filled = [&](int dx, int dy) {
            return near(out.pixel(540 + dx, 960 + dy), green, 0.1f);
        };
        EXPECT_EQ(filled(100, -100), c.upperRight) << c.fill;
        EXPECT_EQ(filled(100, 100), c.lowerRight) << c.fill;
        EXPECT_EQ(filled(-100, 100), c.lowerLeft) << c.fill;
        EXPECT_EQ(filled(-100, -100), c.upperLeft) << c.fill;
    }
}

TEST_F(Drawing, OtherScreenShapesShowTheInterfaceBetweenBars) {
    // The height matches the reference and the width is larger, so the interface keeps a scale of
    // 1 and the extra 120 columns are split between the two sides.
    engine.setScreenSize(1200, 1920);
    OffscreenRenderer out(1200, 1920);
    GameObject* ui = canvas();
    const Color blue{0.1f, 0.2f, 0.9f}, white{1, 1, 1};
    GameObject* full = engine.createObject("Full", ui->transform());
    full->addComponent<RectTransform>()->stretchToParent();
    image(full, "", blue);
    GameObject* small = rect(ui, {150, 150}, {100, 100});
    image(small, "", white);
    ASSERT_TRUE(out.render());

    int left, y;
    outputOfCanvas({0, 960}, out, left, y);
    EXPECT_EQ(left, 60);  // (1200 - 1080) / 2 on each side
    EXPECT_TRUE(near(out.pixel(10, 960), background(960, 1920), 0.01f));
    EXPECT_TRUE(near(out.pixel(left - 2, 960), background(960, 1920), 0.01f));
    EXPECT_TRUE(near(out.pixel(left + 1, 960), blue));
    EXPECT_TRUE(near(out.pixel(1200 - left - 2, 960), blue));
    EXPECT_TRUE(near(out.pixel(1200 - 10, 960), background(960, 1920), 0.01f));
    // The small image sits where canvasToScreen puts it (and where a tap finds it).
    int x;
    outputOfCanvas({150, 150}, out, x, y);
    EXPECT_TRUE(near(out.pixel(x, y), white));
    // The small image reaches 50 pixels from its centre: 45 is still inside it, and 55 is already
    // the blue behind.
    EXPECT_TRUE(near(out.pixel(x + 45, y - 45), white));
    EXPECT_TRUE(near(out.pixel(x + 55, y), blue));
    // Picking uses the same mapping as drawing. If one of them left out the 60 pixel bar, taps
    // would miss what the player sees.
    EXPECT_EQ(engine.eventSystem().pick(canvasToScreen({150, 150})), small);
}

TEST_F(Drawing, CanvasesDrawBySortingOrderAndChildrenOverParents) {
    OffscreenRenderer out(540, 960);
    const Color red{0.9f, 0.1f, 0.1f}, green{0.1f, 0.8f, 0.2f}, blue{0.1f, 0.2f, 0.9f};
    // The canvas with the higher order is created first, so creation order alone would give the
    // opposite result at the centre.
    GameObject* high = canvas(5);
    GameObject* low = canvas(0);
    image(rect(high, {540, 960}, {200, 200}), "", green);
    GameObject* parent = rect(low, {540, 960}, {400, 400});
    image(parent, "", red);
    image(rect(parent, {540, 960}, {300, 300}), "", blue);  // anchored at the parent's middle
    // The output is half the reference size, so the squares reach 50, 75 and 100 pixels from the
    // centre. The samples at 0, 60 and 90 fall in one square's visible part each.
    ASSERT_TRUE(out.render());
    EXPECT_TRUE(near(out.pixel(270, 480), green));      // the higher canvas on top
    EXPECT_TRUE(near(out.pixel(270 + 60, 480), blue));  // the child over its parent
    EXPECT_TRUE(near(out.pixel(270 + 90, 480), red));   // the parent around it
}

TEST_F(Drawing, PressedButtonsAreDarkerAndSmallerAndDisabledOnesGrey) {
    OffscreenRenderer out(1080, 1920);
    GameObject* ui = canvas();
    const Color blue{0.2f, 0.4f, 1.0f};
    GameObject* b = rect(ui, {540, 960}, {400, 200});
    image(b, "", blue);
    auto* button = b->addComponent<Button>();
    ASSERT_TRUE(out.render());
    Color idle = out.pixel(540, 960);
    EXPECT_TRUE(near(idle, blue));
    // The button starts at x = 340, so this sample at 345 is only 5 pixels inside it. When the
    // button shrinks under a press, this is among the first pixels to show the background, which
    // the pressed check uses.
    EXPECT_TRUE(near(out.pixel(540 - 195, 960), blue));

    // The pointer event takes effect when a frame runs, so a frame is needed before the pressed
    // state is read or drawn. The release below needs one too, or the button would still be
    // pressed when it is disabled.
    engine.input().pointerDown(canvasToScreen({540, 960}));
    engine.frame(kFrame);
    ASSERT_TRUE(button->isPressed());
    ASSERT_TRUE(out.render());
    Color pressed = out.pixel(540, 960);
    EXPECT_LT(pressed.b, idle.b - 0.1f) << describe(pressed);
    EXPECT_GT(pressed.b, 0.5f) << describe(pressed);
    EXPECT_TRUE(near(out.pixel(540 - 195, 960), background(960, 1920), 0.01f));  // shrunk
    engine.input().pointerUp(canvasToScreen({540, 960}));
    engine.frame(kFrame);

    button->setInteractable(false);
    ASSERT_TRUE(out.render());
    Color grey = out.pixel(540, 960);
    // The gap between the strongest and weakest channel measures how grey a colour is. The idle
    // blue has a gap of 0.8, so a gap under 0.2 means the hue is really gone and not merely
    // darker.
    float spread = std::max({grey.r, grey.g, grey.b}) - std::min({grey.r, grey.g, grey.b});
    EXPECT_LT(spread, 0.2f) << describe(grey);
}

TEST_F(Drawing, MasksClipAndCutoutsDarkenAllButTheHole) {
    OffscreenRenderer out(1080, 1920);
    GameObject* ui = canvas();
    const Color red{0.9f, 0.1f, 0.1f}, dark{0.05f, 0.05f, 0.1f};

    // A clip: the big image shows only inside its mask's rectangle.
    GameObject* window = rect(ui, {300, 1500}, {200, 200});
    window->addComponent<Mask>()->setShowMaskGraphic(false);
    image(window, "", Color::white());
    // The child reaches 300 units from the centre and the mask only 100. The sample 150 to the
    // right is inside the child but outside the mask, so background there proves the clipping.
    image(rect(window, {300, 1500}, {600, 600}), "", red);
    ASSERT_TRUE(out.render());
    int x, y;
    outputOfCanvas({300, 1500}, out, x, y);
    EXPECT_TRUE(near(out.pixel(x, y), red)) << describe(out.pixel(x, y));
    outputOfCanvas({300 + 150, 1500}, out, x, y);
    EXPECT_TRUE(near(out.pixel(x, y), background(y, 1920), 0.01f)) << describe(out.pixel(x, y));
    // The first mask is switched off so that the second part draws with only its own mask in play.
    window->setActive(false);

    // The tutorial's darkening: a hole (the mask) and, inside it, an image that compares the
    // stencil NotEqual: it covers the mask's parent (the whole screen) but the hole.
    GameObject* hole = rect(ui, {700, 700}, {200, 200});
    hole->addComponent<Mask>()->setShowMaskGraphic(false);
    image(hole, "", Color::white());
    // The image's own rectangle is exactly the hole's, yet the dark area must reach the far
    // corners of the screen. Its extent therefore cannot come from its rectangle; the NotEqual
    // comparison changes what it covers.
    auto* shade = rect(hole, {700, 700}, {200, 200})->addComponent<CutoutImage>();
    shade->setSprite("");
    shade->setColor(dark);
    ASSERT_TRUE(out.render());
    outputOfCanvas({700, 700}, out, x, y);
    EXPECT_TRUE(near(out.pixel(x, y), background(y, 1920), 0.01f));
    EXPECT_TRUE(near(out.pixel(x + 95, y - 95), background(y - 95, 1920), 0.01f));
    // The hole reaches 100 units from {700, 700}. The first two points are 110 away, just past its
    // upper and left edges; the other two are near opposite corners of the screen.
    for (Vec2 ref : {Vec2{700, 810}, Vec2{590, 700}, Vec2{100, 100}, Vec2{1000, 1800}}) {
        outputOfCanvas(ref, out, x, y);
        EXPECT_TRUE(near(out.pixel(x, y), dark, 0.03f))
            << ref.x << "," << ref.y << " " << describe(out.pixel(x, y));
    }
}

TEST_F(Drawing, AnimatedTextDrawsItsPlainText) {
    OffscreenRenderer out(1080, 1920);
    GameObject* ui = canvas();
    // Measures the distance between the leftmost and rightmost dark pixels in the text's 200 rows.
    // Red below 0.1 picks out black ink, as the background's red is never below 0.2. With no ink
    // the result is negative and fails the minimum width check. The object is switched off
    // afterwards, so the next text is measured alone.
    auto inkSpan = [&](GameObject* go) {
        go->getComponent<Text>()->setColor({0, 0, 0, 1});
        EXPECT_TRUE(out.render());
        int lo = 10000, hi = -1;
        for (int y = 860; y < 1060; ++y)
            for (int x = 0; x < 1080; ++x)
                if (out.pixel(x, y).r < 0.1f) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        go->setActive(false);
        return hi - lo;
    };
    GameObject* plain = rect(ui, {540, 960}, {1000, 200});
    plain->addComponent<Text>()->setText("ABC");
    GameObject* tagged = rect(ui, {540, 960}, {1000, 200});
    tagged->addComponent<Text>()->setText("<bounce>ABC</bounce>");
    tagged->addComponent<TextAnimator>();
    tagged->setActive(false);
    int plainSpan = inkSpan(plain);
    tagged->setActive(true);
    // A frame must run before the tagged text is drawn, to give the animator its update. Tags
    // drawn as letters would make the span far wider than that of the plain text.
    engine.frame(kFrame);
    int taggedSpan = inkSpan(tagged);
    EXPECT_GT(plainSpan, 40);
    EXPECT_NEAR(taggedSpan, plainSpan, 6);
}

// --- text ----------------------------------------------------------------------------------

TEST_F(Drawing, EveryChineseTextOfTheGameRenders) {
    TextCache cache;
    for (const char* s :
         {"关卡 1", "免费", "太棒了!", "下一关", "重新开始", "解锁新球!", "你还要一个吗?"}) {
        const TextCache::Line* line = cache.get(s, 48);
        ASSERT_NE(line, nullptr) << s;
        ASSERT_NE(line->image, nullptr) << s;
        int inked = 0;
        // The top byte is the alpha, and only pixels more than half opaque are counted. This tells
        // real strokes from an empty picture, which would also pass the null checks.
        for (uint32_t p : line->image->pixels) inked += (p >> 24) > 128 ? 1 : 0;
        EXPECT_GT(inked, 100) << s;
        EXPECT_GT(line->width, 48) << s;
    }

    // And on screen: a white caption over the background.
    OffscreenRenderer out(1080, 1920);
    GameObject* caption = rect(canvas(), {540, 960}, {800, 120});
    auto* text = caption->addComponent<Text>();
    text->setText("你还要一个吗?");
    text->setFontSize(64);
    ASSERT_TRUE(out.render());
    int white = 0;
    // The loop covers exactly the caption's 800 by 120 rectangle. The background's green is at
    // most 0.6, so it can never count as white.
    for (int y = 900; y < 1020; ++y)
        for (int x = 140; x < 940; ++x)
            white += near(out.pixel(x, y), Color::white(), 0.1f) ? 1 : 0;
    EXPECT_GT(white, 500);
}

TEST(TextCache, SameTextAndSizeGiveTheSamePictureAndTheOldestGoFirst) {
    TextCache cache(4);
    const TextCache::Line* first = cache.get("免费", 40);
    ASSERT_NE(first, nullptr);
    auto picture = first->image;
    EXPECT_EQ(cache.get("免费", 40)->image, picture);
    // Sizes are grouped, so 40.4 finds the entry made for 40. A text whose size drifts slightly
    // does not need a new picture at each step.
    EXPECT_EQ(cache.get("免费", 40.4f)->image, picture);  // the same size bucket
    EXPECT_NE(cache.get("免费", 80)->image, picture);
    EXPECT_EQ(cache.size(), 2u);

    // The cache holds four entries and already has the text at sizes 40 and 80. The third new text
    // makes five, so one must go, and size 40 was used longest ago.
    for (const char* s : {"1", "2", "3"}) cache.get(s, 40);
    EXPECT_EQ(cache.size(), 4u);
    EXPECT_FALSE(cache.contains("免费", 40));  // the least recently used went first
    EXPECT_TRUE(cache.contains("免费", 80));
    // This use moves the size 80 entry behind "1", "2" and "3". The next two additions therefore
    // push out "1" and "2"; without it, size 80 would have been the first to go.
    cache.get("免费", 80);  // used again: now the newest
    cache.get("4", 40);
    cache.get("5", 40);
    EXPECT_TRUE(cache.contains("免费", 80));
    EXPECT_FALSE(cache.contains("1", 40));
    EXPECT_FALSE(cache.contains("2", 40));
    EXPECT_EQ(cache.size(), 4u);
    // An empty text still gives a line, only without a picture, while a size of 0 gives no line.
    // Callers have to check both pointers.
    EXPECT_EQ(cache.get("", 40)->image, nullptr);
    EXPECT_EQ(cache.get("免费", 0), nullptr);
}

TEST(TextCache, AMissingFontLogsOnceAndFallsBack) {
    CaptureLog log;
    // The path belongs to the class, so it applies to both caches made below and not to one
    // object.
    TextCache::setFontPath("/no/such/font.ttf");
    {
        TextCache a, b;
        EXPECT_NE(a.get("下一关", 40), nullptr);
        EXPECT_NE(b.get("重新开始", 40), nullptr);
        EXPECT_FALSE(a.fontFile().empty());
        EXPECT_NE(a.fontFile(), "/no/such/font.ttf");
    }
    // The path is reset before the ASSERT, which leaves the test at once when it fails; otherwise
    // the bad path would stay set for later tests.
    TextCache::setFontPath("");
    // Two caches met the same bad path but share one log line, so the report is kept for the
    // process and not for each cache.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("/no/such/font.ttf"), std::string::npos) << log.lines[0];
}

// --- drawing only what changed ---------------------------------------------------------------

TEST_F(Drawing, OnlyAChangedPictureIsDrawnAgain) {
    MeshRenderer* ball = sphere({1, 2, 0}, {0.9f, 0.5f, 0.1f});
    GameObject* ui = canvas();
    image(rect(ui, {300, 300}, {200, 100}), "card", {0.2f, 0.5f, 1.0f});
    Text* text = rect(ui, {540, 960}, {1000, 200})->addComponent<Text>();
    text->setText("ABC");
    OffscreenRenderer out(270, 480);
    Renderer& renderer = out.renderer();
    EXPECT_TRUE(renderer.drawIfChanged());
    // Time passes but nothing in the scene changes, so a drawing here would mean that the
    // comparison depends on the frame or the clock.
    engine.frames(3);
    EXPECT_FALSE(renderer.drawIfChanged());

    // A moved object, a new background, a new text: each is drawn once.
    ball->transform()->setLocalPosition({-3, -4, 0});
    EXPECT_TRUE(renderer.drawIfChanged());
    int x = 0, y = 0;
    outputOf({-3, -4, 0}, out, x, y);
    EXPECT_GT(out.pixel(x, y).r, 0.6f) << describe(out.pixel(x, y));
    // The second call after each change must report false. It shows that the changed picture was
    // stored as the new one to compare with.
    EXPECT_FALSE(renderer.drawIfChanged());
    camera->setBackground({bottom, top});
    EXPECT_TRUE(renderer.drawIfChanged());
    EXPECT_FALSE(renderer.drawIfChanged());
    text->setText("ABD");
    EXPECT_TRUE(renderer.drawIfChanged());
    EXPECT_FALSE(renderer.drawIfChanged());
    // A plain draw always draws, and counts as the last picture drawn.
    EXPECT_TRUE(renderer.draw());
    EXPECT_FALSE(renderer.drawIfChanged());
}

TEST_F(Drawing, AMaterialChangedOrReplacedBetweenFramesDrawsItsNewLook) {
    // The renderer finds a picture again by the material's address within a frame; from one
    // frame to the next a material may change, or go and leave its address to a new one.
    OffscreenRenderer out(270, 480);
    MeshRenderer* ball = sphere({0, 0, 0}, {0.9f, 0.1f, 0.1f}, 2.0f);
    int x = 0, y = 0;
    outputOf({0, 0, 0}, out, x, y);
    auto drawn = [&] {
        EXPECT_TRUE(out.render());
        return out.pixel(x, y);
    };
    Color red = drawn();
    EXPECT_GT(red.r, red.b + 0.3f) << describe(red);

    // The material keeps its address and only its colour changes, so a lookup by address that
    // outlived the frame would still find the red picture.
    ball->sharedMaterial()->color = {0.1f, 0.1f, 0.9f};
    Color blue = drawn();
    EXPECT_GT(blue.b, blue.r + 0.3f) << describe(blue);

    // The old material goes; a new one of the same size is likely to take its address.
    ball->setSharedMaterial(nullptr);
    ball->setSharedMaterial(Material::make("Ball", {0.1f, 0.9f, 0.1f}));
    Color green = drawn();
    EXPECT_GT(green.g, green.r + 0.3f) << describe(green);
    EXPECT_GT(green.g, green.b + 0.3f) << describe(green);
}

TEST_F(Drawing, ABusyFrameRecordedAgainTakesNoNewMemory) {
    // Balls with trails, lines and texts: once the first frames have sized the draw list and
    // the renderer's scratch, recording a frame allocates nothing, even as things move.
    std::vector<Transform*> balls;
    for (int i = 0; i < 60; ++i) {
        MeshRenderer* mesh = sphere({-4.0f + 0.13f * static_cast<float>(i), 0, 0},
                                    {0.9f, 0.2f + 0.01f * static_cast<float>(i % 7), 0.1f}, 0.4f);
        mesh->gameObject()->addComponent<TrailRenderer>()->setWidth(0.2f);
        balls.push_back(mesh->transform());
    }
    auto* line = engine.createObject("Rope")->addComponent<LineRenderer>();
    line->setPositions({{-3, -3, 0}, {0, -3.5f, 0}, {3, -3, 0}});
    line->setWidth(0.2f);
    auto* text = engine.createObject("Earning")->addComponent<TextMesh>();
    text->setText("+64");
    OffscreenRenderer out(540, 960);
    Renderer& renderer = out.renderer();
    auto step = [&](int f) {
        for (size_t i = 0; i < balls.size(); ++i)
            balls[i]->setLocalPosition(
                {-4.0f + 0.13f * static_cast<float>(i), 4.0f - 0.15f * static_cast<float>(f), 0});
        engine.frame(kFrame);
    };
    // The 30 frames let the trails, the draw list and the picture cache reach their working size.
    // Measured earlier, ordinary first-time growth would be counted as a failure.
    for (int f = 0; f < 30; ++f) {  // full trails, every picture painted
        step(f);
        ASSERT_TRUE(out.render());
    }
    for (int f = 30; f < 35; ++f) {
        step(f);
        // The baseline is taken after the scene has stepped, so only recording is measured. The
        // peak is then reset; a peak equal to the baseline also rules out memory that was taken
        // and given back within the call.
        const size_t before = heap::inUse();
        heap::resetPeak();
        const size_t commands = renderer.record().commands().size();
        EXPECT_EQ(heap::peak(), before) << "frame " << f;
        EXPECT_EQ(heap::inUse(), before) << "frame " << f;
        // 60 balls and 60 trails already make 120 commands, so more than that shows the measured
        // frame was a full one.
        EXPECT_GT(commands, 120u);
    }
}

// Makes a disc at the origin, `size` units across, whose look names the painter to use. It is
// white, so a colour seen in the frame comes from the painter.
MeshRenderer* disc(Engine& engine, const char* look, float size) {
    GameObject* go = engine.createObject("Disc");
    go->transform()->setLocalScale(Vec3::one() * size);
    auto* mesh = go->addComponent<MeshRenderer>();
    mesh->setShape(MeshShape::Disc);
    mesh->setSharedMaterial(Material::make("Disc", Color::white(), look));
    return mesh;
}

TEST_F(Drawing, ATurningDiscIsOnePictureDrawnTurned) {
    // Red on the left half, blue on the right; a quarter turn a second, clockwise.
    art::DrawHints hints;
    // At 0.25 turns a second, one second makes exactly a quarter turn, which the samples below can
    // tell apart clearly.
    hints.turnsPerSecond = 0.25f;
    art::registerPainter(
        ArtKind::Disc, "halves",
        [](const art::PaintRequest& r) {
            PixelImage img(r.width, r.height);
            for (int y = 0; y < r.height; ++y)
                for (int x = 0; x < r.width; ++x)
                    img.pixels[static_cast<size_t>(y * r.width + x)] = premultipliedPixel(
                        x < r.width / 2 ? Color{0.9f, 0.1f, 0.1f} : Color{0.1f, 0.1f, 0.9f});
            return img;
        },
        hints);
    disc(engine, "halves", 4);
    OffscreenRenderer out(540, 960);
    auto colourAt = [&](Vec3 world) {
        int x = 0, y = 0;
        outputOf(world, out, x, y);
        return out.pixel(x, y);
    };
    auto isRed = [](Color c) { return c.r > c.b + 0.5f; };
    auto isBlue = [](Color c) { return c.b > c.r + 0.5f; };
    ASSERT_TRUE(out.render());
    EXPECT_TRUE(isRed(colourAt({-1, 0, 0})));
    EXPECT_TRUE(isBlue(colourAt({1, 0, 0})));
    // Taken after the first frame, when the disc has already been painted once. An equal count
    // later proves that the turn reused that picture.
    const size_t pictures = out.renderer().art().count();

    while (engine.time().time() < 1.0) engine.frame(kFrame);
    ASSERT_TRUE(out.render());
    // A quarter turn clockwise later the red half is on top.
    EXPECT_TRUE(isRed(colourAt({0, 1, 0}))) << describe(colourAt({0, 1, 0}));
    EXPECT_TRUE(isBlue(colourAt({0, -1, 0}))) << describe(colourAt({0, -1, 0}));
    EXPECT_EQ(out.renderer().art().count(), pictures) << "no picture painted for the turn";
}

TEST_F(Drawing, AHugeDiscIsPaintedAtTheLargestSizeAndStretched) {
    // Five times the screen's width: painted once at the largest size, and still covering it.
    art::registerPainter(ArtKind::Disc, "plate", [](const art::PaintRequest& r) {
        return art::plainDisc(r.width, {0.1f, 0.8f, 0.2f}, 0);
    });
    // 60 units at 48 pixels each are 2880 pixels across. Painted at that size with four bytes a
    // pixel, the disc would need about 33 million bytes, far over the limit of 4 << 20 checked
    // below.
    disc(engine, "plate", 60);
    OffscreenRenderer out(540, 960);
    ASSERT_TRUE(out.render());
    const Color centre = out.pixel(270, 480);
    EXPECT_GT(centre.g, centre.r + 0.4f) << describe(centre);
    EXPECT_LE(out.renderer().art().bytes(), size_t{4} << 20);
    bool stretched = false;
    // Looks for the proof in the draw commands: a picture exactly at the largest painted size,
    // drawn more than twice as wide. The memory check alone would also pass if the disc were
    // simply drawn too small.
    for (const DrawCommand& c : out.renderer().record().commands())
        if (c.kind == DrawCommand::Kind::Blit && c.image &&
            c.image->width == WorldPass::kLargestDisc && c.x1 - c.x0 > 2 * WorldPass::kLargestDisc)
            stretched = true;
    EXPECT_TRUE(stretched);
}

TEST(DrawList, AWholeStripIsTheSameAsOneGivenPointByPoint) {
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        const char* what;
        std::vector<StripPoint> points;
    };
    // The cases cover points with NaN or infinite places, widths and opacities out of range, a
    // single point and a strip outside the 100 by 100 area. The two ways of recording have to
    // treat each of them alike.
    const std::vector<Case> cases = {
        {"plain", {{10, 10, 3, 1}, {40, 12, 2, 0.5f}, {80, 30, 1, 0.1f}}},
        {"broken points left out",
         {{10, 10, 3, 1}, {nan, 5, 2, 1}, {20, inf, 2, 1}, {30, 30, 2, 1}}},
        {"widths and opacities clamped", {{5, 5, -2, 2}, {50, 60, 2e7f, -1}, {90, 90, nan, nan}}},
        {"too few to draw", {{10, 10, 3, 1}}},
        {"outside the clip", {{-50, -50, 3, 1}, {-20, -40, 3, 1}}},
    };
    for (const Case& c : cases) {
        DrawList pointByPoint, whole;
        for (DrawList* list : {&pointByPoint, &whole}) {
            list->reset(100, 100);
            list->fill(0, 0, 10, 10, Color::white());  // something recorded before it
        }
        pointByPoint.beginStrip();
        for (const StripPoint& p : c.points)
            pointByPoint.stripPoint({p.x, p.y}, p.halfWidth, p.alpha);
        pointByPoint.endStrip({0.2f, 0.4f, 0.9f, 0.8f});
        whole.strip(c.points.data(), c.points.size(), {0.2f, 0.4f, 0.9f, 0.8f});
        EXPECT_TRUE(whole == pointByPoint) << c.what;
        // The stored points are counted as well, so a strip that is dropped has to leave the same
        // number of points behind in both lists.
        EXPECT_EQ(whole.stripPoints().size(), pointByPoint.stripPoints().size()) << c.what;
    }
}

// --- pictures on disk -----------------------------------------------------------------------

TEST_F(Drawing, ThroughAnSdlSoftwareRendererTheFrameIsTheSame) {
    sphere({1, 2, 0}, {0.9f, 0.5f, 0.1f});
    image(rect(canvas(), {300, 300}, {200, 100}), "card", {0.2f, 0.5f, 1.0f});
    OffscreenRenderer direct(540, 960);
    OffscreenRenderer viaSdl(540, 960, OffscreenRenderer::Path::ThroughSoftwareRenderer);
    ASSERT_TRUE(direct.render());
    ASSERT_TRUE(viaSdl.render());
    int differing = 0;
    // Every third pixel in each direction still gives 320 * 180 = 57600 samples. They are compared
    // exactly, with no tolerance, so the two paths may not even round differently.
    for (int y = 0; y < 960; y += 3)
        for (int x = 0; x < 540; x += 3)
            differing += direct.argb(x, y) != viaSdl.argb(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

TEST_F(Drawing, ScreenshotsAreWrittenAndReadBack) {
    sphere({0, 0, 0}, {0.9f, 0.1f, 0.1f});
    auto dir = std::filesystem::temp_directory_path() / "pinbounce-render-test";
    std::filesystem::create_directories(dir);
    std::string path = (dir / "shot.png").string();
    // A picture left by an earlier run is removed, so that reading one back proves this run wrote
    // it.
    std::filesystem::remove(path);
    ASSERT_TRUE(saveScreenshot(path));
    auto picture = loadPicture(path);
    ASSERT_TRUE(picture.has_value());
    // No size is passed to saveScreenshot, so the picture has the engine's screen size, 1080 by
    // 1920 by default.
    EXPECT_EQ(picture->width, 1080);
    EXPECT_EQ(picture->height, 1920);
    EXPECT_TRUE(near(pixelColor(picture->at(0, 0)), top, 0.01f));
    EXPECT_GT(pixelColor(picture->at(540, 960)).r, 0.6f);
    std::filesystem::remove_all(dir);

    CaptureLog log;
    // A folder that does not exist makes the save return false with exactly one log line. The line
    // count is checked before the load below, so it covers the save alone.
    EXPECT_FALSE(saveScreenshot("/nonexistent-folder/deeper/shot.png"));
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_FALSE(loadPicture("/nonexistent-folder/deeper/shot.png").has_value());
}

}  // namespace
}  // namespace pb
