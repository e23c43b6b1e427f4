// How one frame maps the scene onto the output picture.
//
// The camera maps the world onto the engine's screen (Camera::worldToScreenPoint: pixels from
// the bottom-left corner) and the user interface maps reference pixels onto the same screen
// (canvasToScreen, with its bars). The output may have another size (a window's pixels, a
// headless picture): the engine's screen is stretched onto it, y turned to run downwards.
#pragma once

#include "pb/math/Vector.h"

namespace pb {

class Camera;

struct ViewMapping {
    float screenWidth = 1, screenHeight = 1;  // the engine's screen
    float outputWidth = 1, outputHeight = 1;
    float scaleX = 1, scaleY = 1;  // output pixels per screen pixel

    bool hasCamera = false;
    Vec3 cameraPosition;
    Quat cameraInverse;
    float tanHalfFov = 1;
    float nearClip = 0.3f;
    // The camera's inverse rotation as rows of a matrix, and the screen factors: a point at
    // camera-space (x, y, z) lands at (centreX + x * focalX / z, centreY - y * focalY / z).
    Vec3 row0, row1, row2;
    float focalX = 1, focalY = 1, centreX = 0, centreY = 0;

    // The mapping of the running engine and its main camera (if any).
    static ViewMapping current(int outputWidth, int outputHeight);

    // Output pixel (from the top-left) of a world point and its distance along the view, as
    // Camera::worldToScreenPoint computes it; false for points at or behind the near plane.
    bool project(Vec3 world, Vec2& out, float& depth) const {
        Vec3 d = world - cameraPosition;
        float z = dot(row2, d);
        depth = z;
        if (!(z > 1e-4f) || z < nearClip * 0.5f) return false;
        float inv = 1.0f / z;
        out = {centreX + dot(row0, d) * focalX * inv, centreY - dot(row1, d) * focalY * inv};
        return true;
    }
    // Output pixels that one world unit spans at a distance along the view.
    float pixelsPerUnit(float depth) const { return focalY / depth; }
    // Engine screen pixels (bottom-left origin) to output pixels (top-left origin).
    Vec2 fromScreen(Vec2 s) const { return {s.x * scaleX, outputHeight - s.y * scaleY}; }
    // Reference pixels of the user interface to output pixels.
    Vec2 fromCanvas(Vec2 c) const;
    // Output pixels per reference pixel.
    float canvasPixels() const;
};

}  // namespace pb
