// A rope handle: the pin it stands on (or stood on last).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

class Handle : public pb::Behaviour<Handle> {
public:
    pb::Ref<pb::GameObject> currentPin;
    bool firstSet = false;
};
