/*
 * Places root canvases on the reference screen and converts points between screen and canvas. The
 * reference area is scaled evenly to fit and centred, which leaves bars on one axis when the
 * shapes differ. The two conversions undo each other because they share one scale and offset.
 */
#include "pb/ui/Canvas.h"

#include <algorithm>

#include "pb/core/Engine.h"

namespace pb {

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (t->gameObject()->getComponent<Canvas>()) return false;
    return true;
}

void Canvas::Awake() {
    // At the root of the scene the canvas spans the reference screen.
    Transform* t = transform();
    // A canvas with a parent keeps the transform it was given.
    if (t->parent()) return;
    t->setLocalPosition({kReferenceWidth * 0.5f, kReferenceHeight * 0.5f, 0});
    t->setLocalRotation(Quat::identity());
    t->setLocalScale(Vec3::one());
}

namespace {
Vec2 engineScreenSize() {
    Engine& e = engine();
    return {static_cast<float>(e.screenWidth()), static_cast<float>(e.screenHeight())};
}
Vec2 letterboxOffset(Vec2 screenSize, float s) {
    // Half of the unused space goes on each side: an area scaled to 600 on a screen 1000 wide
    // starts at 200.
    return {(screenSize.x - Canvas::kReferenceWidth * s) * 0.5f,
            (screenSize.y - Canvas::kReferenceHeight * s) * 0.5f};
}
}  // namespace

float canvasScale(Vec2 screenSize) {
    float s =
        std::min(screenSize.x / Canvas::kReferenceWidth, screenSize.y / Canvas::kReferenceHeight);
    return s > 0 ? s : 1.0f;  // a screen without area: keep the mapping invertible
}

Vec2 screenToCanvas(Vec2 screen, Vec2 screenSize) {
    float s = canvasScale(screenSize);
    return (screen - letterboxOffset(screenSize, s)) / s;
}

Vec2 canvasToScreen(Vec2 canvas, Vec2 screenSize) {
    float s = canvasScale(screenSize);
    return canvas * s + letterboxOffset(screenSize, s);
}

float canvasScale() {
    return canvasScale(engineScreenSize());
}
Vec2 screenToCanvas(Vec2 screen) {
    return screenToCanvas(screen, engineScreenSize());
}
Vec2 canvasToScreen(Vec2 canvas) {
    return canvasToScreen(canvas, engineScreenSize());
}

}  // namespace pb
