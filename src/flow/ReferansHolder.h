// The play scene's reference registry: how its components find each other.
#pragma once

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"

class BallThrower;
class IncrementalManager;
class TouchManager;
class TutorialManager;
class Pins;
class GiftManager;
class CutoutMovement;
class TimerUI;
namespace pb {
class Animator;
}

class ReferansHolder : public pb::Behaviour<ReferansHolder> {
public:
    static inline pb::Ref<ReferansHolder> instance;

    pb::Ref<BallThrower> ballThrower;               // registered by the thrower
    pb::Ref<IncrementalManager> incremenalManager;  // set in the scene
    pb::Ref<pb::GameObject> moneyText;              // set in the scene
    pb::Ref<TouchManager> touchManager;             // registered by the touch manager
    pb::Ref<TutorialManager> tutorialManager;       // registered by the tutorial
    pb::Ref<Pins> pins;                             // registered by the pin container
    pb::Ref<pb::Animator> handUIAnimator;           // set in the scene
    pb::Ref<pb::GameObject> tutorialPanel;          // set in the scene
    pb::Ref<pb::GameObject> tutorialText;           // set in the scene
    pb::Ref<GiftManager> giftManager;               // registered by the gift manager
    pb::Ref<CutoutMovement> cutoutMaskMovement;     // set in the scene
    pb::Ref<TimerUI> timerUI;                       // set in the scene

    void Awake() override;
};
