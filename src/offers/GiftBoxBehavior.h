// One gift box: counts the ball hits it still needs, shakes on each, and bursts open into the
// gift pop-up when the count runs out. Its count is saved on every hit, so a restart brings it
// back as it was.
#pragma once

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"

namespace pb {
class TextMesh;
class Animator;
}  // namespace pb

class GiftBoxBehavior : public pb::Behaviour<GiftBoxBehavior> {
public:
    static constexpr float kPopUpDelay = 1.0f;  // from the burst to the gift pop-up
    static constexpr float kLinger = 2.0f;      // the burst plays on this long

    pb::Ref<pb::TextMesh> counterText;
    int index = 0;
    int collisonCount = 0;
    pb::Ref<pb::Animator> myAnim;
    pb::Ref<pb::GameObject> particle;

    void Start() override;
    void CollisionBall();
    void GiftPopUp();

private:
    void showCount();
    void breakOpen();
};
