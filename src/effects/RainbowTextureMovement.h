// Scrolls the rainbow texture of its object's own material.
#pragma once

#include <memory>

#include "pb/core/Component.h"
#include "pb/render/Material.h"

class RainbowTextureMovement : public pb::Behaviour<RainbowTextureMovement> {
public:
    std::shared_ptr<pb::Material> myMaterial;
    void Start() override;
    void Update() override;
};
