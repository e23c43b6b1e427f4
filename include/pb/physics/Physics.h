// Planar physics: the board is the x-y plane. Rigid bodies, colliders (circle, box, ring),
// triggers, layers with a collision matrix, ray casts. Built on Box2D, which nothing outside
// this folder sees.
//
// Events (trigger enters, trigger exits, collision enters) are gathered during the step and
// delivered after it, enters before exits, with the velocities the solver left. Changes the
// game makes in its handlers reach the physics world before the next step.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pb/core/Object.h"
#include "pb/math/Vector.h"
#include "pb/render/Camera.h"

namespace pb {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
    Vec3 point;
    Vec3 normal;  // from the other collider toward this one
};

// What a component receives in OnCollisionEnter: the other side of the contact.
struct Collision {
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;  // the other side's body, if it has one
    std::vector<ContactPoint> contacts;
    Vec3 relativeVelocity;
    GameObject* gameObject() const;
    Transform* transform() const;
};

struct RaycastHit {
    Ref<Collider> collider;
    Vec3 point;
    float distance = 0;
    GameObject* gameObject() const;
    Transform* transform() const;
};

// Layers are 0..31. A mask has bit n set for layer n.
inline constexpr uint32_t kAllLayers = ~0u;
inline constexpr uint32_t layerBit(int layer) {
    return 1u << layer;
}

class Physics {
public:
    Physics();
    ~Physics();

    Vec3 gravity() const { return gravity_; }
    void setGravity(Vec3 g);

    // Named layers for scene content; "Default" is 0.
    int layer(std::string_view name);  // registers a new name on first use
    std::string_view layerName(int layer) const;

    void ignoreLayerCollision(int a, int b, bool ignore = true);
    bool layersCollide(int a, int b) const;

    // Nearest collider along the ray (each collider lies at its object's depth) within
    // maxDistance whose layer is in the mask. Triggers are hit too unless excluded.
    std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance,
                                      uint32_t layerMask = kAllLayers,
                                      bool hitTriggers = true) const;
    // From the main camera through a screen position.
    std::optional<RaycastHit> raycastFromScreen(Vec2 screen, uint32_t layerMask,
                                                float maxDistance) const;

    // Called by the engine inside each fixed step.
    void step(float dt);
    void deliverEvents();

    size_t bodyCount() const;
    size_t colliderCount() const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    Vec3 gravity_{0, -9.81f, 0};
    uint32_t matrix_[32];
    std::vector<std::string> layerNames_;
};

}  // namespace pb
