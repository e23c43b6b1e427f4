/*
 * Forwards activation and component attachment to the engine; only the layer, from 0 to 31, is
 * stored here directly.
 */
#include "pb/core/GameObject.h"

#include "pb/core/Engine.h"

namespace pb {

void GameObject::setActive(bool active) {
    engine().setActive(this, active);
}

void GameObject::setLayer(int layer) {
    assert(layer >= 0 && layer < 32);
    layer_ = layer;
}

Component* GameObject::addComponentInstance(std::unique_ptr<Component> component) {
    return engine().attachComponent(this, std::move(component));
}

}  // namespace pb
