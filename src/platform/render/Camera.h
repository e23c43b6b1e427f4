// The camera: a perspective view along its forward (+z) axis, with a gradient background.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Vector.h"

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

private:
    float fieldOfView_ = 60;
    float near_ = 0.3f;
    float far_ = 1000;
    Gradient background_;
};

}  // namespace pb
