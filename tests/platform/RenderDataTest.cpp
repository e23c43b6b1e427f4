// What the renderer reads from the scene: renderers and their materials, lines and trails,
// animators, particle bursts, world texts and the camera's projection.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/render/Animator.h"
#include "pb/render/Camera.h"
#include "pb/render/Glow.h"
#include "pb/render/LineRenderer.h"
#include "pb/render/Material.h"
#include "pb/render/MeshRenderer.h"
#include "pb/render/ParticleSystem.h"
#include "pb/render/TextMesh.h"
#include "pb/render/TrailRenderer.h"
#include "pb/tween/Tweens.h"

namespace pb {
namespace {

// One frame at 60 per second. The expected times below are multiples of it, such as 15 frames for
// a quarter of a second.
constexpr double kDt = 1.0 / 60;

// Keeps the text of each line logged at Warn or above. It takes over the process-wide sink and
// clears it when it ends, so captures must not be nested, and the object must stay where it was
// built because the sink points back to it.
struct LogCapture {
    LogCapture() {
        log::setSink([this](log::Level level, std::string_view line) {
            if (level >= log::Level::Warn) lines.emplace_back(line);
        });
    }
    ~LogCapture() { log::setSink({}); }
    std::vector<std::string> lines;
};

// The cosine is clamped to [-1, 1] because rounding can push the dot product of two nearly
// parallel unit vectors just past 1, and acos would then return NaN.
float angleDegrees(Vec3 a, Vec3 b) {
    float c = dot(a.normalized(), b.normalized());
    return std::acos(std::fmin(1.0f, std::fmax(-1.0f, c))) * kRad2Deg;
}

// --- mesh renderers ------------------------------------------------------------------------

TEST(RenderDataMeshRenderer, OwnMaterialLeavesOthersAlone) {
    Engine e;
    const Color red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1};
    auto shared = Material::make("Ball", red);
    auto* a = e.createObject("BallA")->addComponent<MeshRenderer>();
    auto* b = e.createObject("BallB")->addComponent<MeshRenderer>();
    a->setShape(MeshShape::Sphere);
    a->setSharedMaterial(shared);
    b->setSharedMaterial(shared);
    EXPECT_EQ(a->sharedMaterial(), b->sharedMaterial());

    // Asking for material() is what splits a renderer from the shared one: it copies the material,
    // keeps the copy's name and makes it the renderer's current material. Changing the colour
    // afterwards must therefore leave the shared red, and BallB with it, untouched.
    std::shared_ptr<Material> own = a->material();
    own->color = green;
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->name, "Ball");
    EXPECT_EQ(a->sharedMaterial(), own);
    EXPECT_EQ(a->material(), own);  // asked again: the same copy
    EXPECT_EQ(shared->color, red);
    EXPECT_EQ(b->sharedMaterial(), shared);

    // A copy of the tinted ball shares the tint until it asks for its own material.
    GameObject* clone = e.instantiate(a->gameObject());
    auto* c = clone->getComponent<MeshRenderer>();
    EXPECT_EQ(c->shape(), MeshShape::Sphere);
    EXPECT_EQ(c->sharedMaterial(), own);
    EXPECT_FALSE(c->hasOwnMaterial());
    c->material()->color = blue;
    EXPECT_EQ(own->color, green);

    // Assigning a material puts the renderer back on a shared one.
    a->setMaterial(shared);
    // Setting a material drops the private copy, so the next material() call has to copy again.
    // That is why the result differs from the shared one once more.
    EXPECT_EQ(a->sharedMaterial(), shared);
    EXPECT_NE(a->material(), shared);
    EXPECT_EQ(shared->color, red);

    // Without a material, asking for one gives a default one of its own.
    auto* d = e.createObject("Plain")->addComponent<MeshRenderer>();
    EXPECT_EQ(d->sharedMaterial(), nullptr);
    ASSERT_NE(d->material(), nullptr);
    EXPECT_TRUE(d->hasOwnMaterial());
}

