// The templates the play scene instantiates: the ball, the rope, the earn indicator, the
// splash of an obstacle hit, the merge spinner and the merge burst. Built once per engine, when the
// game's content is registered.
#pragma once

#include "pb/core/GameObject.h"

namespace content {

struct Templates {
    pb::Ref<pb::GameObject> ball;
    pb::Ref<pb::GameObject> rope;
    pb::Ref<pb::GameObject> earnIndicator;
    pb::Ref<pb::GameObject> splash;
    pb::Ref<pb::GameObject> mergeSpinner;
    pb::Ref<pb::GameObject> mergeParticle;
};

// Builds them in the running engine when needed (a fresh engine gets fresh templates).
const Templates& templates();

// Rope geometry shared by the template and the layouts' starting ropes.
inline constexpr int kRopeRigs = 8;
inline constexpr float kRopeMaxDistance = 4.6f;
// Lays the rigs of a rope evenly between its two handles (both in the rope's space).
void layRopeRigs(pb::GameObject& rope);

}  // namespace content
