// The hole of the tutorial's darkening: a mask rectangle whose darkening child is drawn
// everywhere but inside it. The rope stages keep the scene's rectangle; the button stages move
// it over the shop.
#pragma once

#include "pb/core/Component.h"
#include "pb/math/Vector.h"

namespace pb {
class RectTransform;
}

class CutoutMovement : public pb::Behaviour<CutoutMovement> {
public:
    pb::Ref<pb::RectTransform> myRectTransform;
    pb::Vec2 UIMaskSize;
    pb::Vec3 UIMaskPos;

    void Awake() override;
    void TargetUI();
};