// --- lines and trails ----------------------------------------------------------------------

TEST(RenderDataLineRenderer, PointsInLocalOrWorldSpace) {
    Engine e;
    GameObject* rope = e.createObject("Rope");
    rope->transform()->setPosition({1, 2, 0});
    rope->transform()->setLocalScale({2, 2, 2});
    auto* line = rope->addComponent<LineRenderer>();
    EXPECT_FALSE(line->useWorldSpace());
    line->setPositionCount(2);
    line->setPosition(0, {0, 0, 0});
    line->setPosition(1, {3, 1, 0});
    EXPECT_EQ(line->positionCount(), 2);
    EXPECT_EQ(line->position(1), (Vec3{3, 1, 0}));
    // Points are local by default, so the object's scale and position apply: {3, 1} times 2 plus
    // {1, 2} gives {7, 4}. With world space switched on below, the same stored point is returned
    // as it is.
    auto world = line->worldPositions();
    ASSERT_EQ(world.size(), 2u);
    EXPECT_TRUE(nearlyEqual(world[0], {1, 2, 0}));
    EXPECT_TRUE(nearlyEqual(world[1], {7, 4, 0}));

    line->setUseWorldSpace(true);
    EXPECT_TRUE(nearlyEqual(line->worldPositions()[1], {3, 1, 0}));

    {
        // With two points, index 2 and index -1 are both out of range, and a negative count is
        // refused. Each call logs one line and leaves the points alone, which the count of 2
        // afterwards confirms.
        LogCapture capture;
        line->setPosition(2, {9, 9, 9});
        line->setPosition(-1, {9, 9, 9});
        line->setPositionCount(-3);
        EXPECT_EQ(capture.lines.size(), 3u);
    }
    EXPECT_EQ(line->positionCount(), 2);
    // Growing keeps the existing points and adds the new one at the origin. It also shows that the
    // refused {9, 9, 9} was not stored anywhere.
    line->setPositionCount(3);
    EXPECT_EQ(line->position(0), (Vec3{0, 0, 0}));
    EXPECT_EQ(line->position(1), (Vec3{3, 1, 0}));
    EXPECT_EQ(line->position(2), (Vec3{0, 0, 0}));

    // The rope changes look during play.
    auto taut = Material::make("RopeTaut", Color{1, 0.5f, 0});
    line->setMaterial(taut);
    line->setWidth(0.2f, 0.1f);
    EXPECT_EQ(line->material(), taut);
    EXPECT_FLOAT_EQ(line->startWidth(), 0.2f);
    EXPECT_FLOAT_EQ(line->endWidth(), 0.1f);
}

