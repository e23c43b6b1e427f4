// The user interface driven through the running engine: layout, pointer targets, buttons,
// images and animated texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/input/Input.h"
#include "pb/render/Material.h"
#include "pb/tween/Tweens.h"
#include "pb/ui/Button.h"
#include "pb/ui/Canvas.h"
#include "pb/ui/EventSystem.h"
#include "pb/ui/Image.h"
#include "pb/ui/Mask.h"
#include "pb/ui/RectTransform.h"
#include "pb/ui/Text.h"
#include "pb/ui/TextAnimator.h"

namespace pb {
namespace {

// Collects warnings while it lives.
struct LogCapture {
    // The sink holds a pointer to this object, so the object must stay where it is for as long as
    // the sink is set.
    LogCapture() {
        log::setSink([this](log::Level level, std::string_view line) {
            // Lines below Warn are dropped, so a test can count warnings without being upset by
            // ordinary messages.
            if (level >= log::Level::Warn) lines.emplace_back(line);
        });
    }
    // The sink is replaced before the members are destroyed, so no later line is written into a
    // dead vector.
    ~LogCapture() { log::setSink({}); }
    std::vector<std::string> lines;
};

class ClickCounter : public Behaviour<ClickCounter> {
public:
    // Takes no arguments and returns nothing, so a pointer to it can be given directly to a
    // button's onClick.
    void count() { ++clicks; }
    int clicks = 0;
};

// The tutorial's darkening: drawn everywhere except where the stencil marks the hole.
class Darkening : public Behaviour<Darkening, Image> {
public:
    std::shared_ptr<Material> materialForRendering() const override {
        // The stencil test is set on a copy, because the material may be shared with other images
        // that must go on drawing normally. Without a material it starts from a default one.
        auto m = material() ? material()->copy() : std::make_shared<Material>();
        m->stencil = StencilCompare::NotEqual;
        return m;
    }
};

// The tolerance absorbs float rounding in the layout sums, and the label tells which of several
// checks failed.
void expectNear(Vec2 actual, Vec2 expected, const char* what = "") {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

void expectNear(const Rect& actual, const Rect& expected, const char* what = "") {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
}

// No position or size is set here: the layout test below finds such a canvas centred at (540, 960)
// and covering the reference rectangle. Children can therefore be placed directly in reference
// pixels.
GameObject* makeCanvas(Engine& e, const char* name = "Canvas", int sortingOrder = 0) {
    GameObject* go = e.createObject(name);
    go->addComponent<Canvas>()->setSortingOrder(sortingOrder);
    go->addComponent<RectTransform>();
    return go;
}

// An element whose centre sits at `centre`, in pixels from its parent's lower-left corner.
RectTransform* place(GameObject* go, Vec2 centre, Vec2 size) {
    // An object may already have a RectTransform, which is then reused and laid out anew.
    auto* rt = go->getComponent<RectTransform>();
    if (!rt) rt = go->addComponent<RectTransform>();
    // Both anchors sit on the parent's lower-left corner, so the anchored position counts from
    // there and the size delta is the full size. The position is that of the centre because the
    // pivot is left in the middle.
    rt->setAnchors({0, 0}, {0, 0});
    rt->setSizeDelta(size);
    rt->setAnchoredPosition(centre);
    return rt;
}

// The centre is relative to the parent, so nested images need the parent's lower-left corner added
// to get their place on the canvas.
Image* makeImage(Engine& e, const char* name, Transform* parent, Vec2 centre, Vec2 size) {
    GameObject* go = e.createObject(name, parent);
    place(go, centre, size);
    return go->addComponent<Image>();
}

// Plain pointers to components on one object; they do not keep it alive and must not be used after
// it or its engine is gone.
struct ButtonSetup {
    Button* button;
    ClickCounter* counter;
};

// The image gives the button an area that the pointer can hit, and the counter on the same object
// records each click. The area spans half the size to each side of the centre.
ButtonSetup makeButton(Engine& e, Transform* parent, Vec2 centre, Vec2 size) {
    Image* image = makeImage(e, "Button", parent, centre, size);
    auto* button = image->gameObject()->addComponent<Button>();
    auto* counter = image->gameObject()->addComponent<ClickCounter>();
    button->onClick.addListener(counter, &ClickCounter::count);
    return {button, counter};
}

InstantiateArgs under(GameObject* parent) {
    InstantiateArgs args;
    args.parent = parent->transform();
    return args;
}

// Press, move and release each get a frame of their own, so the event system sees them as separate
// steps. The last frame handles the release, which lets callers check clicks as soon as this
// returns. Equal points make a plain tap.
void tap(Engine& e, Vec2 down, Vec2 up) {
    e.input().pointerDown(down);
    e.frame(1.0 / 60);
    e.input().pointerMove(up);
    e.frame(1.0 / 60);
    e.input().pointerUp(up);
    e.frame(1.0 / 60);
}

// --- buttons -------------------------------------------------------------------------------

TEST(UiButton, ClicksOnPressAndReleaseOverIt) {
    enum class Overlay { None, Decorative, Target };
    struct Case {
        const char* name;
        bool interactable;
        Overlay overlay;
        Vec2 down, up;
        int clicks;
    };
    // The button covers x from 390 to 690 and y from 900 to 1020. The second point is therefore
    // still on it, and the third lies well below.
    const Vec2 on{540, 960}, alsoOn{590, 990}, off{540, 400};
    const Case cases[] = {
        {"press and release on it", true, Overlay::None, on, on, 1},
        {"release elsewhere on it", true, Overlay::None, on, alsoOn, 1},
        {"released off it", true, Overlay::None, on, off, 0},
        {"pressed off it, released on it", true, Overlay::None, off, on, 0},
        {"not interactable", false, Overlay::None, on, on, 0},
        {"under a decorative overlay", true, Overlay::Decorative, on, on, 1},
        {"under an overlay that catches the pointer", true, Overlay::Target, on, on, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case keeps clicks and pointer state from one case out of the next.
        Engine e;
        GameObject* canvas = makeCanvas(e);
        auto [button, counter] = makeButton(e, canvas->transform(), {540, 960}, {300, 120});
        button->setInteractable(c.interactable);
        if (c.overlay != Overlay::None) {
            // Created after the button under the same parent, the overlay lies on top of it and
            // covers the whole canvas. Only its raycast flag decides whether the tap reaches the
            // button.
            Image* overlay = makeImage(e, "Overlay", canvas->transform(), {540, 960}, {1080, 1920});
            overlay->setColor(Color::black().withAlpha(0.6f));
            overlay->setRaycastTarget(c.overlay == Overlay::Target);
        }
        tap(e, c.down, c.up);
        EXPECT_EQ(counter->clicks, c.clicks);
    }
}

// Being pressed takes two things: the press began on the button, and the pointer is over it now.
// The event system remembers the first while the pointer wanders.
TEST(UiButton, ReadsPressedWhileHeldOverIt) {
    Engine e;
    GameObject* canvas = makeCanvas(e);
    auto [button, counter] = makeButton(e, canvas->transform(), {540, 960}, {300, 120});
    EXPECT_FALSE(button->isPressed());

    e.input().pointerDown({540, 960});
    e.frame(1.0 / 60);
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(e.eventSystem().pressedButton(), button);

    e.input().pointerMove({540, 300});  // dragged off: no longer pressed, still remembered
    e.frame(1.0 / 60);
    EXPECT_FALSE(button->isPressed());

    // Coming back needs no new press, and the release here counts as a click although the pointer
    // had left in between.
    e.input().pointerMove({560, 950});
    e.frame(1.0 / 60);
    EXPECT_TRUE(button->isPressed());

    e.input().pointerUp({560, 950});
    e.frame(1.0 / 60);
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(e.eventSystem().pressedButton(), nullptr);
    EXPECT_EQ(counter->clicks, 1);

    // A press and a release within one frame still clicks.
    e.input().pointerDown({540, 960});
    // Both events wait for the same frame and are still handled as a press followed by a release,
    // so a very quick tap is not lost.
    e.input().pointerUp({540, 960});
    e.frame(1.0 / 60);
    EXPECT_EQ(counter->clicks, 2);
}

// When the hit object has no button of its own, the press goes to the button on an object above it
// in the hierarchy.
TEST(UiButton, ButtonAboveTheHitGraphicTakesThePress) {
    Engine e;
    GameObject* canvas = makeCanvas(e);
    auto [button, counter] = makeButton(e, canvas->transform(), {540, 960}, {300, 120});
    // The button's label: a pointer target of its own, inside the button.
    GameObject* label = e.createObject("Label", button->transform());
    // (150, 60) is the middle of the 300 by 120 button, so the label is centred on the point
    // tapped below.
    place(label, {150, 60}, {200, 80});
    label->addComponent<Text>()->setText("PLAY");
    // Makes sure the label really is what gets hit; if the button were picked, the tap would not
    // show that the press is passed upwards.
    EXPECT_EQ(e.eventSystem().pick({540, 960}), label);

    tap(e, {540, 960}, {540, 960});
    EXPECT_EQ(counter->clicks, 1);
}

TEST(UiButton, ClickNeedsAnInteractableActiveButton) {
    Engine e;
    GameObject* canvas = makeCanvas(e);
    auto [button, counter] = makeButton(e, canvas->transform(), {540, 960}, {300, 120});
    button->Click();
    EXPECT_EQ(counter->clicks, 1);
    // The button is made non-interactable, disabled and inactive in turn. Each state is undone
    // before the next, so every refused click has a single cause, and the count stays at 1.
    button->setInteractable(false);
    button->Click();
    button->setInteractable(true);
    button->setEnabled(false);
    button->Click();
    button->setEnabled(true);
    button->gameObject()->setActive(false);
    button->Click();
    EXPECT_EQ(counter->clicks, 1);

    // A destroyed target's action is skipped; the others still run.
    button->gameObject()->setActive(true);
    GameObject* other = e.createObject("Other");
    auto* second = other->addComponent<ClickCounter>();
    button->onClick.addListener(second, &ClickCounter::count);
    // Only the counter component is destroyed, while the button keeps its listener entry for it.
    // The frame lets the destruction take effect before the click, and the old counter pointer
    // must not be used from here on.
    e.destroy(button->gameObject()->getComponent<ClickCounter>());
    e.frame(1.0 / 60);
    button->Click();
    EXPECT_EQ(second->clicks, 1);
}

// A listener's target inside the template becomes the matching component of each clone, while a
// target outside the template stays shared by all clones.
TEST(UiButton, ClonedButtonClicksItsOwnTargets) {
    Engine e;
    GameObject* canvas = makeCanvas(e);
    GameObject* shop = e.createObject("Shop");
    auto* purchases = shop->addComponent<ClickCounter>();

    // The template: a button whose first action counts on the button itself, whose second
    // reaches an object outside the template.
    GameObject* tmpl = e.createTemplate("OfferButton");
    place(tmpl, {0, 0}, {300, 120});
    tmpl->addComponent<Image>();
    auto* tmplButton = tmpl->addComponent<Button>();
    auto* tmplCounter = tmpl->addComponent<ClickCounter>();
    tmplButton->onClick.addListener(tmplCounter, &ClickCounter::count);
    // This form hands the target to the function as a plain Component. The cast holds because the
    // reference was made from a ClickCounter.
    tmplButton->onClick.addListener(Ref<Component>(purchases),
                                    [](Component& c) { static_cast<ClickCounter&>(c).count(); });

    GameObject* a = e.instantiate(tmpl, under(canvas));
    GameObject* b = e.instantiate(tmpl, under(canvas));
    // Both clones start at the template's position, so they are moved 900 pixels apart. At a
    // height of 120 no tap can reach both.
    a->getComponent<RectTransform>()->setAnchoredPosition({540, 1400});
    b->getComponent<RectTransform>()->setAnchoredPosition({540, 500});

    tap(e, {540, 1400}, {540, 1400});
    tap(e, {540, 500}, {540, 500});
    tap(e, {540, 500}, {540, 500});

    // One tap on the first clone and two on the second: each counts its own, the shared counter
    // gets all three, and the template's counter stays untouched.
    EXPECT_EQ(a->getComponent<ClickCounter>()->clicks, 1);
    EXPECT_EQ(b->getComponent<ClickCounter>()->clicks, 2);
    EXPECT_EQ(tmplCounter->clicks, 0);
    EXPECT_EQ(purchases->clicks, 3);
}

// --- pointer targets -----------------------------------------------------------------------

TEST(UiEventSystem, DecorativeOverlayIsNotUnderThePointer) {
    Engine e;
    GameObject* canvas = makeCanvas(e);
    auto [button, counter] = makeButton(e, canvas->transform(), {540, 300}, {300, 120});
    // Added after the button, the glow lies in front of it and covers the whole canvas, so it
    // would catch every point if it were a pointer target.
    Image* glow = makeImage(e, "Glow", canvas->transform(), {540, 960}, {1080, 1920});
    glow->setRaycastTarget(false);

    EventSystem& es = e.eventSystem();
    e.input().pointerDown({540, 1500});  // only the overlay there
    e.frame(1.0 / 60);
    EXPECT_FALSE(es.isPointerOverGameObject());
    EXPECT_EQ(es.pick({540, 1500}), nullptr);

    e.input().pointerMove({540, 300});
    e.frame(1.0 / 60);
    EXPECT_TRUE(es.isPointerOverGameObject());
    EXPECT_TRUE(es.isPointerOverGameObject(0));
    EXPECT_EQ(es.pick({540, 300}), button->gameObject());

    // A second finger over the button, the first lifted.
    e.input().pointerUp({540, 1500});
    // The first finger was pressed and lifted away from the button, and the second is pressed on
    // it but not released. Neither makes a click, which the last check confirms.
    e.input().pointerDown({500, 310}, 1);
    e.frame(1.0 / 60);
    EXPECT_TRUE(es.isPointerOverGameObject(1));
    // The lifted finger is checked only after one more frame, since the frame that handles the
    // release may still report it.
    e.frame(1.0 / 60);
    EXPECT_FALSE(es.isPointerOverGameObject(0));  // finger 0 is gone
    EXPECT_TRUE(es.isPointerOverGameObject(1));
    EXPECT_FALSE(es.isPointerOverGameObject(2));
    EXPECT_EQ(counter->clicks, 0);
}

// Canvas order is compared first, then the place in the hierarchy: children lie over their parents
// and later siblings over earlier ones. Whatever is inactive, disabled or cut off by a mask is
// passed over.
TEST(UiEventSystem, PicksWhatIsDrawnOnTop) {
    struct Case {
        const char* name;
        Vec2 point;
        const char* expected;  // null: nothing
    };
    Engine e;
    GameObject* hud = makeCanvas(e, "Hud", 0);
    GameObject* popups = makeCanvas(e, "Popups", 5);
    GameObject* toasts = makeCanvas(e, "Toasts", 5);  // same order, later in the hierarchy
    makeImage(e, "Background", hud->transform(), {540, 960}, {1080, 1920});
    Image* panel = makeImage(e, "Panel", hud->transform(), {540, 960}, {600, 600});
    // The panel's lower-left corner is at (240, 660), so the badge lands at (540, 960), in the
    // middle of the panel.
    makeImage(e, "Badge", panel->transform(), {300, 300}, {100, 100});
    makeImage(e, "PanelCover", hud->transform(), {540, 1200}, {200, 100});
    makeImage(e, "Hidden", hud->transform(), {100, 100}, {150, 150})
        ->gameObject()
        ->setActive(false);
    makeImage(e, "Off", hud->transform(), {100, 300}, {150, 150})->setEnabled(false);
    makeImage(e, "Dialog", popups->transform(), {540, 1700}, {400, 200});
    // The toast and the dialog overlap for x from 600 to 740. The point (700, 1700) lies in both,
    // while (450, 1700) lies in the dialog alone.
    makeImage(e, "Toast", toasts->transform(), {700, 1700}, {200, 100});
    GameObject* hiddenCanvas = makeCanvas(e, "Closed", 9);
    // This canvas has the highest order and a full-screen image. If disabling it had no effect,
    // each case on the screen would hit ClosedShop.
    hiddenCanvas->getComponent<Canvas>()->setEnabled(false);
    makeImage(e, "ClosedShop", hiddenCanvas->transform(), {540, 960}, {1080, 1920});

    // A mask: its child reaches out of it, but is only caught inside.
    Image* viewport = makeImage(e, "Viewport", hud->transform(), {540, 300}, {400, 200});
    viewport->gameObject()->addComponent<Mask>();
    // The viewport covers x from 340 to 740 and the item x from 140 to 940. At x = 900 the pointer
    // is within the item but outside the mask, so the background is hit.
    makeImage(e, "ListItem", viewport->transform(), {200, 100}, {800, 100});

    const Case cases[] = {
        {"the background alone", {50, 1000}, "Background"},
        {"a child over its parent", {540, 960}, "Badge"},
        {"the parent around its child", {400, 800}, "Panel"},
        {"a later sibling over an earlier one", {540, 1200}, "PanelCover"},
        {"inactive and disabled graphics are skipped", {100, 100}, "Background"},
        {"a disabled graphic", {100, 300}, "Background"},
        {"a higher canvas over a lower one", {450, 1700}, "Dialog"},
        {"equal orders: the later canvas", {700, 1700}, "Toast"},
        {"inside the mask", {600, 300}, "ListItem"},
        {"outside the mask", {900, 300}, "Background"},
        {"off the reference screen", {-10, 960}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The picker is asked directly, without pointer events or frames, so one scene serves all
        // cases.
        GameObject* hit = e.eventSystem().pick(c.point);
        if (!c.expected)
            EXPECT_EQ(hit, nullptr);
        else
            EXPECT_EQ(hit ? hit->name() : "(nothing)", c.expected);
    }
}

// The canvas keeps its shape: it is scaled by the smaller of width / 1080 and height / 1920 and
// centred, with the rest of the screen left as bars.
TEST(UiEventSystem, LetterboxesOtherScreens) {
    struct Case {
        Vec2 screen;
        Vec2 screenPoint;
        Vec2 canvasPoint;
    };
    // At 1440 wide the scale is 1 and (1440 - 1080) / 2 = 180 pixels remain at each side. At 2400
    // high there are 240 above and below, so the canvas top is at 240 + 1920 = 2160. At 2160 by
    // 3840 the scale is 2, and (100, 200) becomes (50, 100).
    const Case cases[] = {
        {{1080, 1920}, {540, 960}, {540, 960}},
        {{1440, 1920}, {180, 0}, {0, 0}},            // wider: bars at the sides
        {{1080, 2400}, {1080, 2160}, {1080, 1920}},  // taller: bars above and below
        {{540, 960}, {270, 480}, {540, 960}},        // smaller, same shape
        {{2160, 3840}, {100, 200}, {50, 100}},
    };
    Engine e;
    for (const Case& c : cases) {
        // The two conversions take only a point and work with the size set here, so the size must
        // be set before they are called.
        e.setScreenSize(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
        expectNear(screenToCanvas(c.screenPoint), c.canvasPoint, "to canvas");
        expectNear(canvasToScreen(c.canvasPoint), c.screenPoint, "to screen");
    }

    // On a wide screen a tap in the side bar misses the full-screen background.
    e.setScreenSize(1440, 1920);
    GameObject* canvas = makeCanvas(e);
    makeImage(e, "Background", canvas->transform(), {540, 960}, {1080, 1920});
    auto [button, counter] = makeButton(e, canvas->transform(), {540, 960}, {300, 120});
    // x = 100 lies in the left bar, which is 180 pixels wide, so it falls outside the canvas.
    EXPECT_EQ(e.eventSystem().pick({100, 960}), nullptr);
    // Input arrives in screen pixels: 720 less the bar of 180 is 540, the button's centre.
    tap(e, {720, 960}, {720, 960});
    EXPECT_EQ(counter->clicks, 1);
}

// --- layout --------------------------------------------------------------------------------

TEST(UiRectTransform, AnchoredPositionAndRectFollowAnchors) {
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        Vec2 local;      // expected Transform local position
        Rect worldRect;  // expected, in reference pixels
    };
    // For the top bar, the anchors span the full 1080 in width and the pivot is its upper edge.
    // That edge is at 1920 - 10 = 1910, or 950 above the canvas centre, and the 200 pixel bar
    // begins at 1710. With the margin case, 1080 - 40 = 1040 leaves 20 on either side.
    const Case cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 50},
         {10, 20},
         {10, 20},
         {500, 955, 100, 50}},
        {"bottom-left corner",
         {0, 0},
         {0, 0},
         {0, 0},
         {200, 100},
         {30, 40},
         {-510, -920},
         {30, 40, 200, 100}},
        {"top-right corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {100, 100},
         {-20, -20},
         {520, 940},
         {960, 1800, 100, 100}},
        {"stretched with a margin",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-40, -40},
         {0, 0},
         {0, 0},
         {20, 20, 1040, 1880}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 200}, {0, -10}, {0, 950}, {0, 1710, 1080, 200}},
    };
    Engine e;
    GameObject* canvas = makeCanvas(e);
    EXPECT_EQ(canvas->transform()->position(), (Vec3{540, 960, 0}));
    expectNear(canvas->getComponent<RectTransform>()->worldRect(), Canvas::referenceRect());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* rt = e.createObject(c.name, canvas->transform())->addComponent<RectTransform>();
        rt->setAnchors(c.anchorMin, c.anchorMax);
        rt->setPivot(c.pivot);
        rt->setSizeDelta(c.sizeDelta);
        rt->setAnchoredPosition(c.anchored);
        Vec3 local = rt->transform()->localPosition();
        expectNear({local.x, local.y}, c.local, "local position");
        expectNear(rt->anchoredPosition(), c.anchored, "anchored position");
        expectNear(rt->worldRect(), c.worldRect, "world rect");

