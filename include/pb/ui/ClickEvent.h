// The actions a button runs when clicked. Each action is bound to a target component and
// receives it when it runs, so a cloned button (Instantiate) calls its clone's targets: the
// target Ref is remapped with the copy. Actions must reach their objects through the target
// they are given, never through pointers they captured.
#pragma once

#include <functional>
#include <vector>

#include "pb/core/Component.h"
#include "pb/core/Object.h"

namespace pb {

class ClickEvent {
public:
    using Action = std::function<void(Component&)>;

    // Runs `action(*target)` on every click while the target lives; a destroyed target's
    // action is skipped.
    void addListener(Ref<Component> target, Action action);
    // Calls target->method() on every click while the target lives.
    template <typename T>
    void addListener(T* target, void (T::*method)()) {
        static_assert(std::is_base_of_v<Component, T>, "listeners are components");
        addListener(Ref<Component>(target),
                    [method](Component& c) { (static_cast<T&>(c).*method)(); });
    }
    // Drops the actions bound to `target`.
    void removeListeners(const Component* target);
    void removeAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

    // Runs the actions in the order they were added. Actions added or removed meanwhile take
    // effect from the next invocation.
    void invoke() const;

private:
    struct Listener {
        Ref<Component> target;
        Action action;
    };
    std::vector<Listener> listeners_;
};

}  // namespace pb