TEST(RenderDataTrailRenderer, RecordsRecentPositionsAndClears) {
    Engine e;
    GameObject* ball = e.createObject("Ball");
    auto* trail = ball->addComponent<TrailRenderer>();
    // At 60 frames a second 0.105 seconds is 6.3 frames, so points aged 0 to 6 frames survive,
    // which is seven. After the last step, y = -11, the oldest one kept is y = -5. The odd
    // fraction keeps rounding from deciding whether a point at the limit stays.
    trail->setTime(0.105f);  // a little over six frames
    for (int i = 0; i < 12; ++i) {
        ball->transform()->setPosition({0, -static_cast<float>(i), 0});
        e.frame(kDt);
    }
    const auto& points = trail->points();
    ASSERT_EQ(points.size(), 7u);
    EXPECT_TRUE(nearlyEqual(points.front().position, {0, -5, 0}));
    EXPECT_TRUE(nearlyEqual(points.back().position, {0, -11, 0}));
    for (const TrailPoint& p : points) EXPECT_LE(e.time().time() - p.time, 0.105 + 1e-9);

    // Standing still adds nothing; the old points age away.
    e.frames(3);
    // Three still frames make the newest point three frames old. Points aged 3, 4, 5 and 6 frames
    // remain, which is four.
    EXPECT_EQ(trail->points().size(), 4u);

    // Back to the top of the board without Clear: a streak joins the two places.
    ball->transform()->setPosition({0, 10, 0});
    e.frame(kDt);
    // One frame later the points aged 4 to 6 frames are still there, the oldest at y = -9. It now
    // shares the trail with the new point at y = 10, which is the streak that Clear prevents.
    EXPECT_LT(trail->points().front().position.y, -8);
    EXPECT_TRUE(nearlyEqual(trail->points().back().position, {0, 10, 0}));

    // With Clear, the trail starts over at the new place.
    trail->Clear();
    EXPECT_TRUE(trail->points().empty());
    ball->transform()->setPosition({3, 10, 0});
    e.frame(kDt);
    ASSERT_EQ(trail->points().size(), 1u);
    EXPECT_TRUE(nearlyEqual(trail->points()[0].position, {3, 10, 0}));

    // A copy has the settings, not the points.
    GameObject* copy = e.instantiate(ball);
    auto* copied = copy->getComponent<TrailRenderer>();
    EXPECT_FLOAT_EQ(copied->time(), 0.105f);
    EXPECT_TRUE(copied->points().empty());

    // While inactive nothing is recorded.
    ball->setActive(false);
    ball->transform()->setPosition({5, 5, 0});
    e.frames(10);
    ball->setActive(true);
    e.frame(kDt);
    ASSERT_EQ(trail->points().size(), 1u);
    EXPECT_TRUE(nearlyEqual(trail->points()[0].position, {5, 5, 0}));
}

// --- animators -----------------------------------------------------------------------------

// Plays a state from its Update in a chosen frame.
class PlayInFrame : public Behaviour<PlayInFrame> {
public:
    // The comparison is for equality, so Play is called in one frame only and does not restart the
    // state in later ones. The reference is checked first because it may hold no animator.
    void Update() override {
        if (engine().time().frameCount() == frame)
            if (Animator* a = animator.get()) a->Play(state);
    }
    Ref<Animator> animator;
    uint64_t frame = 0;
    std::string state;
};

TEST(RenderDataAnimator, PlaysStatesForTheirDuration) {
    Engine e;
    auto* anim = e.createObject("Pin")->addComponent<Animator>();
    EXPECT_EQ(anim->currentState(), "");
    anim->addState("Idle", 1.0f, true);
    anim->addState("Hit", 0.5f, false);
    EXPECT_EQ(anim->currentState(), "Idle");
    EXPECT_TRUE(anim->isPlaying("Idle"));

    // The default state loops, counting past 1.
    e.frames(90);
    // 90 frames are 1.5 seconds, and the state lasts 1 second, so the normalized time is 1.5. A
    // looping state is not wrapped back into 0 to 1.
    EXPECT_NEAR(anim->normalizedTime(), 1.5f, 1e-5f);
    EXPECT_TRUE(anim->isPlaying("Idle"));

    anim->Play("Hit");
    EXPECT_EQ(anim->currentState(), "Hit");
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 0);
    e.frames(15);
    // 15 frames are 0.25 seconds, half of the state's 0.5.
    EXPECT_NEAR(anim->normalizedTime(), 15 * kDt / 0.5, 1e-5);
    EXPECT_TRUE(anim->isPlaying("Hit"));
    EXPECT_FALSE(anim->isPlaying("Idle"));

    // Played again: from the start.
    anim->Play("Hit");
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 0);
    // 29 frames are about 0.483 seconds, just short of the end at 0.5. Two more make 0.517, so the
    // state has ended and the animator has gone back to its first state. Stopping a frame either
    // side of the end keeps rounding out of the result.
    e.frames(29);
    EXPECT_TRUE(anim->isPlaying("Hit"));
    e.frames(2);
    EXPECT_FALSE(anim->isPlaying("Hit"));
    EXPECT_EQ(anim->currentState(), "Idle");
    EXPECT_LT(anim->normalizedTime(), 2 * kDt);

    // An unknown state is told about and changes nothing.
    e.frames(6);
    // Six frames are run first so that the time is well above 0. A refused Play that restarted the
    // state would otherwise go unnoticed.
    float before = anim->normalizedTime();
    {
        LogCapture capture;
        anim->Play("Jump");
        EXPECT_EQ(capture.lines.size(), 1u);
    }
    EXPECT_EQ(anim->currentState(), "Idle");
    EXPECT_FLOAT_EQ(anim->normalizedTime(), before);
}

