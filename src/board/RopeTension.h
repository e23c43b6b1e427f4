// Keeps a rope's links a little longer than their share of the distance between its handles,
// so the drawn rope sags gently and stays close to the straight collider balls bounce on.
#pragma once

#include <vector>

#include "pb/core/Component.h"

class Rope;
namespace pb {
class DistanceJoint;
}

class RopeTension : public pb::Behaviour<RopeTension> {
public:
    float slack = 1.04f;  // total link length over handle distance
    void Start() override;
    void FixedUpdate() override;

private:
    // Found once at the start; the links only change when the handles move.
    pb::Ref<Rope> rope_;
    std::vector<pb::Ref<pb::DistanceJoint>> joints_;
    float lastLink_ = -1;
};
