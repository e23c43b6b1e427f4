// The balloon offer. For now: the removal the advertisement manager asks for after a granted
// reward; the balloon itself comes with the balloon offer.
#pragma once

#include "platform/core/Component.h"

class BallonOffer : public pb::Behaviour<BallonOffer> {
public:
    void DeleteBallon() {}
};
