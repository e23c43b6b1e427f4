// Colliders: a shape whose footprint on the board plane (from the object's world transform)
// takes part in physics. A collider on an object with a rigid body moves with that body;
// otherwise it is fixed where its transform puts it and follows the transform before the next
// step. A collider of zero size takes no part until it has a size again. Two colliders meet
// only where their depth spans (their extents along z) overlap, so a body in front of the
// board passes what stands on it.
#pragma once

#include <vector>

#include "pb/core/Component.h"
#include "pb/math/Vector.h"

namespace pb {

class Rigidbody;

// A collider's footprint in world x-y.
struct Footprint {
    enum class Kind { None, Circle, Polygon, Loop } kind = Kind::None;
    Vec2 center;
    float radius = 0;
    std::vector<Vec2> points;  // polygon (convex, counter-clockwise) or loop
};

// A collider's extent along z in the world, nearest to farthest.
struct DepthSpan {
    float nearest = 0, farthest = 0;
    bool overlaps(const DepthSpan& o) const {
        return nearest <= o.farthest && o.nearest <= farthest;
    }
};

class Collider : public Component {
public:
    Collider() = default;
    Collider(const Collider& o)
        : Component(o), trigger_(o.trigger_), bounciness_(o.bounciness_), friction_(o.friction_) {}

    bool isTrigger() const { return trigger_; }
    void setTrigger(bool on);
    float bounciness() const { return bounciness_; }
    void setBounciness(float b);
    float friction() const { return friction_; }
    void setFriction(float f);
    Rigidbody* attachedRigidbody() const;

    virtual Footprint footprint() const = 0;
    virtual DepthSpan depthSpan() const = 0;
    // Whether the world point (x, y) lies inside, for ray casts; depth is the object's z.
    virtual bool containsPoint(Vec2 world) const;

    void OnEnable() override;
    void OnDisable() override;

    struct ShapeState;
    ShapeState* state() const { return state_; }

protected:
    void onRemove() override;
    // Shape parameters changed: rebuild before the next step.
    void shapeChanged();

private:
    friend struct PhysicsAccess;
    bool trigger_ = false;
    float bounciness_ = 0;
    float friction_ = 0.2f;
    ShapeState* state_ = nullptr;  // engine side, never copied
};

class SphereCollider : public Behaviour<SphereCollider, Collider> {
public:
    float radius() const { return radius_; }
    void setRadius(float r) {
        radius_ = r;
        shapeChanged();
    }
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c) {
        center_ = c;
        shapeChanged();
    }
    Footprint footprint() const override;
    DepthSpan depthSpan() const override;  // its diameter

private:
    float radius_ = 0.5f;
    Vec3 center_{};
};

class BoxCollider : public Behaviour<BoxCollider, Collider> {
public:
    Vec3 size() const { return size_; }
    void setSize(Vec3 s) {
        size_ = s;
        shapeChanged();
    }
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c) {
        center_ = c;
        shapeChanged();
    }
    Footprint footprint() const override;
    DepthSpan depthSpan() const override;  // what its turned corners reach

private:
    Vec3 size_ = Vec3::one();
    Vec3 center_{};
};

// A closed ring in the board plane that keeps bodies inside it.
class RingCollider : public Behaviour<RingCollider, Collider> {
public:
    float radius() const { return radius_; }
    void setRadius(float r) {
        radius_ = r;
        shapeChanged();
    }
    int segments() const { return segments_; }
    void setSegments(int n) {
        segments_ = n < 8 ? 8 : n;
        shapeChanged();
    }
    Footprint footprint() const override;
    // One unit deep (times the object's z scale), centred on the object's depth.
    DepthSpan depthSpan() const override;
    bool containsPoint(Vec2 world) const override;

private:
    float radius_ = 0.5f;
    int segments_ = 48;
};

}  // namespace pb
