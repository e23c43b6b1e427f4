// Holds an end rig of a rope on its handle, so the chain between them hangs from the handles.
#pragma once

#include "pb/core/Component.h"

class RigAnchor : public pb::Behaviour<RigAnchor> {
public:
    pb::Ref<pb::Transform> target;
    void FixedUpdate() override;
    void LateUpdate() override;

private:
    void follow();
};
