// The basket's shake when a ball lands in it.
#pragma once

#include "pb/core/Component.h"

namespace pb {
class Animator;
}

class BasketAnimController : public pb::Behaviour<BasketAnimController> {
public:
    pb::Ref<pb::Animator> myAnim;
    void ShakeAnim();
};
