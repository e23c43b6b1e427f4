// A side offer button. For now: the removal the advertisement manager asks for after a granted
// reward; the button itself comes with the side offers.
#pragma once

#include "platform/core/Component.h"

class SidePopUpButtonBehaviour : public pb::Behaviour<SidePopUpButtonBehaviour> {
public:
    void DeleteSidePopUp() {}
};
