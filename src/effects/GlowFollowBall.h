// A ball's glow: detaches from the ball and follows it, slightly behind.
#pragma once

#include "pb/core/Component.h"

class GlowFollowBall : public pb::Behaviour<GlowFollowBall> {
public:
    pb::Ref<pb::Transform> target;
    void Start() override;
    void Update() override;
};
