// Spins the merge show's centre piece ever faster while the three balls spiral into it.
#pragma once

#include "pb/core/Component.h"

class MergeSpinner : public pb::Behaviour<MergeSpinner> {
public:
    float speed = 0;  // degrees per second; grows every frame
    float speedRight = 0;

    void Update() override;
};
