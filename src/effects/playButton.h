// The tap-to-play overlay of a play-scene load: the player's first touch starts the level
// and reports it; the Space key removes the overlay without a report.
#pragma once

#include "pb/core/Component.h"

class playButton : public pb::Behaviour<playButton> {
public:
    void Update() override;

private:
    // Set once the overlay is on its way out, so one frame cannot report twice.
    bool gone_ = false;
};
