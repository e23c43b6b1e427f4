/*
 * Answers each question by walking the scene's objects afresh, with nothing kept between calls, so
 * an answer describes the scene only as it stands at that moment. The callbacks return true to end
 * the walk at a match and false to go on.
 */
#include "bot/SceneQueries.h"

#include "app/SceneObjects.h"
#include "board/Handle.h"
#include "board/Rope.h"
#include "offers/BallonOffer.h"
#include "pb/core/Engine.h"
#include "pb/ui/Button.h"

namespace bot {

bool live(const pb::GameObject* go) {
    return go && go->activeInHierarchy() && !go->destroyPending();
}

bool clickable(pb::Engine& engine, std::string_view name) {
    bool found = false;
    app::forEachSceneObject(engine, [&](pb::GameObject* go) {
        if (go->name() != name || !go->activeInHierarchy()) return false;
        // Keeps a yes from an earlier button on the same object when a later one is disabled.
        for (pb::Button* b : go->getComponents<pb::Button>())
            found = found || (b->isActiveAndEnabled() && b->interactable());
        return found;
    });
    return found;
}

std::string sideOffer(pb::Engine& engine) {
    std::string name;
    app::forEachSceneObject(engine, [&](pb::GameObject* go) {
        if (!go->activeInHierarchy() || !go->name().starts_with("SideOffer_")) return false;
        // Starts a second walk by name, so another active object sharing the name can give the yes
        // as well.
        if (clickable(engine, go->name())) name = go->name();
        return !name.empty();
    });
    return name;
}

BallonOffer* balloon(pb::Engine& engine) {
    BallonOffer* found = nullptr;
    app::forEachSceneObject(engine, [&](pb::GameObject* go) {
        if (!live(go)) return false;
        found = go->getComponent<BallonOffer>();
        return found != nullptr;
    });
    return found;
}

std::vector<Rope*> activeRopes(pb::Engine& engine) {
    std::vector<Rope*> ropes;
    app::forEachSceneObject(engine, [&](pb::GameObject* go) {
        if (!live(go)) return false;
        for (Rope* rope : go->getComponents<Rope>()) ropes.push_back(rope);
        // False even after a find, so that the walk goes on and gathers the remaining ropes.
        return false;
    });
    return ropes;
}

Handle* handleOf(const Rope& rope, size_t i) {
    // Lets a caller ask for handle 1 of a rope that has fewer handles and get null.
    if (i >= rope.handles.size()) return nullptr;
    pb::Transform* t = rope.handles[i].get();
    return t && t->gameObject()->activeInHierarchy() ? t->gameObject()->getComponent<Handle>()
                                                     : nullptr;
}

}  // namespace bot