TEST(RenderDataAnimator, PlayFromAnUpdateStartsAtZeroWhateverTheOrder) {
    // The two components are added in either order, which decides who updates first. If the
    // animator updated after the player and advanced at once, the new state would already be one
    // frame old, so the test asks for 0 in both orders.
    for (bool playerFirst : {true, false}) {
        SCOPED_TRACE(playerFirst ? "player updates first" : "animator updates first");
        Engine e;
        GameObject* go = e.createObject("Ball");
        PlayInFrame* player = playerFirst ? go->addComponent<PlayInFrame>() : nullptr;
        auto* anim = go->addComponent<Animator>();
        if (!player) player = go->addComponent<PlayInFrame>();
        anim->addState("Idle", 1.0f, true);
        anim->addState("Squash", 0.25f, false);
        player->animator = anim;
        player->state = "Squash";
        player->frame = 5;

        e.frames(5);
        EXPECT_EQ(anim->currentState(), "Squash");
        EXPECT_FLOAT_EQ(anim->normalizedTime(), 0);
        e.frames(6);
        // Six frames are 0.1 seconds, and 0.1 / 0.25 gives 0.4.
        EXPECT_NEAR(anim->normalizedTime(), 6 * kDt / 0.25, 1e-5);
    }
}

TEST(RenderDataAnimator, IntegerParameters) {
    Engine e;
    auto* anim = e.createObject("Chest")->addComponent<Animator>();
    EXPECT_EQ(anim->GetInteger("stage"), 0);
    anim->SetInteger("stage", 2);
    anim->SetInteger("coins", -7);
    // The second write to "stage" replaces the first. Names are case-sensitive, and a name that
    // was never set reads as 0, as "Stage" does below.
    anim->SetInteger("stage", 3);
    EXPECT_EQ(anim->GetInteger("stage"), 3);
    EXPECT_EQ(anim->GetInteger("coins"), -7);
    EXPECT_EQ(anim->GetInteger("Stage"), 0);

    GameObject* copy = e.instantiate(anim->gameObject());
    EXPECT_EQ(copy->getComponent<Animator>()->GetInteger("stage"), 3);
}

// --- particle bursts -----------------------------------------------------------------------

TEST(RenderDataParticleSystem, PlaysForItsDuration) {
    Engine e;
    GameObject* sparks = e.createObject("Sparks");
    auto* ps = sparks->addComponent<ParticleSystem>();
    ps->setDuration(0.5f);
    EXPECT_TRUE(ps->isPlaying());  // played when it became enabled
    e.frames(15);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_NEAR(ps->elapsed(), 0.25f, 1e-5f);
    // 15 and 16 frames make about 0.517 seconds, past the 0.5 duration. A finished burst resets
    // its elapsed time to 0 instead of holding it at the end.
    e.frames(16);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FLOAT_EQ(ps->elapsed(), 0);

    ps->Play();
    e.frames(3);
    EXPECT_TRUE(ps->isPlaying());
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());

    // Reused from a pool: played again when it comes back.
    sparks->setActive(false);
    sparks->setActive(true);
    EXPECT_TRUE(ps->isPlaying());
    // The three plays are the first enabling, the explicit Play and the enabling after
    // reactivation. Stop does not take one back.
    EXPECT_EQ(ps->playCount(), 3);

    auto* quiet = e.createTemplate("Confetti")->addComponent<ParticleSystem>();
    // The setting is made on the template, so the copy must inherit it before it is first enabled.
    // Otherwise the copy would start playing as it is created.
    quiet->setPlayOnEnable(false);
    GameObject* confetti = e.instantiate(quiet->gameObject());
    auto* c = confetti->getComponent<ParticleSystem>();
    EXPECT_FALSE(c->isPlaying());
    c->Play();
    EXPECT_TRUE(c->isPlaying());
}

