// Small value types for positions, directions, rotations and colours.
#pragma once

#include <cmath>

namespace pb {

inline constexpr float kPi = 3.14159265358979323846f;
// Angles cross this interface in degrees, while std::sin, std::cos and std::atan2 work in radians,
// so conversions happen inside the functions.
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    // Exact, component by component; results of float arithmetic are better compared with a
    // tolerance, as nearlyEqual does for Vec3.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    constexpr bool operator==(const Vec3&) const = default;

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // Saves the square root when only comparing lengths; compare it with a squared limit, so (3,
    // 4, 0) gives 25, not 5.
    constexpr float sqrLength() const { return x * x + y * y + z * z; }
    // Zero when the vector is (nearly) zero, like a game engine's normalized.
    Vec3 normalized() const {
        float l = length();
        return l > 1e-5f ? *this / l : Vec3{};
    }
    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
};

constexpr Vec3 operator*(float s, Vec3 v) {
    return v * s;
}
constexpr float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Order matters: right × up gives forward (0, 0, 1), and swapping the arguments flips the sign.
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vec3 scale(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline float distance(Vec3 a, Vec3 b) {
    return (a - b).length();
}
// t is not clamped, so values outside 0..1 extrapolate: from 0 to 10 with t = 1.5 gives 15.
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}
// The tolerance applies to each axis separately, and a difference of exactly eps still passes.
inline bool nearlyEqual(Vec3 a, Vec3 b, float eps = 1e-4f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps &&
           std::fabs(a.z - b.z) <= eps;
}

// Rotation as a unit quaternion.
struct Quat {
    // The defaults are the identity, so Quat{} means no rotation.
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quat identity() { return {}; }
    constexpr bool operator==(const Quat&) const = default;

    // The axis may have any length above 1e-5; a shorter one normalizes to zero and leaves only
    // cos(h) in w. The half angle is what a quaternion stores: 90 degrees about z gives roughly
    // (0, 0, 0.707, 0.707).
    static Quat angleAxis(float degrees, Vec3 axis) {
        Vec3 a = axis.normalized();
        float h = degrees * kDeg2Rad * 0.5f;
        float s = std::sin(h);
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    // Rotation by z degrees about z, then x about x, then y about y (the usual editor order).
    static Quat euler(float xDeg, float yDeg, float zDeg) {
        return angleAxis(yDeg, Vec3::up()) * angleAxis(xDeg, Vec3::right()) *
               angleAxis(zDeg, Vec3::forward());
    }
    // Forward (z) along `forward`, up as close to `up` as possible.
    static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());

    // Composes so that (a * b) * v equals a * (b * v): the right factor turns the vector first.
    // euler relies on this order.
    constexpr Quat operator*(Quat b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y - x * b.z + y * b.w + z * b.x,
                w * b.z + x * b.y - y * b.x + z * b.w, w * b.w - x * b.x - y * b.y - z * b.z};
    }
    // Rotates without building a matrix, and needs a unit quaternion. For 90 degrees about z and v
    // = (1, 0, 0), t is (0, 1.414, 0), t * w adds (0, 1, 0) and the last cross product adds (-1,
    // 0, 0), giving (0, 1, 0).
    Vec3 operator*(Vec3 v) const {
        Vec3 q{x, y, z};
        Vec3 t = cross(q, v) * 2.0f;
        return v + t * w + cross(q, t);
    }
    // Negating the vector part inverts the rotation only at unit length; call normalized() first
    // if that may have drifted.
    constexpr Quat inverse() const { return {-x, -y, -z, w}; }
    Quat normalized() const {
        float l = std::sqrt(x * x + y * y + z * z + w * w);
        // An all-zero quaternion has no direction to keep, so it becomes the identity instead of
        // dividing by zero.
        return l > 0 ? Quat{x / l, y / l, z / l, w / l} : Quat{};
    }
    // Angle in degrees of the rotation about the z axis that this rotation gives the x axis
    // in the x-y plane (what a planar physics body sees).
    float planarAngleDegrees() const {
        Vec3 r = (*this) * Vec3::right();
        // The result lies within -180 to 180 degrees, so full turns are not counted.
        return std::atan2(r.y, r.x) * kRad2Deg;
    }
};

inline bool nearlyEqual(Quat a, Quat b, float eps = 1e-4f) {
    // q and -q are the same rotation, hence the absolute value. For unit inputs d is the cosine of
    // half the angle between them, so the default eps accepts about 1.6 degrees.
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return d >= 1.0f - eps;
}

struct Color {
    // A default colour is opaque white, the same as white().
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

}  // namespace pb
