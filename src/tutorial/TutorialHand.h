// A pointing hand of the tutorial. The "Stage" parameter of its animator picks the state it
// plays ("Stage1" to "Stage6"; while "Stage" is 0 the first state plays), and each state moves
// the hand: in the world it drags from the stage's handle to the stage's pin; on the screen it
// taps the stage's shop button.
#pragma once

#include <vector>

#include "pb/core/Component.h"
#include "pb/math/Vector.h"

namespace pb {
class Animator;
class RectTransform;
}  // namespace pb
class TutorialManager;

class TutorialHand : public pb::Behaviour<TutorialHand> {
public:
    pb::Ref<pb::Animator> anim;
    // The world hand: whose stage pairs it shows.
    pb::Ref<TutorialManager> tutorial;
    // The screen hand: the buttons of the states in order, from `firstStage` on.
    std::vector<pb::Ref<pb::RectTransform>> buttons;
    int firstStage = 1;

    void Update() override;

    static constexpr float kLoopSeconds = 1.6f;

private:
    void PlayStateOfStage();
    void MoveInWorld(int stage, float phase);
    void MoveOnScreen(int stage, float phase);
};
