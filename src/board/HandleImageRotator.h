// Turns a handle's image about the world z axis.
#pragma once

#include "pb/core/Component.h"

class HandleImageRotator : public pb::Behaviour<HandleImageRotator> {
public:
    float speed = 90;
    void Update() override;
};
