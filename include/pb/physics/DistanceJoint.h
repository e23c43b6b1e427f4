// Keeps this object's rigid body within a distance of another body's: the links of a rope's
// chain. With no stiffness it is a slack rope link (at most maxLength apart); with stiffness
// it pulls like a spring toward `length`.
#pragma once

#include "pb/core/Component.h"

namespace pb {

class Rigidbody;

class DistanceJoint : public Behaviour<DistanceJoint> {
public:
    DistanceJoint() = default;
    DistanceJoint(const DistanceJoint& o)
        : Behaviour(o),
          connectedBody(o.connectedBody),
          length(o.length),
          minLength(o.minLength),
          maxLength(o.maxLength),
          stiffness(o.stiffness),
          damping(o.damping) {}

    Ref<Rigidbody> connectedBody;
    float length = 0.5f;
    float minLength = 0;
    float maxLength = 0.5f;
    float stiffness = 0;  // 0: a slack link
    float damping = 0;

    void OnEnable() override;
    void OnDisable() override;

    struct JointState;
    JointState* state() const { return state_; }

protected:
    void onRemove() override;

private:
    friend struct PhysicsAccess;
    JointState* state_ = nullptr;  // engine side, never copied
};

}  // namespace pb
