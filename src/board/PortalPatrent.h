// A pair of portals; the balls that just came out of one of them.
#pragma once

#include <array>
#include <vector>

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"

class PortalPatrent : public pb::Behaviour<PortalPatrent> {
public:
    std::array<pb::Ref<pb::Transform>, 2> portals;
    std::vector<pb::Ref<pb::GameObject>> balls;
    void Awake() override;
};
