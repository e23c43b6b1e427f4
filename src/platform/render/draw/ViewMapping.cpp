/*
 * Builds the per-frame factors that take world points and canvas positions to output pixels.
 * current() takes a snapshot of the screen size and main camera, so a mapping doesn't follow later
 * changes.
 */
#include "platform/render/draw/ViewMapping.h"

#include <cmath>

#include "pb/core/Engine.h"
#include "pb/render/Camera.h"
#include "pb/ui/Canvas.h"

namespace pb {

ViewMapping ViewMapping::current(int outputWidth, int outputHeight) {
    ViewMapping m;
    Engine& e = engine();
    // A screen without a size counts as one pixel, which keeps the divisions below defined.
    m.screenWidth = static_cast<float>(e.screenWidth() > 0 ? e.screenWidth() : 1);
    m.screenHeight = static_cast<float>(e.screenHeight() > 0 ? e.screenHeight() : 1);
    m.outputWidth = static_cast<float>(outputWidth);
    m.outputHeight = static_cast<float>(outputHeight);
    m.scaleX = m.outputWidth / m.screenWidth;
    m.scaleY = m.outputHeight / m.screenHeight;
    if (Camera* cam = Camera::main()) {
        m.hasCamera = true;
        m.cameraPosition = cam->transform()->position();
        m.cameraInverse = cam->transform()->rotation().inverse();
        m.tanHalfFov = std::tan(cam->fieldOfView() * kDeg2Rad * 0.5f);
        m.nearClip = cam->nearClip();
        // Written as a negation so that NaN also switches the camera off.
        if (!(m.tanHalfFov > 1e-6f)) m.hasCamera = false;
        // Rows of the inverse rotation: where the world's axes go in the camera's frame.
        Vec3 ex = m.cameraInverse * Vec3::right(), ey = m.cameraInverse * Vec3::up();
        Vec3 ez = m.cameraInverse * Vec3::forward();
        // Each row gathers one component of the three turned axes, so dot(row0, d) is the
        // camera-space x.
        m.row0 = {ex.x, ey.x, ez.x};
        m.row1 = {ex.y, ey.y, ez.y};
        m.row2 = {ex.z, ey.z, ez.z};
        float aspect = m.screenWidth / m.screenHeight;
        // At 1920 by 1080, unscaled, with a tangent of 0.5, both focal factors are 1080.
        m.focalX = 0.5f * m.screenWidth * m.scaleX / (m.tanHalfFov * aspect);
        m.focalY = 0.5f * m.screenHeight * m.scaleY / m.tanHalfFov;
        m.centreX = 0.5f * m.screenWidth * m.scaleX;
        m.centreY = m.outputHeight - 0.5f * m.screenHeight * m.scaleY;
    }
    return m;
}

Vec2 ViewMapping::fromCanvas(Vec2 c) const {
    return fromScreen(canvasToScreen(c, {screenWidth, screenHeight}));
}

float ViewMapping::canvasPixels() const {
    // Sizes follow the vertical stretch alone.
    return canvasScale({screenWidth, screenHeight}) * scaleY;
}

}  // namespace pb
