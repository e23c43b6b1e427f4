#include "effects/BasketAnimController.h"

#include "pb/render/Animator.h"

void BasketAnimController::ShakeAnim() {
    // A shake already playing runs on rather than starting over.
    pb::Animator* anim = myAnim.get();
    if (anim && !anim->isPlaying("Shake")) anim->Play("Shake");
}
