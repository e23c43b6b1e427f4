// How a gift box looks while its animator plays: a wobble with a squash on "Shake", a slow
// breath otherwise. Poses one child (the box's body), so the pop-in scale of the box itself
// and its collider are left alone.
#pragma once

#include "pb/core/Component.h"

namespace pb {
class Animator;
class Transform;
}  // namespace pb

class GiftBoxShake : public pb::Behaviour<GiftBoxShake> {
public:
    pb::Ref<pb::Animator> anim;
    pb::Ref<pb::Transform> body;
    float wobbleDegrees = 16;
    float squash = 0.14f;

    void LateUpdate() override;
};
