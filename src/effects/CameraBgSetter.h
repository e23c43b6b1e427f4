// Chooses the background gradient of the level it stands in: each layout carries one.
#pragma once

#include "pb/core/Component.h"

class CameraBgSetter : public pb::Behaviour<CameraBgSetter> {
public:
    int index = 0;

    void Start() override;
};
