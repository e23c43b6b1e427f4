#include "effects/GlowFollowBall.h"

#include "pb/core/Engine.h"

namespace {
// Just behind the ball, on the side away from the earn indicators.
constexpr pb::Vec3 kBehind{0, 0, 0.175f};
}  // namespace

void GlowFollowBall::Start() {
    // Detached, the glow is neither scaled nor rotated with its ball.
    target = transform()->parent();
    transform()->setParent(nullptr, true);
}

void GlowFollowBall::Update() {
    pb::Transform* ball = target.get();
    if (!ball) {
        pb::Destroy(gameObject());
        return;
    }
    transform()->setPosition(ball->position() + kBehind);
}