// --- world texts and glows -----------------------------------------------------------------

TEST(RenderDataTextMesh, FadesAsAGraphic) {
    Engine e;
    GameObject* go = e.createObject("Reward");
    auto* label = go->addComponent<TextMesh>();
    label->setText("+5");
    label->setFontSize(0.5f);
    auto* glow = go->addComponent<Glow>();
    glow->setRadius(1.5f);
    EXPECT_FALSE(label->raycastTarget());
    EXPECT_FALSE(glow->raycastTarget());

    e.tweens().fade(label, 0, 0.2f);
    e.tweens().color(glow, Color{1, 0.8f, 0, 0.5f}, 0.2f);
    // Half a second is well past both 0.2 second tweens, so the end values can be compared
    // directly. The fade moves only the alpha, while the colour tween moves all four channels.
    e.runFor(0.5);
    EXPECT_FLOAT_EQ(label->color().a, 0);
    EXPECT_FLOAT_EQ(glow->color().g, 0.8f);
    EXPECT_FLOAT_EQ(glow->color().a, 0.5f);
    EXPECT_EQ(label->text(), "+5");
}

// --- camera --------------------------------------------------------------------------------

TEST(RenderDataCamera, ScreenPointsToRaysAndBack) {
    struct Placement {
        Vec3 position;
        Vec3 euler;
    };
    const Placement placements[] = {
        {{0, 0, -10}, {0, 0, 0}},
        {{2, 5, -12}, {20, -30, 0}},
        {{-1, 3, 4}, {-10, 150, 5}},
    };
    // The four listed extremes and inner points are given for the default 1080 by 1920 screen,
    // whose centre is {540, 960}. Screen y grows upward here.
    const Vec2 screenPoints[] = {{0, 0}, {1080, 1920}, {200, 1500}, {1000, 100}, {540, 960}};
    for (const Placement& pl : placements) {
        Engine e;
        GameObject* go = e.createObject("Main Camera");
        go->setTag("MainCamera");
        auto* cam = go->addComponent<Camera>();
        cam->setFieldOfView(50);
        go->transform()->setPosition(pl.position);
        go->transform()->setLocalEulerAngles(pl.euler);
        ASSERT_EQ(Camera::main(), cam);
        Transform* t = go->transform();

        Ray centre = cam->screenPointToRay({540, 960});
        EXPECT_TRUE(nearlyEqual(centre.origin, pl.position));
        EXPECT_TRUE(nearlyEqual(centre.direction, t->forward()));

        Ray top = cam->screenPointToRay({540, 1920});
        // The field of view is vertical, so a ray through the top edge leans half of it, 25 of 50
        // degrees, away from forward. It must lean straight up, with no share along the camera's
        // right.
        EXPECT_NEAR(angleDegrees(top.direction, t->forward()), 25.0f, 1e-3f);
        EXPECT_NEAR(dot(top.direction, t->right()), 0, 1e-5f);
        EXPECT_GT(dot(top.direction, t->up()), 0);

        // A point seen at a screen position at some depth maps back to that position.
        for (Vec2 s : screenPoints)
            for (float d : {0.5f, 7.0f, 300.0f}) {
                Ray r = cam->screenPointToRay(s);
                Vec3 world = r.origin + r.direction * d;
                Vec3 back = cam->worldToScreenPoint(world);
                EXPECT_NEAR(back.x, s.x, 0.05f);
                EXPECT_NEAR(back.y, s.y, 0.05f);
                // The z of a screen point is the depth along the camera's forward axis, not the
                // distance along the ray. The two agree only for the centre ray; elsewhere d is
                // shortened by the cosine between ray and forward. The tolerance grows with d
                // because float error does.
                EXPECT_NEAR(back.z, d * dot(r.direction, t->forward()), 1e-3f * d);
            }
        // A point behind the camera is reported with a negative z, which lets a caller tell it
        // from one in view.
        EXPECT_LT(cam->worldToScreenPoint(pl.position - t->forward() * 3).z, 0);
    }
}

