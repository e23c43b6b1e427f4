/*
 * Start pairs each rig's body with its last position at the same index in two lists. FixedUpdate
 * then adds up quiet time until it puts every body to sleep together. While the chain sleeps, a
 * step only looks for a body that has woken.
 */
#include "board/RopeRest.h"

#include <algorithm>

#include "board/Rope.h"
#include "pb/core/Engine.h"
#include "pb/core/GameObject.h"
#include "pb/physics/Rigidbody.h"

void RopeRest::Start() {
    bodies_.clear();
    last_.clear();
    if (Rope* rope = gameObject()->getComponent<Rope>())
        for (auto& rig : rope->rigs)
            if (pb::Transform* t = rig.get())
                if (auto* body = t->gameObject()->getComponent<pb::Rigidbody>()) {
                    bodies_.emplace_back(body);
                    last_.push_back(t->position());
                }
}

void RopeRest::FixedUpdate() {
    if (bodies_.empty()) return;
    if (asleep_) {
        bool anyAwake = false;
        for (auto& b : bodies_)
            if (pb::Rigidbody* body = b.get(); body && !body->sleeping()) anyAwake = true;
        if (!anyAwake) return;
        asleep_ = false;  // woken: it must hang still again before it sleeps
        still_ = 0;
    }
    float moved = 0;
    for (size_t k = 0; k < bodies_.size(); ++k) {
        pb::Rigidbody* body = bodies_[k].get();
        // One lost body ends the step here, so the sleep loop below can use its refs unchecked.
        if (!body) return;
        const pb::Vec3 p = body->transform()->position();
        moved = std::max(moved, pb::distance(p, last_[k]));
        // Motion is measured step to step, not from where the quiet spell began.
        last_[k] = p;
    }
    if (moved > tolerance) {
        still_ = 0;
        return;
    }
    still_ += pb::engine().time().fixedDeltaTime();
    if (still_ < stillSeconds) return;
    for (auto& b : bodies_) b.get()->sleep();
    asleep_ = true;
}
