// Placement of a scene object: local position, rotation and scale relative to its parent,
// and the hierarchy. Every object has exactly one, created with it.
#pragma once

#include <string_view>
#include <vector>

#include "pb/core/Component.h"
#include "pb/math/Vector.h"

namespace pb {

enum class Space { World, Self };

class Transform final : public Behaviour<Transform> {
public:
    Transform() = default;
    // The hierarchy is not part of a component copy; Instantiate rebuilds it.
    Transform(const Transform& o)
        : Behaviour(o),
          localPosition_(o.localPosition_),
          localRotation_(o.localRotation_),
          localScale_(o.localScale_) {}

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        touch();
    }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q) {
        localRotation_ = q.normalized();
        touch();
    }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        touch();
    }
    void setLocalEulerAngles(Vec3 degrees) {
        setLocalRotation(Quat::euler(degrees.x, degrees.y, degrees.z));
    }

    Vec3 position() const;
    void setPosition(Vec3 world);
    Quat rotation() const;
    void setRotation(Quat world);
    // Product of the scales up the hierarchy (exact while no parent is rotated against a
    // non-uniform scale).
    Vec3 lossyScale() const;

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }

    // Turns the forward axis to `worldTarget`, up as close to `worldUp` as possible.
    void lookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::up());
    // Rotation about `axis`, given in world space or in the object's own space.
    void rotate(Vec3 axis, float degrees, Space space = Space::Self);

    Transform* parent() const { return parent_; }
    // Keeping the world placement (the default) recomputes the local values so the object stays
    // where it is; otherwise the local values are kept and the object moves with the new parent.
    void setParent(Transform* parent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Transform* child(size_t i) const { return children_[i]; }
    int siblingIndex() const;
    // Direct child by name, inactive ones included.
    Transform* find(std::string_view name) const;
    bool isChildOf(const Transform* ancestor) const;

    // Changes whenever this transform's own local values change (not its parents').
    uint64_t changeStamp() const { return changeStamp_; }

private:
    friend class Engine;
    void touch();

    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_ = Vec3::one();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint64_t changeStamp_ = 0;
};

}  // namespace pb
