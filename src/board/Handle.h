// A rope handle: the pin it stands on (or stood on last).
#pragma once

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"

class Handle : public pb::Behaviour<Handle> {
public:
    pb::Ref<pb::GameObject> currentPin;
    bool firstSet = false;
};
