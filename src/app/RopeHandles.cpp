/*
 * Turns a rope index, a handle number and a pin position into the two points a scripted drag runs
 * between. Each call looks everything up afresh in the live scene, so no pointer is kept from one
 * drag to the next. A failed lookup gives an empty result and puts the reason in `why`.
 */
#include "app/RopeHandles.h"

#include <string>

#include "app/SceneObjects.h"
#include "board/Pins.h"
#include "board/Rope.h"
#include "flow/ReferansHolder.h"
#include "pb/core/Engine.h"

namespace app {

namespace {

Rope* findRope(int index) {
    Rope* found = nullptr;
    // The returns inside leave only the lambda: true ends the whole walk, so the first match in
    // hierarchy order wins when two ropes share an index.
    forEachSceneObject(pb::engine(), [&](pb::GameObject* go) {
        if (!go->activeInHierarchy()) return false;
        for (Rope* rope : go->getComponents<Rope>()) {
            if (rope->index == index) {
                found = rope;
                return true;
            }
        }
        return false;
    });
    return found;
}

std::optional<Script::HandleDrag> locate(int ropeIndex, int handle, int pin, std::string& why) {
    Rope* rope = findRope(ropeIndex);
    if (!rope) {
        why = "no active rope with index " + std::to_string(ropeIndex);
        return std::nullopt;
    }
    pb::Transform* handleTransform = nullptr;
    // Handles count from 1, so handle 1 is handles[0]. The lower bound is tested before the cast,
    // which would turn a negative number into a huge one.
    if (handle >= 1 && static_cast<size_t>(handle) <= rope->handles.size())
        handleTransform = rope->handles[static_cast<size_t>(handle - 1)].get();
    if (!handleTransform || !handleTransform->gameObject()->activeInHierarchy()) {
        why = "rope " + std::to_string(ropeIndex) + " has no handle " + std::to_string(handle) +
              " (1 or 2)";
        return std::nullopt;
    }
    ReferansHolder* registry = ReferansHolder::instance.get();
    Pins* pins = registry ? registry->pins.get() : nullptr;
    pb::GameObject* target = nullptr;
    // Pins count from 0, unlike handles: with 5 pins, 4 is the last valid position.
    if (pins && pin >= 0 && static_cast<size_t>(pin) < pins->pins.size())
        target = pins->pins[static_cast<size_t>(pin)].get();
    if (!target) {
        why = "no pin at position " + std::to_string(pin) + " of the pin list (" +
              (pins ? std::to_string(pins->pins.size()) + " pins" : std::string("no pin list")) +
              ")";
        return std::nullopt;
    }
    Script::HandleDrag drag;
    drag.handle = handleTransform->position();
    drag.pin = target->transform()->position();
    return drag;
}

}  // namespace

Script::HandleFinder gameHandleFinder() {
    return locate;
}

}  // namespace app
