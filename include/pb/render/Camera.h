// The camera: a perspective view along its forward (+z) axis, with a gradient background.
#pragma once

#include "pb/core/Component.h"
#include "pb/math/Vector.h"
#include "pb/ui/Rect.h"

namespace pb {

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
};

struct Gradient {
    Color top = Color::white();
    Color bottom = Color::white();
    bool operator==(const Gradient&) const = default;
};

class Camera : public Behaviour<Camera> {
public:
    // The first enabled camera on an active object tagged "MainCamera", or null.
    static Camera* main();

    float fieldOfView() const { return fieldOfView_; }  // vertical, degrees
    void setFieldOfView(float degrees) { fieldOfView_ = degrees; }
    float nearClip() const { return near_; }
    float farClip() const { return far_; }
    void setClipPlanes(float nearClip, float farClip) {
        near_ = nearClip;
        far_ = farClip;
    }
    // The background drawn behind everything: a vertical gradient.
    const Gradient& background() const { return background_; }
    void setBackground(Gradient g) { background_ = g; }

    // Screen positions are pixels from the bottom-left corner of the engine's screen.
    Ray screenPointToRay(Vec2 screen) const;
    // x, y in screen pixels; z is the distance along the view axis (negative: behind).
    Vec3 worldToScreenPoint(Vec3 world) const;

    // For a camera that looks along +z without a turn: keeps its distance to the plane
    // z = planeZ and sets the field of view and the position across the view so that the
    // rectangle `world` of that plane shows as large as fits inside the rectangle `screen`
    // (pixels from the bottom-left corner of the engine's screen), centred in it. A rectangle
    // without area, or a plane not in front of the camera, leaves the camera as it is.
    void fit(Rect world, float planeZ, Rect screen);

private:
    float fieldOfView_ = 60;
    float near_ = 0.3f;
    float far_ = 1000;
    Gradient background_;
};

}  // namespace pb
