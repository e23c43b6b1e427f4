// One side slot: its local position under the side panel is a place for a side offer button.
#pragma once

#include "pb/core/Component.h"

class SidePopUpLocationBehaviour : public pb::Behaviour<SidePopUpLocationBehaviour> {
public:
    bool isAvaible = true;
};
