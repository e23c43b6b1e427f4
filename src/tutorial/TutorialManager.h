// The first-time tutorial. For now: the targets and the stage entry point that touch input and
// the thrower use; the stages come with the tutorial.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

class TutorialManager : public pb::Behaviour<TutorialManager> {
public:
    int stage = 1;
    pb::Ref<pb::GameObject> targetHandle;
    pb::Ref<pb::GameObject> targetPin;
    int targetIndex = 0;
    pb::Ref<pb::GameObject> s2_targetHandle;
    pb::Ref<pb::GameObject> s3_targetHandle;

    void Awake() override;
    void IncreaseStage() { ++stage; }
};