        // Moved in world space (as a tween does): the anchored position follows.
        Vec2 worldShift{-15, 25};
        rt->transform()->setPosition(rt->transform()->position() +
                                     Vec3{worldShift.x, worldShift.y, 0});
        expectNear(rt->anchoredPosition(), c.anchored + worldShift, "after setPosition");
    }
}

TEST(UiRectTransform, TweenMovesAnchoredPositionAndParentsKeepChildrenAnchored) {
    Engine e;
    GameObject* canvas = makeCanvas(e);
    GameObject* popup = e.createObject("Popup", canvas->transform());
    RectTransform* popupRt = place(popup, {540, 960}, {600, 800});
    // A close button pinned to the pop-up's top-right corner.
    auto* close = e.createObject("Close", popup->transform())->addComponent<RectTransform>();
    // Both anchors are on the parent's upper-right corner, so the negative offset points inwards
    // and holds whatever size the parent has.
    close->setAnchors({1, 1}, {1, 1});
    close->setSizeDelta({80, 80});
    close->setAnchoredPosition({-50, -50});
    expectNear(close->worldRect().center(), {540 + 300 - 50, 960 + 400 - 50});

    // The pop-up slides down in world space.
    e.tweens().move(popup->transform(), {540, 700, 0}, 0.25f);
    // Twice the tween's duration, so the pop-up has surely arrived before its position is read.
    e.runFor(0.5);
    expectNear(popupRt->anchoredPosition(), {540, 700});
    expectNear(close->anchoredPosition(), {-50, -50});

    // Growing the pop-up keeps the button in its corner.
    popupRt->setSizeDelta({800, 1000});
    expectNear(close->anchoredPosition(), {-50, -50});
    expectNear(close->worldRect().center(), {540 + 400 - 50, 700 + 500 - 50});

    // Changing the pivot keeps the pop-up's anchored position: the pop-up moves.
    popupRt->setPivot({0, 0});
    expectNear(popupRt->anchoredPosition(), {540, 700});
    expectNear(popupRt->worldRect(), {540, 700, 800, 1000});
    expectNear(close->worldRect().center(), {540 + 800 - 50, 700 + 1000 - 50});

    // A pop-up scaled in by half: its rectangle in the world halves around its pivot.
    popupRt->setPivot({0.5f, 0.5f});
    popup->transform()->setLocalScale({0.5f, 0.5f, 1});
    expectNear(popupRt->worldRect(), {540 - 200, 700 - 250, 400, 500});
    // The button is halved along with its parent: the offset of 50 becomes 25 and half its size
    // becomes 20, which together give the 45.
    expectNear(close->worldRect(), {540 + 200 - 45, 700 + 250 - 45, 40, 40});
}

