#include "board/Pins.h"

#include "board/Pin.h"
#include "flow/ReferansHolder.h"
#include "pb/core/Transform.h"

void Pins::Awake() {
    if (ReferansHolder* registry = ReferansHolder::instance.get(); registry && !registry->pins)
        registry->pins = this;
    // Ropes may start before the pins do and save the pins they stand on: give every listed
    // pin its index now (the pin's own start finds the same one).
    for (const auto& p : pins) {
        pb::GameObject* go = p.get();
        if (!go || go->transform()->parent() != transform()) continue;
        if (Pin* pin = go->getComponent<Pin>()) pin->index = indexOf(go);
    }
}

pb::GameObject* Pins::at(int position) const {
    if (position < 0 || position >= static_cast<int>(pins.size())) return nullptr;
    return pins[static_cast<size_t>(position)].get();
}

int Pins::indexOf(const pb::GameObject* pin) const {
    for (size_t i = 0; i < pins.size(); ++i)
        if (pins[i].refersTo(pin)) return static_cast<int>(i);
    return -1;
}
