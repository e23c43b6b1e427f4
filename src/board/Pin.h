// A pin of the board; its index is its place in the pin list of its container.
#pragma once

#include "pb/core/Component.h"

class Pin : public pb::Behaviour<Pin> {
public:
    int index = -1;
    bool isFull = false;
    void Start() override;
};
