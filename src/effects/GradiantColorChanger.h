// The camera's background gradient, one of a list chosen by the level layout.
#pragma once

#include <vector>

#include "pb/core/Component.h"
#include "pb/render/Camera.h"

class GradiantColorChanger : public pb::Behaviour<GradiantColorChanger> {
public:
    // The camera whose gradient background is changed; the camera on this object when unset.
    pb::Ref<pb::Camera> _gradient;
    std::vector<pb::Gradient> colors;

    void Awake() override;
    // An index outside `colors` keeps the current background.
    void ChangeGradint(int index);
};
