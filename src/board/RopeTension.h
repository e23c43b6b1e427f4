// Keeps a rope's links a little longer than their share of the distance between its handles,
// so the drawn rope sags gently and stays close to the straight collider balls bounce on.
#pragma once

#include "platform/core/Component.h"

class RopeTension : public pb::Behaviour<RopeTension> {
public:
    float slack = 1.04f;  // total link length over handle distance
    void FixedUpdate() override;
};
