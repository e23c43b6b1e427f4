// Puts a rope's chain to sleep once it has hung still for a moment, so a rope at rest costs the
// physics step nothing. It stands where it came to rest; a ball's hit (the rope's push on its
// rigs) or a moved handle (the end rigs follow it) wakes the whole chain, which then swings
// exactly as before.
#pragma once

#include <vector>

#include "pb/core/Component.h"
#include "pb/math/Vector.h"

namespace pb {
class Rigidbody;
}

class RopeRest : public pb::Behaviour<RopeRest> {
public:
    float stillSeconds = 0.5f;  // how long every rig must stay put
    float tolerance = 1e-4f;    // the most a rig may move in a step and still count as put

    void Start() override;
    void FixedUpdate() override;

private:
    // Found once at the start: a rope's rigs never change.
    std::vector<pb::Ref<pb::Rigidbody>> bodies_;
    std::vector<pb::Vec3> last_;
    float still_ = 0;
    bool asleep_ = false;
};
