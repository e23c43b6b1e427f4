/*
 * Looks up the board's physics layers by name in the current engine's physics on each call,
 * keeping no numbers here, and builds the touch-ray masks from those lookups.
 */
#include "content/Layers.h"

#include "pb/core/Engine.h"
#include "pb/physics/Physics.h"

namespace content::layers {

namespace {
pb::Physics& physics() {
    return pb::engine().physics();
}
}  // namespace

int ball() {
    return physics().layer("Ball");
}
int handle() {
    return physics().layer("Handle");
}
int pin() {
    return physics().layer("Pin");
}
int ground() {
    return physics().layer("Ground");
}
int rope() {
    return physics().layer("Rope");
}

void applyCollisionMatrix() {
    pb::Physics& p = physics();
    int b = ball();
    // The list starts with the ball layer itself, which is what stops balls from striking each
    // other.
    for (int other : {b, handle(), pin(), ground(), rope()}) p.ignoreLayerCollision(b, other);
    // Each pair comes up in both orders, and each layer also with itself.
    for (int a : {handle(), pin(), ground(), rope()})
        for (int c : {handle(), pin(), ground(), rope()}) p.ignoreLayerCollision(a, c);
}

uint32_t handleMask() {
    return pb::layerBit(handle());
}
uint32_t dragMask() {
    return pb::layerBit(pin()) | pb::layerBit(ground());
}
uint32_t pinMask() {
    return pb::layerBit(pin());
}

}  // namespace content::layers
