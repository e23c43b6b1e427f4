/*
 * Passes a component's requests on to its engine, which keeps the enabled state, the routines and
 * the scheduled calls. Routines and calls are filed under the component as owner, so they can be
 * stopped or cancelled together.
 */
#include "pb/core/Component.h"

#include "pb/core/Engine.h"
#include "pb/core/Routines.h"

namespace pb {

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

void Component::setEnabled(bool enabled) {
    engine().setComponentEnabled(this, enabled);
}

bool Component::isActiveAndEnabled() const {
    // A component that is not yet attached has no object and counts as inactive.
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

RoutineHandle Component::startRoutine(Routine routine) {
    return engine().routines().start(this, std::move(routine));
}

void Component::stopRoutine(RoutineHandle handle) {
    engine().routines().stop(handle);
}

void Component::stopAllRoutines() {
    engine().routines().stopAll(this);
}

void Component::scheduleCall(std::string name, float delay, std::function<void()> call) {
    engine().scheduleCall(this, std::move(name), delay, std::move(call));
}

void Component::cancelInvoke(std::string_view name) {
    engine().cancelCalls(this, name);
}

bool Component::isInvoking(std::string_view name) const {
    return engine().hasCall(this, name);
}

}  // namespace pb
