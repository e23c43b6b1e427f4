// Chooses the background gradient of the level it stands in. For now: the index a layout
// carries; the gradients come with the effects.
#pragma once

#include "platform/core/Component.h"

class CameraBgSetter : public pb::Behaviour<CameraBgSetter> {
public:
    int index = 0;
};