// --- images --------------------------------------------------------------------------------

TEST(UiImage, FillAmountIsClamped) {
    struct Case {
        float set, read;
    };
    const Case cases[] = {{-0.5f, 0}, {0, 0}, {0.3f, 0.3f}, {1, 1}, {1.7f, 1}};
    Engine e;
    GameObject* canvas = makeCanvas(e);
    Image* bar = makeImage(e, "Progress", canvas->transform(), {540, 100}, {800, 40});
    bar->setFillMethod(FillMethod::Horizontal);
    for (const Case& c : cases) {
        bar->setFillAmount(c.set);
        EXPECT_FLOAT_EQ(bar->fillAmount(), c.read) << c.set;
    }
    // The last case left the bar at 1, so the tween runs down to 0.75 and has ended well before
    // the value is read.
    e.tweens().fillAmount(bar, 0.75f, 0.2f);
    e.runFor(0.5);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.75f);
}

TEST(UiImage, DerivedImageDrawsWithItsOwnMaterial) {
    Engine e;
    GameObject* canvas = makeCanvas(e);
    auto shade = Material::make("TutorialShade", Color::black().withAlpha(0.7f));

    GameObject* go = e.createObject("Darkening", canvas->transform());
    place(go, {540, 960}, {1080, 1920});
    auto* darkening = go->addComponent<Darkening>();
    darkening->setMaterial(shade);
    // The call below goes through the base type, as a caller knowing only Image would make it, and
    // must still reach the override.
    Image* asImage = darkening;

    auto drawn = asImage->materialForRendering();
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->stencil, StencilCompare::NotEqual);
    EXPECT_EQ(drawn->color, shade->color);
    // Two different objects: drawing used a changed copy, and the shared material kept its own
    // stencil setting.
    EXPECT_NE(drawn, shade);
    EXPECT_EQ(shade->stencil, StencilCompare::Always);

    // A plain image draws with its material as it is.
    Image* plain = makeImage(e, "Plain", canvas->transform(), {540, 960}, {10, 10});
    plain->setMaterial(shade);
    // The very same object comes back, so plain images do not get a copy of their material.
    EXPECT_EQ(plain->materialForRendering(), shade);

    // A copy is a Darkening too, and is found as an Image.
    GameObject* copy = e.instantiate(go, under(canvas));
    Image* copiedImage = copy->getComponent<Image>();
    // The clone keeps the derived type even though it was looked up as an Image, and it shares the
    // original's material instead of copying it.
    ASSERT_NE(dynamic_cast<Darkening*>(copiedImage), nullptr);
    EXPECT_EQ(copiedImage->materialForRendering()->stencil, StencilCompare::NotEqual);
    EXPECT_EQ(copiedImage->material(), shade);
}

