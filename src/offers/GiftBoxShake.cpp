/*
 * Poses the box's body each frame from the animator's normalized time alone, so no state is
 * carried between frames.
 */
#include "offers/GiftBoxShake.h"

#include <cmath>
#include <numbers>

#include "pb/core/Transform.h"
#include "pb/render/Animator.h"

void GiftBoxShake::LateUpdate() {
    pb::Animator* a = anim.get();
    pb::Transform* b = body.get();
    if (!a || !b) return;
    constexpr float pi = std::numbers::pi_v<float>;
    const float t = a->normalizedTime();
    if (a->isPlaying("Shake")) {
        // Three swings that die away, and a squash that springs back.
        const float fade = 1 - t;
        // At t = 1/12 the sine peaks, giving 16 * 11/12, about 14.7 degrees; at t = 1 both sine
        // and fade are zero, so the wobble ends upright.
        const float angle = wobbleDegrees * std::sin(t * 6 * pi) * fade;
        const float punch = squash * std::sin(t * pi);
        b->setLocalEulerAngles({0, 0, angle});
        b->setLocalScale({1 + punch, 1 - punch * 0.6f, 1});
    } else {
        const float breath = 0.025f * std::sin(t * 2 * pi);
        b->setLocalEulerAngles({0, 0, 0});
        b->setLocalScale({1 + breath, 1 + breath, 1});
    }
}
