#include "board/Portal.h"

#include <algorithm>
#include <cassert>

#include "balls/BallBehaviour.h"
#include "board/PortalPatrent.h"
#include "pb/core/Transform.h"
#include "pb/physics/Collider.h"
#include "pb/render/TrailRenderer.h"

namespace {

bool listed(const std::vector<pb::Ref<pb::GameObject>>& balls, const pb::GameObject* ball) {
    return std::any_of(balls.begin(), balls.end(),
                       [ball](const pb::Ref<pb::GameObject>& b) { return b.refersTo(ball); });
}

}  // namespace

void Portal::Start() {
    pb::Transform* parent = transform()->parent();
    PortalPatrent* pair = parent ? parent->gameObject()->getComponent<PortalPatrent>() : nullptr;
    assert(pair && "a portal is a child of its pair");
    portalPatrent = pair;
    if (pair) otherPortal = pair->portals[index == 0 ? 1 : 0];
}

// The runtime reports a step's trigger enters before its exits: after a jump the enter of the
// exit portal finds the ball still listed, and the exit of the entry portal unlists it after.
void Portal::OnTriggerEnter(pb::Collider& other) {
    pb::GameObject* ball = other.gameObject();
    if (!ball->compareTag("Ball")) return;
    PortalPatrent* pair = portalPatrent.get();
    pb::Transform* exit = otherPortal.get();
    if (!pair || !exit) return;
    std::erase_if(pair->balls, [](const pb::Ref<pb::GameObject>& b) { return !b; });
    if (listed(pair->balls, ball)) return;

    ball->transform()->setPosition(exit->position());
    if (auto* behaviour = ball->getComponent<BallBehaviour>())
        behaviour->PortalForce(exit->forward());
    if (auto* trail = ball->getComponent<pb::TrailRenderer>()) trail->Clear();
    pair->balls.emplace_back(ball);
}

void Portal::OnTriggerExit(pb::Collider& other) {
    PortalPatrent* pair = portalPatrent.get();
    if (!pair) return;
    pb::GameObject* ball = other.gameObject();
    std::erase_if(pair->balls,
                  [ball](const pb::Ref<pb::GameObject>& b) { return !b || b.refersTo(ball); });
}
