/*
 * Keeps click actions, each tied to a component, and skips those whose component is gone.
 */
#include "pb/ui/ClickEvent.h"

#include "pb/core/Log.h"

namespace pb {

void ClickEvent::addListener(Ref<Component> target, Action action) {
    if (!target || !action) {
        log::warn("click listener ignored: it has no live target or no action");
        return;
    }
    listeners_.push_back({target, std::move(action)});
}

void ClickEvent::removeListeners(const Component* target) {
    std::erase_if(listeners_, [target](const Listener& l) { return l.target.refersTo(target); });
}

void ClickEvent::invoke() const {
    // A copy lets actions add or remove listeners during the loop; such changes count from the
    // next click.
    std::vector<Listener> now = listeners_;
    for (const Listener& l : now)
        if (Component* c = l.target.get()) l.action(*c);
}

}  // namespace pb
