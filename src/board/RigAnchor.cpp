/*
 * Copies the target's position in both update passes; without a target, stays put.
 */
#include "board/RigAnchor.h"

#include "pb/core/Transform.h"

void RigAnchor::FixedUpdate() {
    follow();
}
void RigAnchor::LateUpdate() {
    follow();
}

void RigAnchor::follow() {
    if (pb::Transform* t = target.get()) transform()->setPosition(t->position());
}
