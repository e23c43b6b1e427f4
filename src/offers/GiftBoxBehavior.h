// One gift box. For now: the hit entry point balls call.
#pragma once

#include "platform/core/Component.h"

class GiftBoxBehavior : public pb::Behaviour<GiftBoxBehavior> {
public:
    int collisonCount = 0;
    void CollisionBall() {}
};
