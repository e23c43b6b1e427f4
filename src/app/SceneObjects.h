// Walks the live objects the player could touch: the active scene's, then those that survive
// scene loads, each tree depth first in hierarchy order. Templates are never visited.
#pragma once

#include "pb/core/Engine.h"
#include "pb/core/GameObject.h"
#include "pb/core/Transform.h"

namespace app {

namespace detail {
// Returns true when `visit` asked to stop.
template <typename F>
bool walkTree(pb::GameObject* go, F& visit) {
    if (visit(go)) return true;
    pb::Transform* t = go->transform();
    for (size_t i = 0; i < t->childCount(); ++i)
        if (walkTree(t->child(i)->gameObject(), visit)) return true;
    return false;
}
}  // namespace detail

// `visit(GameObject*)` returns true to stop the walk.
template <typename F>
void forEachSceneObject(pb::Engine& engine, F visit) {
    const pb::SceneId scenes[] = {engine.activeScene(), pb::kPersistentScene};
    for (size_t s = 0; s < 2; ++s) {
        if (s == 1 && scenes[1] == scenes[0]) break;
        for (pb::GameObject* root : engine.roots(scenes[s]))
            if (detail::walkTree(root, visit)) return;
    }
}

}  // namespace app
