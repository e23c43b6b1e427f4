// A rigid body moved by the physics step. Kinematic bodies move only by their transform:
// turning a body kinematic stops it, and velocity changes while kinematic have no effect.
#pragma once

#include "pb/core/Component.h"
#include "pb/math/Vector.h"

namespace pb {

class Rigidbody : public Behaviour<Rigidbody> {
public:
    Rigidbody() = default;
    // Velocities are not part of a copy.
    Rigidbody(const Rigidbody& o)
        : Behaviour(o),
          mass_(o.mass_),
          kinematic_(o.kinematic_),
          useGravity_(o.useGravity_),
          freezeRotation_(o.freezeRotation_),
          continuous_(o.continuous_),
          linearDamping_(o.linearDamping_),
          angularDamping_(o.angularDamping_) {}

    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;  // degrees per second about z in .z
    void setAngularVelocity(Vec3 v);
    // An instantaneous change of momentum (impulse / mass).
    void addImpulse(Vec3 impulse);

    bool isKinematic() const { return kinematic_; }
    void setKinematic(bool on);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    float mass() const { return mass_; }
    void setMass(float m);
    bool freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(bool on);
    // Continuous collision against moving bodies too (static ones always are).
    void setContinuous(bool on);
    void setDamping(float linear, float angular);
    // Stops stepping the body, at rest where it stands, until something wakes it: a push, a
    // velocity, a move by its transform, or a body joined to it that is awake (so the bodies of
    // one chain sleep together or not at all).
    void sleep();
    bool sleeping() const;

    void OnEnable() override;
    void OnDisable() override;

    struct BodyState;
    BodyState* state() const { return state_; }

protected:
    void onRemove() override;

private:
    friend struct PhysicsAccess;
    float mass_ = 1;
    bool kinematic_ = false;
    bool useGravity_ = true;
    bool freezeRotation_ = false;
    bool continuous_ = false;
    float linearDamping_ = 0, angularDamping_ = 0.05f;
    Vec3 pendingVelocity_{};
    float pendingAngular_ = 0;
    BodyState* state_ = nullptr;  // engine side, never copied
};

}  // namespace pb
