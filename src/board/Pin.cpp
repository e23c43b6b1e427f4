/*
 * Finds its own list position through the parent; without a Pins parent, index is -1.
 */
#include "board/Pin.h"

#include "board/Pins.h"
#include "pb/core/GameObject.h"
#include "pb/core/Transform.h"

void Pin::Start() {
    pb::Transform* parent = transform()->parent();
    Pins* container = parent ? parent->gameObject()->getComponent<Pins>() : nullptr;
    index = container ? container->indexOf(gameObject()) : -1;
}
