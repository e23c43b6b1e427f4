#include "board/HandleImageRotator.h"

#include "platform/core/Engine.h"
#include "platform/core/Transform.h"

void HandleImageRotator::Update() {
    transform()->rotate(pb::Vec3::forward(), speed * pb::engine().time().deltaTime(),
                        pb::Space::World);
}
