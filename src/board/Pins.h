// The pin container: the board's pins in their fixed order.
#pragma once

#include <vector>

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"

class Pins : public pb::Behaviour<Pins> {
public:
    std::vector<pb::Ref<pb::GameObject>> pins;
    void Awake() override;
    // The pin at a list position, or null when the position is outside the list.
    pb::GameObject* at(int position) const;
    // The first list position of a pin object, or -1 when it is not listed.
    int indexOf(const pb::GameObject* pin) const;
};