// --- animated texts ------------------------------------------------------------------------

TEST(UiTextAnimator, StripsTagsAndCountsCharacters) {
    struct Case {
        const char* text;
        const char* plain;
        // One entry for each character of the plain text, not for each byte. A space takes up an
        // entry but does not bounce.
        std::vector<bool> bouncing;  // per character
    };
    // An opening tag without a closing one holds to the end of the text, and a stray closing tag
    // is simply removed. Other angle brackets are ordinary text, which is why the bold example
    // counts eight characters.
    const Case cases[] = {
        {"<bounce>解锁新球!", "解锁新球!", {true, true, true, true, true}},
        {"Tap <bounce>me</bounce>!", "Tap me!", {false, false, false, false, true, true, false}},
        {"<b>5</b>", "<b>5</b>", std::vector<bool>(8, false)},
        {"1 < 2", "1 < 2", std::vector<bool>(5, false)},
        {"</bounce>x<bounce>", "x", {false}},
        {"<bounce>a b", "a b", {true, false, true}},
        {"", "", {}},
    };
    Engine e;
    GameObject* canvas = makeCanvas(e);
    GameObject* go = e.createObject("Banner", canvas->transform());
    auto* text = go->addComponent<Text>();
    auto* anim = go->addComponent<TextAnimator>();
    // The same pair of components goes through all the cases, so nothing of an earlier text may
    // remain after a new one is set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        text->setText(c.text);
        e.frame(1.0 / 60);
        EXPECT_EQ(anim->plainText(), c.plain);
        // Must stop the test when it fails, since the loop below uses these indices on the
        // animator.
        ASSERT_EQ(anim->characterCount(), c.bouncing.size());
        for (size_t i = 0; i < c.bouncing.size(); ++i)
            EXPECT_EQ(anim->isBouncing(i), c.bouncing[i]) << i;
    }
    // Byte ranges of the characters cover the plain text.
    text->setText("<bounce>解锁新球!");
    // No frame runs between setting the text and this call, so the animator has to take up the new
    // text when asked.
    const auto& chars = anim->characters();
    ASSERT_EQ(chars.size(), 5u);
    // Each of the four Chinese characters takes three bytes in UTF-8, so the second starts at byte
    // 3 and the exclamation mark at byte 12.
    EXPECT_EQ(anim->plainText().substr(chars[1].byteOffset, chars[1].byteLength), "锁");
    EXPECT_EQ(chars[4].byteOffset, 12u);
    EXPECT_EQ(chars[4].byteLength, 1u);

    // Broken UTF-8 is told once and each stray byte stands for a character.
    LogCapture capture;
    // The byte 0xff cannot occur in UTF-8; it counts as a third character after "o" and "k".
    // Asking twice must not repeat the warning.
    text->setText("ok\xff");
    EXPECT_EQ(anim->characterCount(), 3u);
    EXPECT_EQ(anim->characterCount(), 3u);
    EXPECT_EQ(capture.lines.size(), 1u);
}

