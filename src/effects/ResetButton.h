// The reset-ropes button: a rewarded video takes every rope off the board to be laid again.
#pragma once

#include "pb/core/Component.h"

class BallThrower;
namespace pb {
class Button;
}

class ResetButton : public pb::Behaviour<ResetButton> {
public:
    pb::Ref<BallThrower> myBallThrower;

    void Start() override;
    // While the tutorial runs the button is blocked, and looks it (not interactable, greyed).
    void Update() override;
    // The button's action: asks for the video; the advertisement manager resets the ropes
    // when it has been watched to the end.
    void ResetRopes();

private:
    pb::Ref<pb::Button> button_;
};
