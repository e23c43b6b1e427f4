/*
 * Finds objects under one root by the slash-separated paths a data file uses, and holds back calls
 * that must wait until the tree is complete. A path that leads nowhere gives null and a warning
 * with the file's name, so callers have to check the result.
 */
#include "pb/resources/RefResolver.h"

#include <exception>

#include "pb/core/Log.h"
#include "pb/core/Transform.h"

namespace pb {

RefResolver::RefResolver(std::string file, GameObject* root)
    : file_(std::move(file)), root_(root) {}

GameObject* RefResolver::object(std::string_view path) const {
    Transform* t = root_->transform();
    size_t start = 0;
    // An empty path or "." yields the root itself. "Arm/Hand" finds Arm, then Hand; start is then
    // 9, past the size of 8, and the loop ends.
    while (t && start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") t = t->find(part);
        start = end + 1;
    }
    if (!t) {
        log::warn("resources: " + file_ + ": no object at " + log::quote(path));
        return nullptr;
    }
    return t->gameObject();
}

Transform* RefResolver::transform(std::string_view path) const {
    GameObject* go = object(path);
    return go ? go->transform() : nullptr;
}

void RefResolver::missingComponent(std::string_view path) const {
    log::warn("resources: " + file_ + ": the object at " + log::quote(path) +
              " lacks the referenced component");
}

void RefResolver::runDeferred() {
    // A deferred call may defer again; those run too.
    for (size_t i = 0; i < deferred_.size(); ++i) {
        // Moved out first, since a call that defers again may grow the list and relocate its
        // elements.
        auto fn = std::move(deferred_[i]);
        try {
            fn();
        } catch (const std::exception& e) {
            log::warn("resources: " + file_ + ": a reference could not be set (" +
                      log::quote(e.what()) + ")");
        }
    }
    deferred_.clear();
}

}  // namespace pb