TEST(UiTextAnimator, LettersHopInTurn) {
    Engine e;
    GameObject* canvas = makeCanvas(e);
    GameObject* go = e.createObject("Banner", canvas->transform());
    auto* text = go->addComponent<Text>();
    auto* anim = go->addComponent<TextAnimator>();
    // Lets the clock move on first, so that a start time left at zero could not pass for the right
    // one.
    e.frames(10);
    text->setText("<bounce>NEW");
    e.frame(1.0 / 60);
    // The wave is timed from the frame in which the new text is first seen, and the offsets below
    // count from that moment.
    const double shown = anim->shownAt();
    EXPECT_DOUBLE_EQ(shown, e.time().time());

    const float delay = anim->letterDelay(), period = anim->period();
    // Each letter rests until its turn, then peaks half a hop later.
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        double turn = static_cast<double>(i) * delay;
        // The first letter's turn is at time zero, so there is no earlier moment to check for it.
        if (i > 0) {
            EXPECT_FLOAT_EQ(anim->verticalOffsetAt(i, turn - 0.01), 0);
        }
        // One hop lasts a period: the letter is highest halfway through and back at rest at its
        // end.
        EXPECT_NEAR(anim->verticalOffsetAt(i, turn + period / 2), anim->amplitude(), 1e-4);
        EXPECT_NEAR(anim->verticalOffsetAt(i, turn + period), 0, 1e-4);
    }
    // Now is the game time since the text was shown.
    e.frames(12);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(anim->verticalOffset(i),
                        anim->verticalOffsetAt(i, e.time().time() - shown));
    EXPECT_GT(anim->verticalOffset(0), 0);

    // A new text starts the wave again.
    text->setText("<bounce>GO");
    // The start time moves to this frame. No time has passed since then, so the first letter is at
    // rest again although the old wave was under way.
    e.frame(1.0 / 60);
    EXPECT_DOUBLE_EQ(anim->shownAt(), e.time().time());
    EXPECT_FLOAT_EQ(anim->verticalOffset(0), 0);
}

}  // namespace
}  // namespace pb
