// The balloon offer: drifts up the board for 15 seconds, swaying; a tap on it opens the
// double-income pop-up.
#pragma once

#include "pb/core/Component.h"

class BallonOffer : public pb::Behaviour<BallonOffer> {
public:
    void Start() override;
    void OnMouseDown() override;

    void DeleteBallon();
};
