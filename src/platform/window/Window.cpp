/*
 * Converts window points to screen pixels: (100, 200) in a 540 x 960 window becomes (200, 1520) on
 * 1080 x 1920 pixels.
 */
#include "pb/window/Window.h"

namespace pb {

Vec2 Window::toScreen(Vec2 p, Vec2 windowPoints, Vec2 screenPixels) {
    // A window without size falls back to a scale of 1 instead of dividing by zero.
    float sx = windowPoints.x > 0 ? screenPixels.x / windowPoints.x : 1;
    float sy = windowPoints.y > 0 ? screenPixels.y / windowPoints.y : 1;
    return {p.x * sx, screenPixels.y - p.y * sy};
}

}  // namespace pb
