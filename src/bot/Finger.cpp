/*
 * Turns gestures into a queue of pointer events and feeds the engine's input from its front, one
 * event a frame. Taps and drags append a whole gesture at once, so one asked for while another is
 * under way plays after it, at the screen points worked out when it was asked for.
 */
#include "bot/Finger.h"

#include "app/SceneObjects.h"
#include "pb/core/Engine.h"
#include "pb/render/Camera.h"
#include "pb/ui/Button.h"
#include "pb/ui/Canvas.h"
#include "pb/ui/RectTransform.h"

namespace bot {

bool boardToScreen(pb::Vec3 world, pb::Vec2& screen) {
    const pb::Camera* camera = pb::Camera::main();
    if (!camera) return false;
    const pb::Vec3 at = camera->worldToScreenPoint(world);
    screen = {at.x, at.y};
    return true;
}

void Finger::add(pb::InputEvent::Type type, pb::Vec2 at) {
    pb::InputEvent e;
    e.type = type;
    e.fingerId = 0;
    e.position = at;
    events_.push_back(e);
}

void Finger::tap(pb::Vec2 screen) {
    add(pb::InputEvent::Type::PointerDown, screen);
    add(pb::InputEvent::Type::PointerUp, screen);
}

void Finger::drag(pb::Vec2 from, pb::Vec2 to) {
    add(pb::InputEvent::Type::PointerDown, from);
    // Counts from 1 because the press already stands at `from`. With six moves u runs 1/6, 2/6 and
    // so on to 1, so the finger reaches `to` before it is released there; the whole drag takes
    // eight frames.
    for (int i = 1; i <= kDragMoves; ++i) {
        const float u = static_cast<float>(i) / kDragMoves;
        add(pb::InputEvent::Type::PointerMove,
            {from.x + (to.x - from.x) * u, from.y + (to.y - from.y) * u});
    }
    add(pb::InputEvent::Type::PointerUp, to);
}

bool Finger::dragOnBoard(pb::Vec3 from, pb::Vec3 to) {
    pb::Vec2 a, b;
    // Both ends are converted before anything is queued, so a failure leaves no half gesture
    // behind.
    if (!boardToScreen(from, a) || !boardToScreen(to, b)) return false;
    drag(a, b);
    return true;
}

bool Finger::press(pb::Engine& engine, const std::string& button) {
    pb::RectTransform* rect = nullptr;
    app::forEachSceneObject(engine, [&](pb::GameObject* go) {
        if (go->name() != button || !go->activeInHierarchy()) return false;
        for (pb::Button* b : go->getComponents<pb::Button>())
            if (b->isActiveAndEnabled() && b->interactable())
                rect = go->getComponent<pb::RectTransform>();
        return rect != nullptr;
    });
    if (!rect) return false;
    tap(pb::canvasToScreen(rect->worldRect().center()));
    return true;
}

void Finger::beforeFrame(pb::Engine& engine) {
    if (events_.empty()) return;
    engine.input().push(events_.front());
    events_.pop_front();
}

}  // namespace bot
