// One portal of a pair: a ball entering it leaves from the other along that one's forward axis.
#pragma once

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"

class PortalPatrent;

class Portal : public pb::Behaviour<Portal> {
public:
    pb::Ref<PortalPatrent> portalPatrent;
    int index = 0;
    pb::Ref<pb::Transform> otherPortal;
    void Start() override;
    void OnTriggerEnter(pb::Collider& other) override;
    void OnTriggerExit(pb::Collider& other) override;
};
