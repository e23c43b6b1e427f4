/*
 * Turns its object about two world axes at a compounding speed; a speed of 0 stays 0.
 */
#include "balls/MergeSpinner.h"

#include "pb/core/Engine.h"
#include "pb/core/Transform.h"

void MergeSpinner::Update() {
    const float dt = static_cast<float>(pb::engine().time().deltaTime());
    transform()->rotate(pb::Vec3{0, 0, 1}, speed * dt, pb::Space::World);
    speed += speed * dt;
    transform()->rotate(pb::Vec3{1, 0, 0}, speed * dt, pb::Space::World);
}
