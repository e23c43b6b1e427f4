/*
 * Finds the graphic under a point and turns presses and releases into button clicks. process takes
 * the frame's input: press remembers the button under the pointer, and release clicks it if the
 * pointer is over that same button. Canvases are searched from the front, and within one the last
 * graphic drawn wins. A graphic without a button still blocks what lies behind it, since buttons
 * are sought only from the top hit upwards.
 */
#include "pb/ui/EventSystem.h"

#include <algorithm>
#include <vector>

#include "pb/core/Engine.h"
#include "pb/input/Input.h"
#include "pb/ui/Button.h"
#include "pb/ui/Canvas.h"
#include "pb/ui/Graphic.h"
#include "pb/ui/Mask.h"
#include "pb/ui/RectTransform.h"

namespace pb {

namespace {

// Canvases at the top of user interfaces that are shown, in hierarchy order. A disabled
// canvas hides its whole tree.
void findRootCanvases(GameObject* go, std::vector<Canvas*>& out) {
    if (!go->activeInHierarchy()) return;
    if (auto* canvas = go->getComponent<Canvas>()) {
        if (canvas->enabled()) out.push_back(canvas);
        // Canvases further down belong to this one's tree and are walked by raycastTree.
        return;
    }
    Transform* t = go->transform();
    for (size_t i = 0; i < t->childCount(); ++i) findRootCanvases(t->child(i)->gameObject(), out);
}

bool catches(const Graphic& g, Vec2 p) {
    if (!g.enabled() || !g.raycastTarget()) return false;
    auto* rt = g.gameObject()->getComponent<RectTransform>();
    return rt && rt->worldRect().contains(p);
}

// Walks a canvas tree in drawing order; `top` ends as the last target drawn under `p`.
void raycastTree(GameObject* go, Vec2 p, bool isCanvasRoot, Graphic*& top) {
    if (!go->activeInHierarchy()) return;
    if (!isCanvasRoot)
        if (auto* canvas = go->getComponent<Canvas>(); canvas && !canvas->enabled()) return;
    // Masks are tested before the object's own graphics, so outside the mask those are missed as
    // well.
    for (Mask* mask : go->getComponents<Mask>()) {
        if (!mask->enabled()) continue;
        auto* rt = go->getComponent<RectTransform>();
        if (rt && !rt->worldRect().contains(p)) return;  // clipped: nothing inside is hit
    }
    for (auto& c : go->components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && catches(*g, p)) top = g;
    Transform* t = go->transform();
    for (size_t i = 0; i < t->childCount(); ++i)
        raycastTree(t->child(i)->gameObject(), p, false, top);
}

}  // namespace

Graphic* EventSystem::raycast(Vec2 p) const {
    Engine& e = engine();
    std::vector<Canvas*> canvases;
    for (SceneId scene : {e.activeScene(), kPersistentScene})
        for (GameObject* root : e.roots(scene)) findRootCanvases(root, canvases);
    // The stable sort keeps hierarchy order among equal sorting orders. Persistent canvases were
    // collected last, so they win such ties in the backward walk below.
    std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder() < b->sortingOrder();
    });
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Graphic* top = nullptr;
        raycastTree((*it)->gameObject(), p, true, top);
        if (top) return top;
    }
    return nullptr;
}

Graphic* EventSystem::pickGraphic(Vec2 screen) const {
    return raycast(screenToCanvas(screen));
}

GameObject* EventSystem::pick(Vec2 screen) const {
    Graphic* g = pickGraphic(screen);
    return g ? g->gameObject() : nullptr;
}

bool EventSystem::isPointerOverGameObject(int fingerId) const {
    // A negative id stands for finger 0; an id without a current touch gives false.
    if (fingerId < 0) fingerId = 0;
    const Input& input = engine().input();
    for (int i = 0; i < input.touchCount(); ++i) {
        const Touch& t = input.getTouch(i);
        if (t.fingerId == fingerId) return pickGraphic(t.position) != nullptr;
    }
    return false;
}

Button* EventSystem::pressedButton() const {
    return pressed_.get();
}

Button* EventSystem::buttonAt(Vec2 screen) const {
    Graphic* g = pickGraphic(screen);
    if (!g) return nullptr;
    // The nearest enabled button wins even if it is not interactable; it then swallows the click,
    // because Click refuses it.
    for (Transform* t = g->transform(); t; t = t->parent())
        for (Button* b : t->gameObject()->getComponents<Button>())
            if (b->enabled()) return b;
    return nullptr;
}

void EventSystem::press(Vec2 screen) {
    if (Button* old = pressed_.get()) old->pressed_ = false;
    pressed_ = buttonAt(screen);
}

void EventSystem::release(Vec2 screen) {
    Button* b = pressed_.get();
    // Cleared before Click, so a click action already sees no pressed button.
    pressed_ = nullptr;
    if (!b) return;
    b->pressed_ = false;
    if (buttonAt(screen) == b) b->Click();
}

void EventSystem::process(const Input& input) {
    const bool down = input.getMouseButtonDown(0), up = input.getMouseButtonUp(0);
    const bool held = input.getMouseButton(0);
    const Vec2 pos = input.mousePosition();
    if (down && up && held) {
        // Released, then pressed again within the frame.
        release(pos);
        press(pos);
    } else {
        // With both in one frame and the button no longer held, the press came first; this order
        // makes it a full click.
        if (down) press(pos);
        if (up) release(pos);
    }
    // Sliding off shows the button as not pressed and sliding back presses it again, since
    // pressed_ is kept until release.
    if (Button* b = pressed_.get()) b->pressed_ = held && buttonAt(pos) == b;
}

}  // namespace pb
