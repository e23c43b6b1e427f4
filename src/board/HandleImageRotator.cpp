/*
 * Turns by elapsed frame time, so 90 means a quarter turn each second.
 */
#include "board/HandleImageRotator.h"

#include "pb/core/Engine.h"
#include "pb/core/Transform.h"

void HandleImageRotator::Update() {
    transform()->rotate(pb::Vec3::forward(), speed * pb::engine().time().deltaTime(),
                        pb::Space::World);
}