// The board's rectangle lands exactly on the screen rectangle of its own shape, and as large as
// fits, centred, in one of another shape; the distance to the plane stays.
TEST(RenderDataCamera, FitShowsAPlaneRectangleInsideAScreenRectangle) {
    struct Case {
        int width, height;
        Rect world, screen;
        Rect expected;  // where the world rectangle's corners land
    };
    // One scale serves both directions, the smaller of the two ratios. In the second case 800 / 10
    // is 80 and 900 / 18 is 50, so the world rectangle becomes 500 by 900 and x starts at 400 +
    // (800 - 500) / 2 = 550. In the third, 800 / 4 = 200 wins over 500, giving 800 by 400 with y
    // at 300 + (1000 - 400) / 2 = 600.
    const Case cases[] = {
        {1080, 1920, {-5, -9, 10, 18}, {100, 200, 500, 900}, {100, 200, 500, 900}},
        {1600, 1200, {-5, -9, 10, 18}, {400, 100, 800, 900}, {550, 100, 500, 900}},
        {800, 1920, {-2, 0, 4, 2}, {0, 300, 800, 1000}, {0, 600, 800, 400}},
    };
    for (const Case& c : cases) {
        EngineConfig config;
        config.screenWidth = c.width;
        config.screenHeight = c.height;
        Engine e(config);
        GameObject* go = e.createObject("Main Camera");
        go->setTag("MainCamera");
        go->transform()->setPosition({3, 4, -20});
        auto* cam = go->addComponent<Camera>();
        // The rectangle lies in the plane z = 0, 20 units in front of the camera. The camera's z
        // must survive the fit; its starting x and y are off centre on purpose, so the fit has to
        // correct them.
        cam->fit(c.world, 0, c.screen);
        EXPECT_FLOAT_EQ(go->transform()->position().z, -20);
        Vec3 lo = cam->worldToScreenPoint({c.world.xMin(), c.world.yMin(), 0});
        Vec3 hi = cam->worldToScreenPoint({c.world.xMax(), c.world.yMax(), 0});
        EXPECT_NEAR(lo.x, c.expected.xMin(), 0.05f) << c.width << "x" << c.height;
        EXPECT_NEAR(lo.y, c.expected.yMin(), 0.05f) << c.width << "x" << c.height;
        EXPECT_NEAR(hi.x, c.expected.xMax(), 0.05f) << c.width << "x" << c.height;
        EXPECT_NEAR(hi.y, c.expected.yMax(), 0.05f) << c.width << "x" << c.height;
    }
}

TEST(RenderDataCamera, FitWithoutAreaKeepsTheView) {
    Engine e;
    GameObject* go = e.createObject("Main Camera");
    go->transform()->setPosition({0, 0, -20});
    auto* cam = go->addComponent<Camera>();
    cam->setFieldOfView(53.13f);
    // A rectangle of zero width has no usable scale, and the plane at z = -30 lies behind a camera
    // at z = -20. Both calls must leave the field of view and the position as they were.
    cam->fit({0, 0, 0, 5}, 0, {0, 0, 100, 100});
    cam->fit({0, 0, 5, 5}, -30, {0, 0, 100, 100});  // behind the camera
    EXPECT_FLOAT_EQ(cam->fieldOfView(), 53.13f);
    EXPECT_FLOAT_EQ(go->transform()->position().x, 0);
}

}  // namespace
}  // namespace pb
