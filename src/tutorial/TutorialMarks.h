// What a layout marks for the tutorial: the handle of its first stage and the pins of the
// three rope stages.
#pragma once

#include <array>

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"

class TutorialMarks : public pb::Behaviour<TutorialMarks> {
public:
    pb::Ref<pb::GameObject> stage1Handle;
    std::array<pb::Ref<pb::GameObject>, 3> stagePins;
};
