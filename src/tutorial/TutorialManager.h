// The first-time tutorial: three rope placements, then the three shop buttons in turn. Touch
// input, the thrower and the shop read its targets; it runs once per installation.
#pragma once

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"

namespace pb {
class Animator;
class Text;
}  // namespace pb

class TutorialManager : public pb::Behaviour<TutorialManager> {
public:
    int stage = 1;
    pb::Ref<pb::Animator> handAnim;
    pb::Ref<pb::Animator> handUIAnim;
    pb::Ref<pb::GameObject> tutorialPanel;
    pb::Ref<pb::Text> tutorialText;
    pb::Ref<pb::GameObject> targetHandle;
    pb::Ref<pb::GameObject> targetPin;
    int targetIndex = 0;
    bool isThereCutoutMask = true;
    pb::Ref<pb::Transform> targetSign;
    // Left empty by the scene: taken from the marks of the layout that was built.
    pb::Ref<pb::GameObject> s1_targetHandle;
    pb::Ref<pb::GameObject> s1_targetPin;
    // Written by the thrower when it delivers the tutorial's rope.
    pb::Ref<pb::GameObject> s2_targetHandle;
    pb::Ref<pb::GameObject> s2_targetPin;
    pb::Ref<pb::GameObject> s3_targetHandle;
    pb::Ref<pb::GameObject> s3_targetPin;
    int s4_buttonIndex = 1;
    int s5_buttonIndex = 2;
    int s6_buttonIndex = 3;

    void Awake() override;
    void Start() override;

    void IncreaseStage();

private:
    void ApplyStage();
    void TargetPair(pb::GameObject* handle, pb::GameObject* pin);
    void TakeLayoutMarks();
};
